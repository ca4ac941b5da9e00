#include "platform/sdl/x11_scaled_present.hpp"

#include <SDL.h>

#include "platform/sdl/sdl_window.hpp"

#ifdef ORVO_X11_PRESENT

#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/sdl/x11_shared.hpp"

namespace Platform {

namespace {

constexpr int kFixedOne = 65536;  // 1.0 in the server's 16.16 fixed point

// The server's transform from output to frame coordinates along one axis:
// output pixel x is sampled at (x + 1/2) * scale + offset, and the nearest
// filter takes the pixel whose span holds that point less one fixed-point
// step (a point on a boundary goes to the pixel before it). With an even
// scale and offset 1 - scale / 2 + c, output pixel x takes frame pixel
// floor((x * scale + c) / 65536), with no rounding anywhere. The frame
// output's enlargement takes floor(x * frameLength / length); the scale
// nearest that quotient's step from above and from below, and c, are
// chosen so that the two agree for every x where they can (c in the
// middle of the values that work). Whether the server really samples so
// is asked of it (Agrees).
struct Axis {
    XFixed scale = 0, offset = 0;

    static Axis For(int frameLength, int length)
    {
        const int64_t exact = int64_t(frameLength) * kFixedOne;
        int64_t above = (exact + length - 1) / length, below = exact / length;
        above += above & 1;
        below -= below & 1;
        for (const int64_t scale : {above, below, above + 2, below - 2}) {
            if (scale <= 0)
                continue;
            // The values of c for which every x takes its frame pixel.
            int64_t lo = 0, hi = kFixedOne;
            for (int x = 0; x < length && lo < hi; ++x) {
                const int64_t q = int64_t(x) * frameLength / length;
                lo = std::max(lo, q * kFixedOne - int64_t(x) * scale);
                hi = std::min(hi, (q + 1) * kFixedOne - int64_t(x) * scale);
            }
            if (lo < hi)
                return {XFixed(scale), XFixed(1 - scale / 2 + lo + (hi - lo) / 2)};
        }
        return {XFixed(above), XFixed(1 - above / 2)};
    }
};

XTransform TransformOf(const Axis& x, const Axis& y)
{
    XTransform t{};
    t.matrix[0][0] = x.scale;
    t.matrix[0][2] = x.offset;
    t.matrix[1][1] = y.scale;
    t.matrix[1][2] = y.offset;
    t.matrix[2][2] = kFixedOne;
    return t;
}

}  // namespace

// The image is the frame's layout in the segment, its first pixel put to
// mark the end of a present.
struct X11ScaledPresent::State : X11Connection {
    XRenderPictFormat* format = nullptr;  // the window's visual's
    Picture target = 0;                   // the window

    // The frame's pixels: a shared segment seen by the server as a pixmap.
    int frameWidth = 0, frameHeight = 0, outputWidth = 0, outputHeight = 0;
    SurfaceRect dest;  // where the enlarged frame lands in the window
    Pixmap pixmap = 0, mark = 0;
    Picture source = 0;
    bool attached = false;  // the server has the segment
    bool sentLast = false;  // the window's last frame was sent by this way

    // The server's answer for each frame size and size enlarged to.
    std::map<std::array<int, 4>, bool> agrees;

    ~State()
    {
        Drop();
        if (target)
            XRenderFreePicture(display, target);
    }

