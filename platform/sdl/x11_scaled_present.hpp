// Frames shown full screen on an X server that enlarges them itself. The
// picture goes to the server at its own size, into a pixmap in shared
// memory (only what differs from what the pixmap holds is written, through
// a frame output of its own), and the server's picture composition draws
// the changed rectangles enlarged into the window, nearest pixel: a third
// of the pixels of the enlarged picture cross to the server, and the game
// does no enlargement of its own. Two frames are shown so:
//   - a frame of the desktop's size whose picture is stretched over its
//     middle (the game full screen): while the frame's own pixels that
//     show (the bars) stay as they are and nothing is drawn over the
//     picture (a cursor), only the picture goes; the whole frame is shown
//     once through the shared images when this starts, and again whenever
//     it stops;
//   - a frame smaller than the window, without such a picture (a display
//     mode smaller than the desktop): the frame itself, through the window
//     system's frame output, black bars around it drawn with each frame
//     drawn anew.
// The server samples each output pixel at its centre through a 16.16
// fixed-point transform; for each frame size and size enlarged to, the way
// asks the server which frame column and row each output column and row
// takes (a ramp of known pixels composed through the same transform and
// read back) and enlarges so only where every one agrees with the frame
// output's enlargement: the window then shows the same pixels either way.
// Everything else (a window of the frame's size, sizes that do not agree,
// a server without the picture extension or shared pixmaps) is shown by
// the shared images of X11ImagePresent. Called from the SDL thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/present_way.hpp"

struct SDL_Window;

namespace Platform {

class X11ScaledPresent : public SdlPresentWay {
public:
    explicit X11ScaledPresent(SdlWindowSystem& system);
    ~X11ScaledPresent() override;

    // Opens the server's side for the window; false (why says why) where
    // the window is not an X11 one, this build has no X11, or the server
    // has no picture extension or shared pixmaps.
    bool Open(SDL_Window* window, std::string& why);
    void Close();
    bool IsOpen() const { return mState != nullptr; }

    // Whether the server enlarges a frame of that size into that output
    // size exactly as the frame output does (asked of the server once for
    // each pair of sizes). False when not open.
    bool Agrees(int frameWidth, int frameHeight, int outputWidth, int outputHeight);
    // Whether frames go as their stretched picture, enlarged by the server.
    bool ShowsPicture() const { return mPictureMode; }

    void Present(const Surface& frame) override;
    void ShowKept(const PresentedFrame& frame, const ChangedRegion* changed) override;
    void Repaint() override;
    bool ReadBack(std::vector<uint32_t>& argb, int& width, int& height) override;
    const PresentedFrame& LastFrame() override;

private:
    // Shows the frame enlarged by the server; false when this way does not
    // show it (then the shared images do). surface: the frame presented,
    // null for a kept one.
    bool Show(const FrameView& frame, const Surface* surface);
    // A full-screen frame of the window's size whose picture is stretched
    // over its middle: while the frame's own pixels that show (the bars)
    // stay as they are and nothing is drawn over the picture, only the
    // picture's changed parts are sent, at its own size, and enlarged by
    // the server; else false.
    bool ShowPicture(const FrameView& frame, const Surface& surface, int width, int height);
    // Hands the window back to the shared images (shown whole next).
    void LeavePicture();
    // The server's enlargement failed: the shared images from now on.
    void GiveUp();

    struct State;
    std::unique_ptr<State> mState;
    // The stretched picture as the pixmap holds it.
    FrameOutput mPicture;
    // The window shows frames through ShowPicture; the window system's kept
    // frame follows every present, its frame output does not.
    bool mPictureMode = false;
};

}  // namespace Platform
