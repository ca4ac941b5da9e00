/*
 * Drives a run of the application from command line switches: scripted input, screenshots at
 * chosen updates, a set end and a virtual clock. ApplyEarly picks out the clock switch, while
 * Handle takes the switches one by one and stores what they ask for, parsing the input script into
 * events sorted by update. AfterUpdate then counts updates and, at each one, injects the events
 * that are due, saves the screenshots set for it and posts the close message. AtExit saves the
 * final frame. The update count is shared by all three, so a script waiting for loading holds back
 * the later events, screenshots and the end alike.
 */
#include "framework/app/test_switches.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "framework/app/orvo_app_base.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/system/clock.hpp"
#include "platform/files/files.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/window/message.hpp"
#include "platform/files/png_file.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

// Upper limit for update numbers in scripts and for --quit-after; it fits an int with room to
// spare for counting on.
constexpr int kMaxUpdate = 100000000;

// Reads one blank-separated word that must be a whole number from low to high. Since the word has
// to be used up entirely, "12x" and "1.5" are refused, and so is "+5", as from_chars takes no plus
// sign. On failure out may already hold the number that was out of range.
bool ReadInt(std::istringstream& in, int low, int high, int& out)
{
    std::string word;
    if (!(in >> word))
        return false;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end && out >= low && out <= high;
}

// One script command: its word, the event it makes and how many numbers follow. The parser writes
// that many values into ScriptEvent::args, so argCount must not exceed the size of that array.
struct CommandShape {
    const char* name;
    ScriptEvent::Kind kind;
    int argCount;
};

// "char" and "wait-loading" take no numbers; for "char" the rest of the line is the text. A new
// command needs a row here, its limits in ArgRange and a case in Inject.
const CommandShape kCommands[] = {
    {"keydown", ScriptEvent::KeyDown, 1}, {"keyup", ScriptEvent::KeyUp, 1}, {"key", ScriptEvent::Key, 1},
    {"char", ScriptEvent::Text, 0},       {"move", ScriptEvent::Move, 2},   {"down", ScriptEvent::Down, 3},
    {"up", ScriptEvent::Up, 3},           {"click", ScriptEvent::Click, 2}, {"wheel", ScriptEvent::Wheel, 3},
    {"wait-loading", ScriptEvent::WaitLoading, 0},
    {"pad-down", ScriptEvent::PadDown, 2},  {"pad-up", ScriptEvent::PadUp, 2},
    {"pad-stick", ScriptEvent::PadStick, 3}, {"pad-pull", ScriptEvent::PadPull, 1},
};

// The accepted range of argument i of a command.
void ArgRange(ScriptEvent::Kind kind, int i, int& low, int& high)
{
    // The wide default serves the mouse positions, which may lie outside the window; the branches
    // below narrow the other arguments.
    low = -100000;
    high = 100000;
    if (kind == ScriptEvent::KeyDown || kind == ScriptEvent::KeyUp || kind == ScriptEvent::Key) {
        low = 1;
        high = 255;
    } else if ((kind == ScriptEvent::Down || kind == ScriptEvent::Up) && i == 0) {
        low = 1;
        high = 3;
    } else if (kind == ScriptEvent::Wheel && i == 0) {
        low = -100;
        high = 100;
    } else if (kind == ScriptEvent::PadDown || kind == ScriptEvent::PadUp || kind == ScriptEvent::PadStick ||
               kind == ScriptEvent::PadPull) {
        // The pad's number, then its button (Platform::PadButton) or the
        // stick's axis (0 across, 1 up and down) and position.
        low = 0;
        // Argument 0 is the pad, 0 to 15. Argument 1 is the axis, 0 or 1, for a stick and the
        // button number for the buttons. Argument 2 occurs only for a stick, whose position runs
        // from -32768 to 32767.
        high = i == 0 ? 15 : i == 1 ? (kind == ScriptEvent::PadStick ? 1 : Platform::kPadButtonCount - 1) : 32767;
        if (i == 2)
            low = -32768;
    }
}

}  // namespace

