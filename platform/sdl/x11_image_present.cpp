#include "platform/sdl/x11_image_present.hpp"

#include <SDL.h>

#include "platform/sdl/sdl_window.hpp"
#include "platform/sdl/x11_present.hpp"

namespace Platform {

X11ImagePresent::X11ImagePresent(SdlWindowSystem& system) : SdlPresentWay(system) {}

X11ImagePresent::~X11ImagePresent() = default;

bool X11ImagePresent::Open(SDL_Window* window, std::string& why)
{
    mX11 = X11Present::Open(window, why);
    return mX11 != nullptr;
}

void X11ImagePresent::Close() { mX11.reset(); }

int X11ImagePresent::Width() const { return mX11 ? mX11->Width() : 0; }

int X11ImagePresent::Height() const { return mX11 ? mX11->Height() : 0; }

void X11ImagePresent::Finish()
{
    if (mX11)
        mX11->Finish();
}

void X11ImagePresent::Present(const Surface& surface)
{
    if (Show(FrameView::Of(surface))) {
        mSystem.mLastFrameCurrent = false;
        return;
    }
    if (!IsOpen())
        mSystem.mPresent->Present(surface);  // the images went: SDL's own pixels
    else
        mSystem.PresentByRenderer(surface);  // a frame the output cannot show is kept
}

void X11ImagePresent::ShowKept(const PresentedFrame& frame, const ChangedRegion* changed)
{
    if (!Show(FrameView::Of(frame)) && !IsOpen())
        mSystem.mPresent->ShowKept(frame, changed);  // the images went: SDL's own pixels
}

void X11ImagePresent::Repaint()
{
    if (mSystem.mOutput.Shown().width > 0) {
        const PresentedFrame kept = mSystem.mOutput.Shown();  // the output takes its frame whole
        mSystem.mPresent->ShowKept(kept, nullptr);
        return;
    }
    mSystem.RepaintByRenderer();
}

bool X11ImagePresent::ReadBack(std::vector<uint32_t>& argb, int& width, int& height)
{
    return mSystem.mHasShown && mX11->ReadBack(argb, width, height);
}

const PresentedFrame& X11ImagePresent::LastFrame() { return mSystem.mSurfacePresent.LastFrame(); }

bool X11ImagePresent::Show(const FrameView& frame)
{
    int width = 0, height = 0;
    SDL_GetWindowSize(mSystem.mWindow, &width, &height);
    if (width != mX11->Width() || height != mX11->Height())
        mSystem.mOutput.KeepShown();  // the image is made anew
    OutputPicture output;
    if (mX11->Current(width, height, output) && !mSystem.mOutput.Draws(frame, output)) {
        // Nothing to draw or send: the server, which may still be reading
        // the last picture, is waited for only by a present that draws.
        mSystem.mSent.clear();
        mSystem.NoteShown(frame.width, frame.height, width, height);
        return true;
    }
    if (!mX11->Pixels(width, height, output)) {
        // No shared image at this size: SDL's own pixels from now on.
        mSystem.mOutput.Invalidate();
        mX11.reset();
        mSystem.InstallPresent(WindowPresent::Surface);
        mSystem.mPresentWhy += " failed, SDL's pixels";
        return false;
    }
    if (!mSystem.mOutput.Show(frame, output, mSystem.mSent))
        return false;
    mSystem.NoteShown(frame.width, frame.height, width, height);
    if (!mSystem.mSent.empty() && !mX11->Send(mSystem.mSent))
        mSystem.mOutput.Invalidate();  // sent whole next time
    return true;
}

}  // namespace Platform
