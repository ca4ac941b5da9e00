/*
 * Draws frames straight into the SDL window's own pixels and sends the display just the rectangles
 * that changed. Present, ShowKept and Repaint all go through Show, which has the window system's
 * shared frame output draw and list the changes in mSent. Present hands a frame that Show refuses
 * to the renderer path, which keeps it.
 */
#include "platform/sdl/surface_present.hpp"

#include <SDL.h>

#include "platform/sdl/sdl_window.hpp"

namespace Platform {

PixelFormat LayoutOf(const SDL_PixelFormat* f)
{
    if (!f)
        return {};
    // A 15-bit format fills 2 bytes, so it counts as 16 bits; packed 24-bit gets 0, which ReadBack
    // takes as no usable layout.
    const PixelFormat p{f->BitsPerPixel == 24 ? 0u : uint32_t(f->BytesPerPixel * 8), f->Rmask, f->Gmask, f->Bmask};
    return p.IsSupported() ? p : PixelFormat{};
}

SurfacePresent::SurfacePresent(SdlWindowSystem& system) : SdlPresentWay(system) {}

SurfacePresent::~SurfacePresent() = default;

void SurfacePresent::Present(const Surface& surface)
{
    // The window's pixels are drawn from the surface at once: the frame
    // output keeps the copy of what it showed.
    if (Show(FrameView::Of(surface))) {
        // mLastFrame did not take this frame, so it must no longer count as current.
        mSystem.mLastFrameCurrent = false;
        return;
    }
    mSystem.PresentByRenderer(surface);
}

void SurfacePresent::ShowKept(const PresentedFrame& frame, const ChangedRegion*)
{
    Show(FrameView::Of(frame));
}

void SurfacePresent::Repaint()
{
    if (mSystem.mOutput.Shown().width > 0) {
        const PresentedFrame kept = mSystem.mOutput.Shown();  // the output takes its frame whole
        Show(FrameView::Of(kept));
        return;
    }
    mSystem.RepaintByRenderer();
}

bool SurfacePresent::ReadBack(std::vector<uint32_t>& argb, int& width, int& height)
{
    SDL_Surface* surface = mSystem.mWindow && mSystem.mHasShown ? SDL_GetWindowSurface(mSystem.mWindow) : nullptr;
    const PixelFormat layout = surface ? LayoutOf(surface->format) : PixelFormat{};
    // The lock is tried last, so a missing surface or layout returns with nothing to unlock.
    if (!surface || !layout.bitCount || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0))
        return false;
    width = surface->w;
    height = surface->h;
    ReadAsArgb(static_cast<const uint8_t*>(surface->pixels), size_t(surface->pitch), width, height, layout, argb);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return true;
}

const PresentedFrame& SurfacePresent::LastFrame()
{
    return mSystem.mOutput.Shown().width > 0 ? mSystem.mOutput.Shown() : mSystem.mLastFrame;
}

bool SurfacePresent::Show(const FrameView& frame)
{
    // Asked for on each frame, because SDL frees the old surface once the window's size changes.
    SDL_Surface* surface = SDL_GetWindowSurface(mSystem.mWindow);
    if (!surface)
        return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    const OutputPicture output{static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h,
                               LayoutOf(surface->format)};
    const bool shown = mSystem.mOutput.Show(frame, output, mSystem.mSent);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (!shown)
        return false;
    // Noted even when nothing changed, since the mouse mapping depends on it.
    mSystem.NoteShown(frame.width, frame.height, surface->w, surface->h);
    if (mSystem.mSent.empty())
        return true;
    mSdlRects.clear();
    for (const SurfaceRect& r : mSystem.mSent)
        mSdlRects.push_back(SDL_Rect{r.left, r.top, r.Width(), r.Height()});
    if (SDL_UpdateWindowSurfaceRects(mSystem.mWindow, mSdlRects.data(), int(mSdlRects.size())) != 0)
        mSystem.mOutput.Invalidate();  // sent whole next time
    return true;
}

}  // namespace Platform
