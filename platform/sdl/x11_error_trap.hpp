// Errors of the X requests made while a trap is set are noted rather than
// ending the program (Xlib's own handler exits). Included by the sources
// built with X11 only.
#pragma once

#include <X11/Xlib.h>

namespace Platform {

// The errors of other connections go to the handler that was set before.
struct ErrorTrap {
    static inline Display* display = nullptr;
    static inline bool failed = false;
    static inline XErrorHandler before = nullptr;

    static int Note(Display* d, XErrorEvent* e)
    {
        if (d == display) {
            failed = true;
            return 0;
        }
        return before ? before(d, e) : 0;
    }

    // The requests made so far are all answered before it is set.
    explicit ErrorTrap(Display* d)
    {
        XSync(d, False);
        display = d;
        failed = false;
        before = XSetErrorHandler(&ErrorTrap::Note);
    }
    // Whether any request since the trap was set failed (waits for them).
    bool Failed()
    {
        XSync(display, False);
        return failed;
    }
    ~ErrorTrap()
    {
        XSync(display, False);
        XSetErrorHandler(before);
        display = nullptr;
    }
};

}  // namespace Platform
