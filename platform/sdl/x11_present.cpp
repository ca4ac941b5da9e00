#include "platform/sdl/x11_present.hpp"

#ifdef ORVO_X11_PRESENT

#include <algorithm>

#include "platform/sdl/x11_shared.hpp"

namespace Platform {

namespace {

// Up to this many pixels a present (16 KiB at 4 bytes a pixel) go in the
// put requests themselves rather than through the shared image: the
// requests are written to the connection by the flush, so the image may be
// written again at once, with no completion event for the server to send
// and this side to read. Measured side by side, more pixels a present sent
// this way cost the server more than the event saves.
constexpr size_t kPixelsInRequest = 4096;

}  // namespace

// The image is the window's pixels, its segment read by the server.
struct X11Present::State : X11Connection {
    ~State() { DropImage(); }

    void DropImage()
    {
        if (!image)
            return;
        WaitForServer();
        XShmDetach(display, &shm);
        XSync(display, False);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        shmdt(shm.shmaddr);
        shm = {};
    }

    bool MakeImage(int width, int height)
    {
        if (AttachSharedImage(width, height, false))
            return true;
        if (image) {
            if (shm.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(shm.shmaddr);
            XDestroyImage(image);
            image = nullptr;
        }
        shm = {};
        return false;
    }
};

X11Present::X11Present(std::unique_ptr<State> state) : mState(std::move(state)) {}

X11Present::~X11Present() = default;

std::unique_ptr<X11Present> X11Present::Open(SDL_Window* window, std::string& why)
{
    auto state = std::make_unique<State>();
    XWindowAttributes attributes{};
    if (!ConnectToWindow(window, state->display, state->window, attributes, why))
        return nullptr;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(state->display, &major, &minor, &pixmaps)) {
        why = "the X server has no shared images";
        return nullptr;
    }
    state->visual = attributes.visual;
    state->depth = attributes.depth;
    state->completionType = XShmGetEventBase(state->display) + ShmCompletion;
    state->gc = XCreateGC(state->display, state->window, 0, nullptr);
    // A first image at the window's size tells whether the server can
    // attach this process's memory (it cannot from another machine) and
    // whether its layout can be written.
    if (!state->gc || !state->MakeImage(std::max(attributes.width, 1), std::max(attributes.height, 1))) {
        why = "no shared image for the window";
        return nullptr;
    }
    return std::unique_ptr<X11Present>(new X11Present(std::move(state)));
}

bool X11Present::Pixels(int width, int height, OutputPicture& out)
{
    State& s = *mState;
    if (width <= 0 || height <= 0)
        return false;
    s.WaitForServer();
    if (!s.image || s.image->width != width || s.image->height != height) {
        s.DropImage();
        if (!s.MakeImage(width, height))
            return false;
    }
    return Current(width, height, out);
}

bool X11Present::Current(int width, int height, OutputPicture& out) const
{
    const State& s = *mState;
    if (!s.image || s.image->width != width || s.image->height != height)
        return false;
    out = OutputPicture{reinterpret_cast<uint8_t*>(s.image->data), int32_t(s.image->bytes_per_line), width, height,
                        s.layout};
    return true;
}

int X11Present::Width() const { return mState->image ? mState->image->width : 0; }

int X11Present::Height() const { return mState->image ? mState->image->height : 0; }

bool X11Present::Send(const std::vector<SurfaceRect>& rects)
{
    State& s = *mState;
    if (!s.image)
        return false;
    const SurfaceRect all{0, 0, s.image->width, s.image->height};
    int last = -1;
    size_t pixels = 0;
    for (int i = 0; i < int(rects.size()); ++i) {
        const SurfaceRect r = Intersect(rects[size_t(i)], all);
        if (!IsEmpty(r)) {
            last = i;
            pixels += size_t(r.Width()) * size_t(r.Height());
        }
    }
    if (last < 0)
        return true;
    const bool inRequest = pixels <= kPixelsInRequest;
    for (int i = 0; i <= last; ++i) {
        const SurfaceRect r = Intersect(rects[size_t(i)], all);
        if (IsEmpty(r))
            continue;
        if (inRequest) {
            XPutImage(s.display, s.window, s.gc, s.image, r.left, r.top, r.left, r.top, unsigned(r.Width()),
                      unsigned(r.Height()));
        } else {
            // Only the last put asks for the event: the server reads them in turn.
            XShmPutImage(s.display, s.window, s.gc, s.image, r.left, r.top, r.left, r.top, unsigned(r.Width()),
                         unsigned(r.Height()), i == last ? True : False);
        }
    }
    if (!inRequest)
        s.waiting = true;
    XFlush(s.display);
    return true;
}

void X11Present::Finish() { XSync(mState->display, False); }

bool X11Present::ReadBack(std::vector<uint32_t>& argb, int& width, int& height)
{
    State& s = *mState;
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    {
        ErrorTrap trap(s.display);
        if (!XGetWindowAttributes(s.display, s.window, &attributes) || trap.Failed() ||
            attributes.map_state != IsViewable)
            return false;
        image = XGetImage(s.display, s.window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                          AllPlanes, ZPixmap);
        if (trap.Failed() && image) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image)
        return false;
    const PixelFormat layout = LayoutOf(*image);
    const bool ok = layout.bitCount != 0;
    if (ok) {
        width = image->width;
        height = image->height;
        ReadAsArgb(reinterpret_cast<const uint8_t*>(image->data), size_t(image->bytes_per_line), width, height, layout,
                   argb);
    }
    XDestroyImage(image);
    return ok;
}

}  // namespace Platform

#else  // built without X11

namespace Platform {

struct X11Present::State {};

X11Present::X11Present(std::unique_ptr<State> state) : mState(std::move(state)) {}
X11Present::~X11Present() = default;

std::unique_ptr<X11Present> X11Present::Open(SDL_Window*, std::string& why)
{
    why = "built without X11";
    return nullptr;
}

bool X11Present::Pixels(int, int, OutputPicture&) { return false; }
bool X11Present::Current(int, int, OutputPicture&) const { return false; }
int X11Present::Width() const { return 0; }
int X11Present::Height() const { return 0; }
bool X11Present::Send(const std::vector<SurfaceRect>&) { return false; }
void X11Present::Finish() {}
bool X11Present::ReadBack(std::vector<uint32_t>&, int&, int&) { return false; }

}  // namespace Platform

#endif
