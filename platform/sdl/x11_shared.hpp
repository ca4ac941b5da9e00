// What the present ways on an X server share: a connection of their own to
// the server of an SDL window, the shared segments their images live in,
// the wait for the server's word that it has read one, and the pixel
// layout of an image. Included by the sources built with X11 only.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <string>

#include "platform/draw/surface.hpp"
#include "platform/sdl/x11_error_trap.hpp"

namespace Platform {

// A pixel layout the frame output writes, from an image's masks.
inline PixelFormat LayoutOf(const XImage& image)
{
    if (image.byte_order != LSBFirst || image.format != ZPixmap)
        return {};
    const PixelFormat p{uint32_t(image.bits_per_pixel), uint32_t(image.red_mask), uint32_t(image.green_mask),
                        uint32_t(image.blue_mask)};
    return p.IsSupported() ? p : PixelFormat{};
}

// The X11 side of an SDL window, on a connection of the caller's own:
// `display` is set as soon as it is open (the caller closes it, also after
// a failure), then the window and its attributes. False (why says why)
// where the window is not an X11 one, no second connection opens or the
// attributes cannot be read.
inline bool ConnectToWindow(SDL_Window* window, Display*& display, ::Window& xWindow, XWindowAttributes& attributes,
                            std::string& why)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        why = "not an X11 window";
        return false;
    }
    // The window is made on SDL's connection: the server knows it before
    // this connection asks after it.
    XSync(info.info.x11.display, False);
    display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!display) {
        why = "no second connection to the X server";
        return false;
    }
    xWindow = info.info.x11.window;
    ErrorTrap trap(display);
    if (!XGetWindowAttributes(display, xWindow, &attributes) || trap.Failed()) {
        why = "the window's attributes cannot be read";
        return false;
    }
    return true;
}

// A private segment of that many bytes mapped into this process (shm's
// shmid and shmaddr; shmid -1 and shmaddr -1 for none, or when bytes is
// 0). True when mapped.
inline bool MapSegment(XShmSegmentInfo& shm, size_t bytes)
{
    shm.shmid = bytes ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600) : -1;
    shm.shmaddr = shm.shmid >= 0 ? static_cast<char*>(shmat(shm.shmid, nullptr, 0)) : reinterpret_cast<char*>(-1);
    return shm.shmaddr != reinterpret_cast<char*>(-1);
}

// A connection of a present way's own to the server of its window, with
// the shared segment its image lives in; closed (with its graphics
// context) when it goes, after what the way built on it dropped.
struct X11Connection {
    Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int completionType = 0;  // the event of a put from the segment read
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    PixelFormat layout;
    bool waiting = false;  // a put from the segment awaits its completion event

    X11Connection() = default;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection()
    {
        if (gc)
            XFreeGC(display, gc);
        if (display)
            XCloseDisplay(display);  // answers every request first
    }

    // A shared-memory image of width x height in the window's depth (its
    // pixel layout in `layout`), its segment mapped and attached to the
    // server, which only reads it or, serverWrites, writes it too (a
    // pixmap's). Once attached the segment is marked to go when both sides
    // let it go. False where it could not be attached: `image` (its data
    // not set) and a mapped segment are then left for the caller to free.
    bool AttachSharedImage(int width, int height, bool serverWrites)
    {
        image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &shm, unsigned(width),
                                unsigned(height));
        if (!image)
            return false;
        layout = LayoutOf(*image);
        const size_t bytes = size_t(image->bytes_per_line) * size_t(height);
        bool attached = false;
        if (MapSegment(shm, layout.bitCount ? bytes : 0)) {
            shm.readOnly = serverWrites ? False : True;
            ErrorTrap trap(display);
            XShmAttach(display, &shm);
            attached = !trap.Failed();
        }
        if (shm.shmid >= 0)
            shmctl(shm.shmid, IPC_RMID, nullptr);
        if (attached)
            image->data = shm.shmaddr;
        return attached;
    }

    // Waits for the completion event of the last put from the segment, at
    // most about a second: a server that never sends it costs a frame
    // written while it may still be read, never a program that hangs.
    void WaitForServer()
    {
        if (!waiting)
            return;
        struct Seg {
            int type;
            ShmSeg seg;
        } want{completionType, shm.shmseg};
        const auto isCompletion = [](Display*, XEvent* e, XPointer arg) -> Bool {
            const auto* w = reinterpret_cast<const Seg*>(arg);
            return e->type == w->type && reinterpret_cast<const XShmCompletionEvent*>(e)->shmseg == w->seg;
        };
        XEvent event;
        for (int tries = 0; tries < 100; ++tries) {
            if (XCheckIfEvent(display, &event, isCompletion, reinterpret_cast<XPointer>(&want)))
                break;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 10);
        }
        waiting = false;
    }
};

}  // namespace Platform