const char TestSwitches::kUsage[] =
    "  --virtual-clock         time moves only when the main loop sleeps, from the\n"
    "                          same start in every run\n"
    "  --quit-after=N          close the window after update N\n"
    "  --screenshot=FILE       save the last frame as PNG\n"
    "  --screenshot-at=N:FILE  save the frame after update N (repeatable)\n"
    "  --input-script=FILE     input events by update number (needs ORVO_VIDEO=headless):\n"
    "                          N keydown|keyup|key VK, N char TEXT, N move X Y,\n"
    "                          N down|up B X Y, N click X Y, N wheel NOTCHES X Y,\n"
    "                          N wait-loading, N pad-down|pad-up P BUTTON (0 A, 1 B, 2 X,\n"
    "                          3 Y, 4 Back, 5 Start, 6-9 d-pad up, down, left, right),\n"
    "                          N pad-stick P AXIS(0 x, 1 y) VALUE, N pad-pull P\n"
    "  --draw-only-shots       draw no frame but the screenshots' (fast long runs)\n";

// Reads one event per line, skipping blank lines and those that start with #. The first bad line
// ends the parse with a message naming its number; events then still holds the lines before it, so
// callers must heed the result.
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error)
{
    events.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Files with Windows line ends leave a carriage return that getline does not remove; it
        // would otherwise end up in the text of a "char" line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream in(line);
        ScriptEvent event;
        std::string command;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!ReadInt(in, 0, kMaxUpdate, event.update)) {
            error = where + "an update number 0-" + std::to_string(kMaxUpdate) + " comes first";
            return false;
        }
        in >> command;
        // A line with nothing after its number leaves the command empty, which matches no row and
        // is reported as unknown.
        const CommandShape* shape = std::find_if(std::begin(kCommands), std::end(kCommands),
                                                 [&](const CommandShape& s) { return command == s.name; });
        if (shape == std::end(kCommands)) {
            error = where + "unknown command \"" + command + "\"";
            return false;
        }
        event.kind = shape->kind;
        for (int i = 0; i < shape->argCount; ++i) {
            int low, high;
            ArgRange(event.kind, i, low, high);
            if (!ReadInt(in, low, high, event.args[i])) {
                error = where + command + " takes " + std::to_string(shape->argCount) + " numbers in range";
                return false;
            }
        }
        if (event.kind == ScriptEvent::Text) {
            // The rest of the line still begins with the blank that ended the command word. Just
            // that one is removed, so "5 char  hi" with two blanks types " hi".
            std::getline(in, event.text);
            if (!event.text.empty() && event.text[0] == ' ')
                event.text.erase(0, 1);
            if (event.text.empty()) {
                error = where + "char takes the text to type";
                return false;
            }
        } else {
            std::string rest;
            // Leftover words are refused, so a command with too many numbers is reported instead
            // of being cut short.
            if (in >> rest) {
                error = where + "unexpected \"" + rest + "\"";
                return false;
            }
        }
        events.push_back(std::move(event));
    }
    // AfterUpdate walks the events front to back, so they must be in update order. The stable sort
    // keeps lines of the same update in file order, so a "move" written before a "down" still
    // comes first.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.update < b.update; });
    return true;
}

// Looks at the raw arguments for the clock switch alone, so the clock can be switched before the
// other switches are handled. Index 0 is the program's name and is skipped.
void TestSwitches::ApplyEarly(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--virtual-clock") == 0)
            Platform::UseVirtualClock(true, kVirtualClockStartMs);
    }
}

