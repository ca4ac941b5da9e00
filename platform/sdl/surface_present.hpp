// Frames shown in the window's own pixels from SDL, drawn from the frame
// through the frame output (which keeps the copy of what it showed), only
// the changed rectangles sent to the display.
#pragma once

#include <vector>

#include "platform/sdl/present_way.hpp"

struct SDL_Rect;

namespace Platform {

class SurfacePresent : public SdlPresentWay {
public:
    explicit SurfacePresent(SdlWindowSystem& system);
    ~SurfacePresent() override;

    void Present(const Surface& frame) override;
    void ShowKept(const PresentedFrame& frame, const ChangedRegion* changed) override;
    void Repaint() override;
    bool ReadBack(std::vector<uint32_t>& argb, int& width, int& height) override;
    const PresentedFrame& LastFrame() override;

    // Shows the frame in the window's pixels; false when they cannot be had.
    bool Show(const FrameView& frame);

private:
    std::vector<SDL_Rect> mSdlRects;
};

}  // namespace Platform
