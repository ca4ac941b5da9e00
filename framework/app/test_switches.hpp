// The switches by which tests drive a whole program headless: a virtual
// clock, a scripted stream of input by update number, screenshots at given
// updates and at the end, and an end after a number of updates. The sample
// application and the game share them.
//
//   --virtual-clock           time moves only when the loop sleeps (taken by
//                             the program entry, before the application exists)
//                             and starts at the same point in every run, so
//                             that the random seed taken from it, and with it
//                             every frame of a scripted run, repeats; the
//                             start-up loading ends before the first update
//                             (OrvoAppBase::repeatableRun)
//   --quit-after=N            close the window after update N
//   --screenshot=FILE         save the last frame as PNG when quitting
//   --screenshot-at=N:FILE    save the frame after update N (repeatable),
//                             every widget drawn anew
//   --input-script=FILE       input events by update number (below)
//   --draw-only-shots         no frame is drawn but those the screenshots
//                             take: a long scripted run (a demo recording)
//                             goes fast; the updates run as they would (a
//                             program acts on it through DrawsFrame; the
//                             game does)
//
// The input script is text, one event a line: the update number, a command
// and its arguments; blank lines and lines starting with '#' are skipped.
//   N keydown VK | N keyup VK | N key VK    a Windows virtual-key code 1-255
//   N char TEXT                             typed characters (UTF-8), the rest
//                                           of the line
//   N move X Y                              the pointer in client coordinates
//   N down B X Y | N up B X Y               button B: 1 left, 2 right, 3 middle
//   N click X Y                             move, left down and left up
//   N wheel NOTCHES X Y
//   N wait-loading                          the script's count stops here until
//                                           the loading thread has completed
// The update numbers of the script, --screenshot-at and --quit-after count
// the updates run minus those spent at a wait-loading line, so a run is the
// same however long loading takes. Input reaches the program through the
// headless window system's queue; on another window system the script is
// refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

class OrvoAppBase;

// Where the virtual clock starts, in milliseconds: a fixed point some hours
// after a system start, as a real tick count would read.
constexpr uint32_t kVirtualClockStartMs = 10000000;

struct ScriptEvent {
    enum Kind { KeyDown, KeyUp, Key, Text, Move, Down, Up, Click, Wheel, WaitLoading, PadDown, PadUp, PadStick, PadPull };
    int update = 0;
    Kind kind = Key;
    int args[4] = {};
    std::string text;
};

// Parses an input script; false with "line N: reason" in error on the first
// bad line. The events come out in update order (lines of one update in file
// order).
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);

class TestSwitches {
public:
    // The switches, one a line, for a program's usage text.
    static const char kUsage[];

    // Turns the virtual clock on, at kVirtualClockStartMs, when the command
    // line asks for it.
    static void ApplyEarly(int argc, const char* const* argv);

    // Takes one switch; false when it is not one of these. A value that is
    // refused (a --quit-after that is not a number of updates from 1, a
    // --screenshot-at without N:FILE, a script that cannot be read or
    // parsed) is reported on standard error and ends the program with code
    // 2 (OrvoAppBase::kExitUsage).
    bool Handle(const std::string& name, const std::string& value);
    // After each update: script events due, screenshots due, the end.
    void AfterUpdate(OrvoAppBase& app);
    // When the program ends: the final screenshot.
    void AtExit(OrvoAppBase& app);

    // The script's update count (updates run minus those spent waiting).
    int ScriptUpdate() const { return mScriptUpdate; }
    // Whether the scheduler's frame is drawn: always, unless only the
    // screenshots' frames are.
    bool DrawsFrame() const { return !mShotsOnly || mInShot; }

private:
    bool Inject(OrvoAppBase& app, const ScriptEvent& event);
    void Screenshot(OrvoAppBase& app, const std::string& file, bool redraw);

    int mQuitAfter = 0;
    std::string mFinalShot;
    std::vector<std::pair<int, std::string>> mShots;
    std::vector<ScriptEvent> mEvents;
    size_t mNextEvent = 0;
    int mScriptUpdate = 0;
    bool mQuitPosted = false;
    bool mShotsOnly = false;
    bool mInShot = false;
};

// What the user's close button does: a close message to the window.
void PostCloseMessage(OrvoAppBase& app);

}  // namespace Orvo
