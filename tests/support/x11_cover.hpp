// For tests of a window on a private X server: another program drawing
// over the window, then the server asking the window to show itself again.
// Include it after the project's headers: the X11 headers' macros (None,
// Bool, Status) would reach them.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace TestSupport {

// Fills width x height of the window with colour through a connection of
// its own to the display, then sends the window the expose the server
// would send. False where the display cannot be opened.
inline bool CoverAndExpose(const std::string& display, ::Window window, unsigned long colour, int width, int height)
{
    ::Display* other = XOpenDisplay(display.c_str());
    if (!other)
        return false;
    GC gc = XCreateGC(other, window, 0, nullptr);
    XSetForeground(other, gc, colour);
    XFillRectangle(other, window, gc, 0, 0, unsigned(width), unsigned(height));
    XSync(other, False);
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = window;
    expose.xexpose.width = width;
    expose.xexpose.height = height;
    XSendEvent(other, window, False, ExposureMask, &expose);
    XSync(other, False);
    XFreeGC(other, gc);
    XCloseDisplay(other);
    return true;
}

}  // namespace TestSupport