    void Drop()
    {
        if (!image)
            return;
        WaitForServer();
        // What Make could not make is not there to free.
        ErrorTrap trap(display);
        if (source)
            XRenderFreePicture(display, source);
        if (pixmap)
            XFreePixmap(display, pixmap);
        if (mark)
            XFreePixmap(display, mark);
        source = 0;
        pixmap = mark = 0;
        if (attached)
            XShmDetach(display, &shm);
        XSync(display, False);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        if (shm.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(shm.shmaddr);
        shm = {};
        attached = false;
        frameWidth = frameHeight = outputWidth = outputHeight = 0;
    }

    // The pixmap's pixels, for the frame output to write.
    OutputPicture Pixels() const
    {
        return {reinterpret_cast<uint8_t*>(image->data), int32_t(image->bytes_per_line), frameWidth, frameHeight,
                layout};
    }

    // Whether the pixmap is for a frame of that size enlarged onto d of an
    // output of that size.
    bool MadeFor(int fw, int fh, const SurfaceRect& d, int ow, int oh) const
    {
        return image && frameWidth == fw && frameHeight == fh && outputWidth == ow && outputHeight == oh &&
               dest.left == d.left && dest.top == d.top && dest.right == d.right && dest.bottom == d.bottom;
    }

    // The frame's pixmap for that frame size, enlarged onto d of an output
    // of that size.
    bool Make(int fw, int fh, const SurfaceRect& d, int ow, int oh)
    {
        Drop();
        // A pixmap's segment is written by the server too.
        attached = AttachSharedImage(fw, fh, true);
        if (!image)
            return false;
        bool made = false;
        if (attached) {
            ErrorTrap trap(display);
            pixmap = XShmCreatePixmap(display, window, shm.shmaddr, &shm, unsigned(fw), unsigned(fh), unsigned(depth));
            mark = XCreatePixmap(display, window, 1, 1, unsigned(depth));
            source = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
            char nearest[] = "nearest";
            XRenderSetPictureFilter(display, source, nearest, nullptr, 0);
            dest = d;
            XTransform t = TransformOf(Axis::For(fw, dest.Width()), Axis::For(fh, dest.Height()));
            XRenderSetPictureTransform(display, source, &t);
            made = !trap.Failed();
        }
        frameWidth = fw;
        frameHeight = fh;
        outputWidth = ow;
        outputHeight = oh;
        if (!made) {
            Drop();
            return false;
        }
        return true;
    }

    // Which frame index each output index of a placement `length` long
    // takes, as the server composes it: a ramp of frameLength pixels
    // (pixel i holding the value i) enlarged through the transform into a
    // line of the output's length and read back. Empty when it cannot.
    std::vector<int> ServerIndices(int frameLength, int length, bool across)
    {
        const Axis axis = Axis::For(frameLength, length);
        const Axis one = Axis::For(1, 1);
        const int sw = across ? frameLength : 1, sh = across ? 1 : frameLength;
        const int dw = across ? length : 1, dh = across ? 1 : length;
        std::vector<int> out;
        ErrorTrap trap(display);
        const Pixmap ramp = XCreatePixmap(display, window, unsigned(sw), unsigned(sh), unsigned(depth));
        const Pixmap line = XCreatePixmap(display, window, unsigned(dw), unsigned(dh), unsigned(depth));
        XImage* put = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(sw), unsigned(sh),
                                   32, 0);
        if (put) {
            put->data = static_cast<char*>(std::calloc(size_t(put->bytes_per_line) * size_t(sh), 1));
            for (int i = 0; i < frameLength; ++i)
                XPutPixel(put, across ? i : 0, across ? 0 : i, static_cast<unsigned long>(i));
            XPutImage(display, ramp, gc, put, 0, 0, 0, 0, unsigned(sw), unsigned(sh));
            XDestroyImage(put);  // frees the data too
        }
        const Picture from = XRenderCreatePicture(display, ramp, format, 0, nullptr);
        const Picture to = XRenderCreatePicture(display, line, format, 0, nullptr);
        char nearest[] = "nearest";
        XRenderSetPictureFilter(display, from, nearest, nullptr, 0);
        XTransform t = across ? TransformOf(axis, one) : TransformOf(one, axis);
        XRenderSetPictureTransform(display, from, &t);
        XRenderComposite(display, PictOpSrc, from, 0, to, 0, 0, 0, 0, 0, 0, unsigned(dw), unsigned(dh));
        XImage* got = XGetImage(display, line, 0, 0, unsigned(dw), unsigned(dh), AllPlanes, ZPixmap);
        XRenderFreePicture(display, from);
        XRenderFreePicture(display, to);
        XFreePixmap(display, ramp);
        XFreePixmap(display, line);
        if (got && !trap.Failed() && put) {
            out.resize(size_t(length));
            for (int i = 0; i < length; ++i)
                out[size_t(i)] = int(XGetPixel(got, across ? i : 0, across ? 0 : i) & 0xFFFFFFu);
        }
        if (got)
            XDestroyImage(got);
        return out;
    }