// Answers whether the switch is one of these, false leaving it to the caller. A bad value does not
// return at all: it prints a message and ends the process with the usage exit code.
bool TestSwitches::Handle(const std::string& name, const std::string& value)
{
    if (name == "--quit-after") {
        // A count that is not a whole number of updates would never end the
        // run: it is refused.
        int at = 0;
        const char* end = value.data() + value.size();
        const auto [ptr, ec] = std::from_chars(value.data(), end, at);
        if (value.empty() || ec != std::errc() || ptr != end || at < 1 || at > kMaxUpdate) {
            std::fprintf(stderr, "--quit-after takes a number of updates 1-%d, not \"%s\"\n", kMaxUpdate,
                         value.c_str());
            std::exit(OrvoAppBase::kExitUsage);
        }
        mQuitAfter = at;
    } else if (name == "--screenshot") {
        mFinalShot = value;
    } else if (name == "--screenshot-at") {
        const size_t colon = value.find(':');
        int at = 0;
        // The first colon splits the value, so the file name may itself contain colons.
        // "120:a.png" gives update 120 and "a.png"; an empty number, an empty name or a stray
        // character before the colon is refused.
        if (colon == std::string::npos || colon == 0 ||
            std::from_chars(value.data(), value.data() + colon, at).ptr != value.data() + colon ||
            colon + 1 >= value.size()) {
            std::fprintf(stderr, "--screenshot-at takes N:FILE, not \"%s\"\n", value.c_str());
            std::exit(OrvoAppBase::kExitUsage);
        }
        // Shots add up, so the switch may be repeated, even for the same update.
        mShots.emplace_back(at, value.substr(colon + 1));
    } else if (name == "--input-script") {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!Platform::ReadWholeFile(value, bytes)) {
            std::fprintf(stderr, "cannot read the input script %s\n", value.c_str());
            std::exit(OrvoAppBase::kExitUsage);
        }
        // The script is parsed while the switches are read, so a mistake in it ends the run before
        // any event is injected.
        if (!ParseInputScript(std::string(bytes.begin(), bytes.end()), mEvents, error)) {
            std::fprintf(stderr, "%s: %s\n", value.c_str(), error.c_str());
            std::exit(OrvoAppBase::kExitUsage);
        }
    } else if (name == "--draw-only-shots") {
        mShotsOnly = true;
    } else if (name == "--virtual-clock") {
        // taken by ApplyEarly
    } else {
        return false;
    }
    return true;
}

// Delivers one event. False means that it cannot happen yet and must be tried again after the next
// update; only waiting for loading answers so.
bool TestSwitches::Inject(OrvoAppBase& app, const ScriptEvent& e)
{
    if (e.kind == ScriptEvent::WaitLoading)
        return app.loadingCompletedHandled;
    // Input can be injected into the headless window system only. With any other, the event is
    // reported and counted as done, since false would hold the script at this event for good.
    auto* window = dynamic_cast<Platform::HeadlessWindowSystem*>(app.windowSystem);
    if (window == nullptr) {
        std::fprintf(stderr, "the input script needs the headless window system (ORVO_VIDEO=headless)\n");
        return true;
    }
    const int* a = e.args;
    switch (e.kind) {
    case ScriptEvent::KeyDown:
        window->InjectKeyDown(uint8_t(a[0]));
        break;
    case ScriptEvent::KeyUp:
        window->InjectKeyUp(uint8_t(a[0]));
        break;
    case ScriptEvent::Key:
        window->InjectKeyPress(uint8_t(a[0]));
        break;
    case ScriptEvent::Text:
        window->InjectText(e.text);
        break;
    case ScriptEvent::Move:
        window->InjectMouseMove(a[0], a[1]);
        break;
    case ScriptEvent::Down:
    case ScriptEvent::Up:
        window->InjectMouseButton(a[0], e.kind == ScriptEvent::Down, a[1], a[2]);
        break;
    case ScriptEvent::Click:
        // The pointer is moved to the spot first, then button 1 is pressed and released there, all
        // within the same update.
        window->InjectMouseMove(a[0], a[1]);
        window->InjectMouseButton(1, true, a[0], a[1]);
        window->InjectMouseButton(1, false, a[0], a[1]);
        break;
    case ScriptEvent::Wheel:
        window->InjectWheel(a[0], a[1], a[2]);
        break;
    case ScriptEvent::PadDown:
    case ScriptEvent::PadUp:
        window->InjectPadButton(a[0], Platform::PadButton(a[1]), e.kind == ScriptEvent::PadDown);
        break;
    case ScriptEvent::PadStick:
        // Axis 1 is up and down, so the flag is true for the vertical axis.
        window->InjectPadStick(a[0], a[1] == 1, a[2]);
        break;
    case ScriptEvent::PadPull:
        window->InjectPadPull(a[0]);
        break;
    case ScriptEvent::WaitLoading:
        break;
    }
    return true;
}

