// The window's pixels for an SDL window on an X server, sent to it through
// shared memory without waiting for it. SDL's own window pixels on X11 end
// every update with a round trip to the server; here the changed rectangles
// are put from a shared image and the request only flushed, the server
// announcing with an event when it has read the image. The image is written
// again only after that event (normally there long before the next frame).
// A few changed pixels go in the put requests themselves, which ask for no
// event: once flushed, the image is free to be written again.
//
// The images are sent over a connection of this object's own to the
// window's X server, so that the server's answers reach this object only,
// never SDL's event loop. Used where the server offers shared images and
// the window's visual has a layout the frame output can write; anything
// else keeps SDL's own window pixels. Called from the SDL thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/frame_output.hpp"

struct SDL_Window;

namespace Platform {

class X11Present {
public:
    // The way for that window, or null (why says why) where the window is
    // not an X11 one, this build has no X11, the server has no shared
    // images or its visual cannot be written.
    static std::unique_ptr<X11Present> Open(SDL_Window* window, std::string& why);
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    // The pixels to draw the window's next picture into, at that size (a
    // new image when it differs from the last one: whoever shows from the
    // old one takes what it needs out of it first). Waits until the server
    // has read what was last sent. False when no image can be had.
    bool Pixels(int width, int height, OutputPicture& out);
    // The current image's pixels, without waiting for the server: for
    // looking at what they hold, never for writing. False when there is no
    // image of that size (Pixels makes one).
    bool Current(int width, int height, OutputPicture& out) const;
    // The size of the current image (0 x 0 before the first).
    int Width() const;
    int Height() const;
    // Sends those rectangles of the image to the window and returns without
    // waiting for the server. False when nothing could be sent.
    bool Send(const std::vector<SurfaceRect>& rects);
    // Waits until the server has handled every request sent (before
    // another connection draws in the window).
    void Finish();
    // Reads the window's contents back from the server as 0xAARRGGBB (alpha
    // 0xFF). False when it cannot (a window not shown on the screen).
    bool ReadBack(std::vector<uint32_t>& argb, int& width, int& height);

private:
    struct State;
    explicit X11Present(std::unique_ptr<State> state);
    std::unique_ptr<State> mState;
};

}  // namespace Platform