    // Whether the server enlarges a frame of fw x fh pixels to dw x dh as
    // the frame output does.
    bool Agrees(int fw, int fh, int dw, int dh)
    {
        const std::array<int, 4> key{fw, fh, dw, dh};
        const auto known = agrees.find(key);
        if (known != agrees.end())
            return known->second;
        // The ramp's values are pixel values of 24 bits.
        bool same = fw > 0 && fh > 0 && dw > 0 && dh > 0 && fw < (1 << 24) && fh < (1 << 24) && depth >= 24;
        for (int axis = 0; same && axis < 2; ++axis) {
            const int frameLength = axis == 0 ? fw : fh, length = axis == 0 ? dw : dh;
            const std::vector<int> server = ServerIndices(frameLength, length, axis == 0);
            same = int(server.size()) == length;
            for (int i = 0; same && i < length; ++i)
                same = server[size_t(i)] == FrameOutput::FrameIndex(i, frameLength, length);
        }
        agrees[key] = same;
        return same;
    }

    // The black bars around the enlarged frame.
    void DrawBars()
    {
        XSetForeground(display, gc, layout.FromArgb(0xFF000000u));
        for (const SurfaceRect& b : Around(dest, outputWidth, outputHeight)) {
            if (!IsEmpty(b))
                XFillRectangle(display, window, gc, b.left, b.top, unsigned(b.Width()), unsigned(b.Height()));
        }
    }

    // Composes those output rectangles of the enlarged frame into the
    // window; the present's end is marked by a put from the segment that
    // asks for an event, which comes once the server has read it all.
    void Send(const std::vector<SurfaceRect>& rects)
    {
        for (const SurfaceRect& r : rects)
            XRenderComposite(display, PictOpSrc, source, 0, target, r.left - dest.left, r.top - dest.top, 0, 0,
                             r.left, r.top, unsigned(r.Width()), unsigned(r.Height()));
        XShmPutImage(display, mark, gc, image, 0, 0, 0, 0, 1, 1, True);
        waiting = true;
        XFlush(display);
    }
};

X11ScaledPresent::X11ScaledPresent(SdlWindowSystem& system) : SdlPresentWay(system) {}

X11ScaledPresent::~X11ScaledPresent() = default;

bool X11ScaledPresent::Open(SDL_Window* window, std::string& why)
{
    Close();
    auto state = std::make_unique<State>();
    State& s = *state;
    XWindowAttributes attributes{};
    if (!ConnectToWindow(window, s.display, s.window, attributes, why))
        return false;
    int major = 0, minor = 0, event = 0, error = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(s.display, &major, &minor, &pixmaps) || !pixmaps ||
        XShmPixmapFormat(s.display) != ZPixmap) {
        why = "the X server has no shared pixmaps";
        return false;
    }
    // Transforms and filters came with version 0.6 of the extension.
    if (!XRenderQueryExtension(s.display, &event, &error) || !XRenderQueryVersion(s.display, &major, &minor) ||
        (major == 0 && minor < 6)) {
        why = "the X server cannot compose scaled pictures";
        return false;
    }
    s.visual = attributes.visual;
    s.depth = attributes.depth;
    s.format = XRenderFindVisualFormat(s.display, s.visual);
    s.completionType = XShmGetEventBase(s.display) + ShmCompletion;
    s.gc = XCreateGC(s.display, s.window, 0, nullptr);
    if (!s.format || !s.gc) {
        why = "no picture of the window";
        return false;
    }
    {
        ErrorTrap trap(s.display);
        s.target = XRenderCreatePicture(s.display, s.window, s.format, 0, nullptr);
        if (trap.Failed()) {
            s.target = 0;
            why = "no picture of the window";
            return false;
        }
    }
    mState = std::move(state);
    return true;
}

void X11ScaledPresent::Close()
{
    mPicture.Invalidate();  // before the pixmap it may read goes
    mPictureMode = false;
    mState.reset();
}

bool X11ScaledPresent::Agrees(int frameWidth, int frameHeight, int outputWidth, int outputHeight)
{
    const SurfaceRect d = FrameOutput::Placement(frameWidth, frameHeight, outputWidth, outputHeight);
    return mState && mState->Agrees(frameWidth, frameHeight, d.Width(), d.Height());
}

void X11ScaledPresent::Present(const Surface& surface)
{
    if (Show(FrameView::Of(surface), &surface)) {
        if (!mPictureMode)
            mSystem.mLastFrameCurrent = false;
        return;
    }
    mSystem.mX11Present.Present(surface);
}

