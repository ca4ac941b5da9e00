// How frames of the SDL window reach the display: one object a way, each
// in a file of its own, chosen when the window is made (the window
// system's ChoosePresent) and kept while the window lives:
//   SurfacePresent   the window's own pixels from SDL, drawn through the
//                    frame output, only the changed rectangles sent
//   X11ImagePresent  the window's pixels as shared images of this
//                    program's own on an X server (x11_present.hpp)
//   X11ScaledPresent full screen on an X server, the picture at its own
//                    size, enlarged by the server; X11ImagePresent for
//                    the rest
//   RendererPresent  an SDL renderer's textures, from a kept frame
// Each does every step that differs between the ways; what they share (the
// frame output, the kept frame, where the frame landed) is the window
// system's, which the ways reach as its friends. Called from the SDL
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/frame_output.hpp"

struct SDL_PixelFormat;

namespace Platform {

class SdlWindowSystem;

class SdlPresentWay {
public:
    explicit SdlPresentWay(SdlWindowSystem& system) : mSystem(system) {}
    virtual ~SdlPresentWay() = default;
    SdlPresentWay(const SdlPresentWay&) = delete;
    SdlPresentWay& operator=(const SdlPresentWay&) = delete;

    // Shows a frame presented on the SDL thread.
    virtual void Present(const Surface& frame) = 0;
    // Shows a kept frame (the window system's ShowFrame); only the changed
    // parts when given (null: all of it).
    virtual void ShowKept(const PresentedFrame& frame, const ChangedRegion* changed) = 0;
    // Shows the last frame again, all of it (RepaintKept).
    virtual void Repaint() = 0;
    // Reads the window's output back (ReadBackOutput).
    virtual bool ReadBack(std::vector<uint32_t>& argb, int& width, int& height) = 0;
    // The frame last shown (CaptureFrame).
    virtual const PresentedFrame& LastFrame() = 0;

protected:
    SdlWindowSystem& mSystem;
};

// The layout of a window surface's pixels, or an empty format for one the
// frame output cannot write.
PixelFormat LayoutOf(const SDL_PixelFormat* f);

}  // namespace Platform