// To be called once after each update. Events come before screenshots and the close message, so a
// shot at update N shows the effect of input injected at N as far as a redraw alone brings it out.
void TestSwitches::AfterUpdate(OrvoAppBase& app)
{
    ++mScriptUpdate;
    while (mNextEvent < mEvents.size() && mEvents[mNextEvent].update <= mScriptUpdate) {
        if (!Inject(app, mEvents[mNextEvent])) {
            // Taking the count back freezes script time. With "10 wait-loading" and "12 click 5
            // 5", the count returns to 9 after each update until loading is done, then passes 10,
            // and the click follows two updates later. Events already injected are not repeated,
            // because mNextEvent has moved past them.
            --mScriptUpdate;  // waiting: this update does not count
            return;
        }
        ++mNextEvent;
    }
    for (const auto& [at, file] : mShots) {
        if (at == mScriptUpdate)
            Screenshot(app, file, true);
    }
    // Counted in script updates, so time spent in wait-loading does not use up the number given.
    if (mQuitAfter > 0 && mScriptUpdate == mQuitAfter && !mQuitPosted) {
        mQuitPosted = true;
        PostCloseMessage(app);
    }
}

void TestSwitches::AtExit(OrvoAppBase& app)
{
    // No redraw here: the shot is the last frame as it was presented.
    if (!mFinalShot.empty())
        Screenshot(app, mFinalShot, false);
}

void TestSwitches::Screenshot(OrvoAppBase& app, const std::string& file, bool redraw)
{
    // The frame of the state after this update, not the last one drawn:
    // presented now, even where the scheduler would space its presents (a
    // replay skipping ahead draws nothing between its own presents, and the
    // virtual clock does not move while it skips).
    if (redraw && !app.shutdown) {
        // Every widget drawn anew: a widget that asked for no draw since the
        // last frame would otherwise show what it showed then, which differs
        // as frames were drawn or not (--draw-only-shots) in between.
        if (app.widgetManager != nullptr)
            app.widgetManager->MarkAllDirty();
        // A pending draw whose time has come is what lets the Redraw below present at once.
        app.drawPending = true;
        app.nextDrawTick = Platform::TickCount();
        // Set just for the length of this Redraw, to mark the frame as one drawn for a screenshot.
        mInShot = true;
        app.Redraw();
        mInShot = false;
    }
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    // The steps run left to right and stop at the first failure, so nothing is written unless a
    // frame was captured. A failure is printed but does not end the run.
    if (app.windowSystem != nullptr && app.windowSystem->CaptureFrame(argb, w, h) &&
        Platform::SavePng(file, argb, w, h))
        std::printf("screenshot %s %dx%d\n", file.c_str(), w, h);
    else
        std::printf("could not save the screenshot %s\n", file.c_str());
    // Flushed at once, so that the line is out even when stdout is a buffered pipe and the process
    // ends early.
    std::fflush(stdout);
}

// Asks for the end through the message queue, as a Close message for the application's window,
// instead of stopping the main loop from within an update. Without a window system there is no
// queue and nothing happens.
void PostCloseMessage(OrvoAppBase& app)
{
    if (app.windowSystem == nullptr)
        return;
    Platform::Message m;
    m.window = app.hwnd;
    m.kind = Platform::MessageKind::Close;
    app.windowSystem->PostMessage(m);
}

}  // namespace Orvo