void X11ScaledPresent::ShowKept(const PresentedFrame& frame, const ChangedRegion* changed)
{
    if (!Show(FrameView::Of(frame), nullptr))
        mSystem.mX11Present.ShowKept(frame, changed);
}

void X11ScaledPresent::Repaint()
{
    if (mPictureMode) {
        // The frame kept in step with the window, shown whole by the
        // shared images; the next present comes back to the picture.
        LeavePicture();
        mSystem.mX11Present.ShowKept(mSystem.mLastFrame, nullptr);
        return;
    }
    mSystem.mX11Present.Repaint();
}

bool X11ScaledPresent::ReadBack(std::vector<uint32_t>& argb, int& width, int& height)
{
    if (mState)
        XSync(mState->display, False);  // what was composed is in the window
    return mSystem.mX11Present.ReadBack(argb, width, height);
}

const PresentedFrame& X11ScaledPresent::LastFrame()
{
    return mPictureMode ? mSystem.mLastFrame : mSystem.mX11Present.LastFrame();
}

void X11ScaledPresent::LeavePicture()
{
    if (!std::exchange(mPictureMode, false))
        return;
    if (mState)
        XSync(mState->display, False);  // composed before the shared images are put
    mSystem.mOutput.Invalidate();
}

void X11ScaledPresent::GiveUp()
{
    mState.reset();
    mSystem.mPresentWhy += "; the server's enlargement failed";
}

bool X11ScaledPresent::ShowPicture(const FrameView& frame, const Surface& surface, int width, int height)
{
    State& s = *mState;
    const DeferredStretch& st = *frame.stretch;
    const SurfaceRect whole{0, 0, frame.width, frame.height};
    const int bpp = frame.format.BytesPerPixel();
    bool fits = st.current.empty() && !IsEmpty(st.to) && frame.changed != nullptr &&
                frame.format.IsSupported() && s.Agrees(st.width, st.height, st.to.Width(), st.to.Height());
    // The frame's own pixels that show (outside the stretch) unchanged.
    for (size_t i = 0; fits && i < frame.changed->Rects().size(); ++i) {
        const SurfaceRect r = Intersect(frame.changed->Rects()[i], whole);
        fits = IsEmpty(r) || Contains(st.to, r);
    }
    if (mPictureMode && !s.MadeFor(st.width, st.height, st.to, width, height))
        fits = false;  // the picture moved or changed size: shown whole anew
    if (mPictureMode && !mSystem.mLastFrameCurrent)
        fits = false;  // a frame came between (from another thread): its changes are not all named
    if (!fits) {
        LeavePicture();
        return false;
    }
    const FrameView picture{st.width, st.height, int32_t(st.Pitch(bpp)), frame.format, st.Bytes(), nullptr,
                            &st.changed};
    if (!mPictureMode) {
        // The whole frame once through the shared images (its own pixels,
        // the bars, and the picture), then the picture kept in the pixmap.
        mSystem.mOutput.Invalidate();
        mSystem.mX11Present.Present(surface);
        if (mSystem.mPresent != this)
            return true;  // the shared images went: SDL's own pixels from now on
        mSystem.mX11Present.Finish();
        mSystem.mOutput.Invalidate();  // it no longer follows the window
        mPicture.Invalidate();  // before the pixmap it may read goes
        if (!s.MadeFor(st.width, st.height, st.to, width, height) &&
            !s.Make(st.width, st.height, st.to, width, height)) {
            GiveUp();
            return true;
        }
        s.WaitForServer();
        const OutputPicture out = s.Pixels();
        std::vector<SurfaceRect> drawn;
        if (!mPicture.Show(FrameView{picture.width, picture.height, picture.pitch, picture.format, picture.pixels,
                                     nullptr, nullptr},
                           out, drawn))
            return true;
        mSystem.mLastFrame.CopyFrom(surface);
        mSystem.mLastFrameCurrent = true;
        mPictureMode = true;
        return true;
    }
    // The frame kept in step for screenshots and repaints.
    mSystem.mLastFrame.UpdateFrom(surface);
    mSystem.mLastFrameCurrent = true;
    const OutputPicture out = s.Pixels();
    mSystem.NoteShown(frame.width, frame.height, width, height);
    if (!mPicture.Draws(picture, out)) {
        mSystem.mSent.clear();
        return true;
    }
    s.WaitForServer();
    if (!mPicture.Show(picture, out, mSystem.mSent)) {
        LeavePicture();
        return false;
    }
    for (SurfaceRect& r : mSystem.mSent)
        r = FrameOutput::Enlarged(r, st.width, st.height, st.to);
    if (!mSystem.mSent.empty())
        s.Send(mSystem.mSent);
    return true;
}

