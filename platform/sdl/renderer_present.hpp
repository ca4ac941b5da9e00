// Frames shown through an SDL renderer: the kept frame goes up to a
// streaming texture of its own pixel format (only the changed parts while
// the texture follows every present), a deferred stretch's picture to a
// texture of its own that the renderer scales into place.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sdl/present_way.hpp"

struct SDL_Texture;
struct SDL_Rect;

namespace Platform {

class RendererPresent : public SdlPresentWay {
public:
    using SdlPresentWay::SdlPresentWay;

    // Keeps the frame and shows it from there (the window system's
    // PresentByRenderer).
    void Present(const Surface& frame) override;
    void ShowKept(const PresentedFrame& frame, const ChangedRegion* changed) override;
    void Repaint() override;
    bool ReadBack(std::vector<uint32_t>& argb, int& width, int& height) override;
    const PresentedFrame& LastFrame() override;

    // The textures' contents (or the renderer) are gone.
    void DropTextures()
    {
        mTexture.Drop();
        mPictureTexture.Drop();
    }

private:
    struct StreamingTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        uint32_t format = 0;
        void Drop();
    };
    // Updates the area (all when null) of the texture, made anew when its
    // size or format changes; false when it cannot be made.
    bool UpdateTexture(StreamingTexture& texture, uint32_t sdlFormat, int width, int height, const SDL_Rect* area,
                       const uint8_t* pixels, int32_t pitch);
    void DrawFrameToOutput();

    // The frame; with a deferred stretch the stretched picture has a
    // texture of its own, which the renderer scales into place.
    StreamingTexture mTexture, mPictureTexture;
    bool mShownStretched = false;
    SurfaceRect mShownTo;
    std::vector<SurfaceRect> mShownCurrent;
};

}  // namespace Platform
