// Frames shown in an SDL window on an X server through shared images of
// this program's own (X11Present, x11_present.hpp), drawn from the frame
// through the frame output, only the changed rectangles sent and never
// waited for. Where no image can be had the window goes back to SDL's own
// pixels (SurfacePresent) from then on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/present_way.hpp"

struct SDL_Window;

namespace Platform {

class X11Present;

class X11ImagePresent : public SdlPresentWay {
public:
    explicit X11ImagePresent(SdlWindowSystem& system);
    ~X11ImagePresent() override;

    // Opens the images for the window; false (why says why) where the
    // window is not an X11 one, this build has no X11 or the server cannot
    // give them.
    bool Open(SDL_Window* window, std::string& why);
    // Drops the images.
    void Close();
    bool IsOpen() const { return mX11 != nullptr; }
    // The size of the current image (0 x 0 before the first).
    int Width() const;
    int Height() const;
    // Waits until the server has handled every image sent.
    void Finish();

    void Present(const Surface& frame) override;
    void ShowKept(const PresentedFrame& frame, const ChangedRegion* changed) override;
    void Repaint() override;
    bool ReadBack(std::vector<uint32_t>& argb, int& width, int& height) override;
    const PresentedFrame& LastFrame() override;

private:
    // Shows the frame in the shared images; false when the frame cannot be
    // shown, or when no image can be had (the window then goes back to
    // SDL's own pixels).
    bool Show(const FrameView& frame);

    std::unique_ptr<X11Present> mX11;
};

}  // namespace Platform