bool X11ScaledPresent::Show(const FrameView& frame, const Surface* surface)
{
    if (!mState)
        return false;
    State& s = *mState;
    int width = 0, height = 0;
    SDL_GetWindowSize(mSystem.mWindow, &width, &height);
    if (frame.stretch && width == frame.width && height == frame.height) {
        // Full screen: a frame of the window's size whose picture is
        // stretched over its middle.
        if (surface)
            return ShowPicture(frame, *surface, width, height);
        LeavePicture();
        return false;
    }
    LeavePicture();
    const SurfaceRect dest = FrameOutput::Placement(frame.width, frame.height, width, height);
    if ((width == frame.width && height == frame.height) ||
        !s.Agrees(frame.width, frame.height, dest.Width(), dest.Height())) {
        if (std::exchange(s.sentLast, false))
            XSync(s.display, False);  // composed before the shared images are put
        return false;
    }
    if (!s.MadeFor(frame.width, frame.height, dest, width, height)) {
        mSystem.mOutput.KeepShown();  // the pixmap is made anew
        mPicture.Invalidate();
        if (!s.Make(frame.width, frame.height, dest, width, height)) {
            mSystem.mOutput.Invalidate();
            GiveUp();
            return false;
        }
    }
    if (!s.sentLast)
        mSystem.mX11Present.Finish();  // the shared images put before are in the window
    s.sentLast = true;
    const OutputPicture output = s.Pixels();
    if (!mSystem.mOutput.Draws(frame, output)) {
        mSystem.mSent.clear();
        mSystem.NoteShown(frame.width, frame.height, width, height);
        return true;
    }
    s.WaitForServer();
    if (!mSystem.mOutput.Show(frame, output, mSystem.mSent))
        return false;
    mSystem.NoteShown(frame.width, frame.height, width, height);
    bool whole = false;
    for (SurfaceRect& r : mSystem.mSent) {
        whole = whole || (r.left <= 0 && r.top <= 0 && r.right >= frame.width && r.bottom >= frame.height);
        r = FrameOutput::Enlarged(r, frame.width, frame.height, s.dest);
    }
    if (whole)
        s.DrawBars();  // a frame drawn anew: the window's pixels were lost or are new
    s.Send(mSystem.mSent);
    return true;
}

}  // namespace Platform

#else  // built without X11

namespace Platform {

struct X11ScaledPresent::State {};

X11ScaledPresent::X11ScaledPresent(SdlWindowSystem& system) : SdlPresentWay(system) {}
X11ScaledPresent::~X11ScaledPresent() = default;

bool X11ScaledPresent::Open(SDL_Window*, std::string& why)
{
    why = "built without X11";
    return false;
}

void X11ScaledPresent::Close() {}
bool X11ScaledPresent::Agrees(int, int, int, int) { return false; }
void X11ScaledPresent::Present(const Surface& surface) { mSystem.mX11Present.Present(surface); }
void X11ScaledPresent::LeavePicture() {}
bool X11ScaledPresent::ShowPicture(const FrameView&, const Surface&, int, int) { return false; }
void X11ScaledPresent::GiveUp() {}
void X11ScaledPresent::ShowKept(const PresentedFrame& frame, const ChangedRegion* changed)
{
    mSystem.mX11Present.ShowKept(frame, changed);
}
void X11ScaledPresent::Repaint() { mSystem.mX11Present.Repaint(); }
bool X11ScaledPresent::ReadBack(std::vector<uint32_t>& argb, int& width, int& height)
{
    return mSystem.mX11Present.ReadBack(argb, width, height);
}
const PresentedFrame& X11ScaledPresent::LastFrame() { return mSystem.mX11Present.LastFrame(); }
bool X11ScaledPresent::Show(const FrameView&, const Surface*) { return false; }

}  // namespace Platform

#endif
