// The main window and the message queue of the application: messages the
// window reports are answered at once only where an answer is needed; input
// and state messages are queued and replayed one per scheduler step between
// updates, so all input handling stays inside the fixed-step loop.
#include <algorithm>
#include <cmath>

#include "framework/app/orvo_app_base.hpp"
#include "framework/base/common.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/sound/sound_manager.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

using Platform::DebugOutput;

namespace {

using Platform::MessageKind;

// MakeWindow sets the frame timer under this id once the display is up, and kills it under the
// same id before it replaces a window.
constexpr uint32_t kFrameTimerId = 100;
constexpr int VK_RETURN_KEY = 0x0D;
constexpr int VK_CONTROL_KEY = 0x11;
constexpr int VK_MENU_KEY = 0x12;
constexpr int VK_F4_KEY = 0x73;

// QueuedMessage holds its kind as a plain number, so kinds are cast before they are compared with
// queue entries or stored in one.
uint32_t Msg(MessageKind k) { return uint32_t(k); }

// What a queued message is to Alt+Enter, the window mode switch.
enum class AltEnterPart { None, Press, Swallowed };

// Alt+Enter switches the window mode and is no press of Enter: the Enter
// press that began with Alt held, its repeats, its characters and its
// release reach neither the widgets nor a demo, whenever Alt is let go. A
// fresh press of Enter starts over, so a release lost to a change of focus
// holds nothing back.
AltEnterPart ClassifyAltEnter(MessageKind kind, uint64_t wparam, int64_t lparam, bool& returnHeld)
{
    // The low byte is the key code for key messages and the character for Char, which is why the
    // Char case compares it with '\r'.
    const int key = int(wparam & 0xFF);
    switch (kind) {
    case MessageKind::KeyDown:
    case MessageKind::SysKeyDown:
        if (key != VK_RETURN_KEY)
            return AltEnterPart::None;
        // Once the press counts as Alt+Enter, its repeats are dropped whether they come as
        // SysKeyDown or, with Alt already let go, as KeyDown.
        if (returnHeld && (uint64_t(lparam) & Platform::KeyWasDown) != 0)
            return AltEnterPart::Swallowed;
        // Alt+Enter traced: SysKeyDown sets returnHeld and gives Press; Alt is let go and a repeat
        // comes as KeyDown with KeyWasDown, Swallowed; KeyUp gives Swallowed and clears
        // returnHeld. A plain Enter comes as KeyDown, leaves returnHeld false and gives None
        // throughout.
        returnHeld = kind == MessageKind::SysKeyDown;
        return returnHeld ? AltEnterPart::Press : AltEnterPart::None;
    case MessageKind::KeyUp:
    case MessageKind::SysKeyUp:
        if (key != VK_RETURN_KEY || !returnHeld)
            return AltEnterPart::None;
        // The release belongs to the swallowed press, so it is dropped too, and the next Enter is
        // judged afresh.
        returnHeld = false;
        return AltEnterPart::Swallowed;
    case MessageKind::Char:
        return returnHeld && key == '\r' ? AltEnterPart::Swallowed : AltEnterPart::None;
    default:
        return AltEnterPart::None;
    }
}

// Tells which kinds WindowProc may queue; the rest go to the default handling. The pointer
// messages are taken as one range, so this relies on the enum keeping them together from MouseMove
// to MButtonDblClk. The wheel is listed by itself and does not count as a pointer message in
// WindowProc.
bool IsQueuedKind(MessageKind k)
{
    switch (k) {
    case MessageKind::Move:
    case MessageKind::Size:
    case MessageKind::Close:
    case MessageKind::SysColorChange:
    case MessageKind::DisplayChange:
    case MessageKind::ActivateApp:
    case MessageKind::KeyDown:
    case MessageKind::KeyUp:
    case MessageKind::Char:
    case MessageKind::SysKeyDown:
    case MessageKind::SysKeyUp:
    case MessageKind::Timer:
    case MessageKind::MouseWheel:
        return true;
    default:
        return k >= MessageKind::MouseMove && k <= MessageKind::MButtonDblClk;
    }
}

}  // namespace

// Takes a message as it is reported. The first switch answers what cannot wait and returns; what
// is left is checked, used to update the live key and pointer state, put in messageQueue, and then
// given its immediate reaction. ProcessDeferredMessage does the rest of the work later, in queue
// order.
void OrvoAppBase::WindowProc(const Platform::Message& m)
{
    // A true result means the screen saver filter has consumed the message, so neither the queue
    // nor the default handling sees it.
    if (screenSaverMode && ScreenSaverFilter(m))
        return;

    const MessageKind kind = m.kind;
    // A message with window 0 names no window and is accepted like one for the application's own
    // two windows.
    const bool known = m.window == hwnd || m.window == invisibleWindow || m.window == 0;

    switch (kind) {
    case MessageKind::SetCursor:
        if (!crashed)
            EnforceCursor();
        return;
    case MessageKind::NCLButtonDown:
        // A drag of the window may have held the program up: the time it
        // took is not caught up.
        windowSystem->DefaultHandling(m);
        ResetPendingTime();
        return;
    case MessageKind::SysCommand:
        switch (m.wparam) {
        case Platform::ScMonitorPower:
            // The time is kept for ScreenSaverFilter, which for a second after a monitor power
            // command does not take activations, closes and pointer moves for the user's.
            monitorPowerTick = Platform::TickCount();
            monitorPowerSeen = true;
            if (allowMonitorPowerOff && loadingCompletedHandled)
                windowSystem->DefaultHandling(m);
            return;
        case Platform::ScScreenSave:
            // No screen saver in full screen or while loading.
            if (loadingCompletedHandled && physWindowed)
                windowSystem->DefaultHandling(m);
            return;
        default:
            windowSystem->DefaultHandling(m);
            return;
        }
    case MessageKind::Enable:
        // For Enable, a wparam of 0 means that the window has been disabled.
        disabled = m.wparam == 0;
        return;
    case MessageKind::Paint:
        // A paint may arrive during start-up or after a crash; the screen is presented only when
        // the main loop is running on an initialized application.
        if (initialized && !crashed && inMainLoop)
            PresentScreen(nullptr);
        return;
    case MessageKind::EndSession:
        Shutdown();
        return;
    case MessageKind::SysChar:
        // Alt+Enter and Alt+R do not reach the default handling (no beep).
        if (!SwallowsSysChar(int(m.wparam & 0xFF)))
            windowSystem->DefaultHandling(m);
        return;
    case MessageKind::Notify:
        HandleNotifyMessage(m.wparam, m.lparam);
        return;
    case MessageKind::Wake:
        return;
    case MessageKind::ActivateApp:
        // The flag changes at once, while the message is still queued below: the focus callbacks
        // and the muting wait for the replay, which calls UpdateFocusState. During a demo the flag
        // keeps its value.
        if (m.window == hwnd && !playingDemo)
            active = m.wparam != 0;
        break;
    default:
        break;
    }

    // While a popup shows, input goes to the default handling and is not stored up for the
    // widgets.
    if (!IsQueuedKind(kind) || !known || popupShowing) {
        windowSystem->DefaultHandling(m);
        return;
    }

    // The pointer as the window reports it, for the cursor thread.
    if (kind >= MessageKind::MouseMove && kind <= MessageKind::MButtonDblClk) {
        pointerX = Platform::LowWordSigned(m.lparam);
        pointerY = Platform::HighWordSigned(m.lparam);
        // InitDisplay sets this count to kPointerRetakes after a display change; a pointer message
        // ends it, as the window has now reported a position itself.
        pointerRetakes = 0;
    }

    const bool keyDown = kind == MessageKind::KeyDown || kind == MessageKind::SysKeyDown;
    const bool keyUp = kind == MessageKind::KeyUp || kind == MessageKind::SysKeyUp;
    if (keyDown || keyUp) {
        const int key = int(m.wparam & 0xFF);
        // Both flags follow the live keyboard and are set before KeyDownHook is called, so the
        // hook sees the state with this key included. The widget manager's mKeyDown belongs to the
        // replayed input and can lag behind them.
        if (key == VK_CONTROL_KEY)
            ctrlDown = keyDown;
        else if (key == VK_MENU_KEY)
            altDown = keyDown;
        // A key the hook takes ends here: it is neither queued nor given the default handling.
        if (keyDown && KeyDownHook(key, ctrlDown, altDown))
            return;
    }
    if (playingDemo)
        HandleLiveKeyWhilePlaying(m);

    // Queue rules: nothing after a close; timers never queue twice in a row;
    // one colour or display change at a time.
    bool queue = true;
    // Looking at the newest entry is enough for Close, since nothing is added behind one. Timers
    // merge only when adjacent: Timer, KeyDown, Timer keeps both timers, while Timer, Timer keeps
    // one. For colour and display changes the whole queue is searched, because one replay
    // refreshes all widgets for either kind.
    if (!messageQueue.empty()) {
        const QueuedMessage& newest = messageQueue.back();
        if (newest.message == Msg(MessageKind::Close))
            queue = false;
        else if (kind == MessageKind::Timer && newest.message == Msg(MessageKind::Timer))
            queue = false;
        else if (kind == MessageKind::SysColorChange || kind == MessageKind::DisplayChange)
            queue = std::none_of(messageQueue.begin(), messageQueue.end(), [](const QueuedMessage& q) {
                return q.message == Msg(MessageKind::SysColorChange) || q.message == Msg(MessageKind::DisplayChange);
            });
    }
    if (queue)
        messageQueue.push_back(QueuedMessage{m.window, Msg(kind), m.wparam, m.lparam});

    // This switch runs even when the queue rules dropped the message, so the window still gets its
    // default handling.
    switch (kind) {
    case MessageKind::Size:
        // The reported state is noted here; the minimized flag, with its muting and focus change,
        // follows when the message is replayed.
        sizeMinimized = m.wparam == Platform::SizeMinimized;
        break;
    case MessageKind::SysKeyDown:
        // Only Alt+F4 takes the default path (it closes the window).
        if ((m.wparam & 0xFF) == VK_F4_KEY)
            windowSystem->DefaultHandling(m);
        break;
    case MessageKind::Close:
        // Close gets no default handling here. The queued message leads to Shutdown when
        // ProcessDeferredMessage reaches it, after the input that came before it.
        CloseRequested();
        break;
    default:
        windowSystem->DefaultHandling(m);
        break;
    }
}

// Replays the oldest queued message and returns whether more are waiting, so an empty queue gives
// false. The order within matters: Alt+Enter is sorted out first, then the demo recording is made,
// then the widgets get the input, and a close is handled last.
bool OrvoAppBase::ProcessDeferredMessage()
{
    if (messageQueue.empty())
        return false;
    // The entry is copied, as pop_front would leave a reference to it dangling. It is also gone
    // from the queue before any handler runs.
    const QueuedMessage m = messageQueue.front();
    messageQueue.pop_front();
    const auto kind = MessageKind(m.message);

    const AltEnterPart altEnter =
        playingDemo ? AltEnterPart::None : ClassifyAltEnter(kind, m.wparam, m.lparam, altEnterReturnHeld);
    // A swallowed message is left out of the recording as well; the return value still reports the
    // rest of the queue.
    if (altEnter == AltEnterPart::Swallowed)
        return !messageQueue.empty();
    // The Press itself is not recorded either, so a demo holds no trace of a window mode switch.
    if (altEnter == AltEnterPart::None)
        RecordDemoMessage(m);
    // While a demo plays, recorded input drives the widgets instead.
    if (!playingDemo) switch (kind) {
    case MessageKind::Move:
        // The place is remembered only for an ordinary framed window. A minimized, maximized or
        // full-screen placement would overwrite the position that FramedWindowPosition uses and
        // StoreSettings keeps.
        if (m.window == hwnd && windowed && windowSystem != nullptr) {
            const Platform::WindowPlacement p = windowSystem->Placement();
            if (!p.minimized && !p.maximized && !p.fullScreen) {
                preferredX = p.x;
                preferredY = p.y;
            }
        }
        break;
    case MessageKind::Size: {
        const bool isMinimized = m.wparam == Platform::SizeMinimized;
        // ApplyMinimized returns true only for a real change; the focus is then worked out again
        // because it depends on the minimized flag as well as on active.
        if (m.window == hwnd && ApplyMinimized(isMinimized))
            UpdateFocusState();
        // Maximising means full screen.
        if (m.wparam == Platform::SizeMaximized)
            SwitchScreenMode(false);
        break;
    }
    case MessageKind::SysColorChange:
    case MessageKind::DisplayChange:
        widgetManager->SysColorChangedAll();
        widgetManager->MarkAllDirty();
        break;
    case MessageKind::ActivateApp:
        if (m.window == hwnd && !crashed && !shutdown) {
            UpdateFocusState();
            if (active && !physWindowed)
                widgetManager->MarkAllDirty();
            // Losing activation while a URL is being opened is taken as the sign that it opened.
            // HandleTimerMessage settles the cases in which this does not happen.
            if (urlPending && !active)
                URLOpenSucceeded(pendingUrl);
        }
        break;
    case MessageKind::KeyDown:
    case MessageKind::SysKeyDown: {
        // Input is stamped with the time of the last handled timer message, not with a fresh clock
        // reading; CheckScreenSaverIdle measures idle time from it.
        lastInputTick = lastTimerTick;
        const int key = int(m.wparam & 0xFF);
        if (altEnter == AltEnterPart::Press) {
            if (!windowedImpossible && !fullScreenFailed) {
                // The switch may build a new window, so afterwards all keys are marked as up;
                // otherwise a key held across the switch, such as Alt, could go on counting as
                // down.
                SwitchScreenMode(!windowed);
                ResetKeyStates();
            }
            break;
        }
        // The test uses the replayed key states, which match this message's place in the queue;
        // ctrlDown and altDown may already reflect later keys. The key is not used up by the
        // toggle and goes on to the lines below.
        if (key == 'D' && widgetManager->mKeyDown[VK_CONTROL_KEY] && widgetManager->mKeyDown[VK_MENU_KEY]) {
            // The toggle plays no system sound file (there is none here).
            debugKeysEnabled = !debugKeysEnabled;
        }
        // A key handled as a debug key does not reach the widgets.
        if (debugKeysEnabled && DebugKeyDown(key))
            break;
        widgetManager->KeyDown(key, (uint64_t(m.lparam) & Platform::KeyWasDown) != 0,
                               (uint64_t(m.lparam) & Platform::KeyFromPad) != 0);
        break;
    }
    case MessageKind::KeyUp:
    case MessageKind::SysKeyUp:
        lastInputTick = lastTimerTick;
        widgetManager->KeyUp(int(m.wparam & 0xFF));
        break;
    case MessageKind::Char:
        lastInputTick = lastTimerTick;
        widgetManager->KeyChar(char(m.wparam & 0xFF));
        break;
    case MessageKind::Timer:
        if (!crashed && inMainLoop)
            HandleTimerMessage();
        break;
    case MessageKind::MouseWheel:
        // The high word of wparam is the signed wheel distance, 120 for one notch: 240 is passed
        // on as 2 and -120 as -1.
        widgetManager->MouseWheel(int(int8_t(Platform::HighWordSigned(int64_t(m.wparam)) / 120)));
        break;
    default:
        if (kind >= MessageKind::MouseMove && kind <= MessageKind::MButtonDblClk && !crashed)
            ReplayMouse(m);
        break;
    }

    // This stands outside the demo test above, so the window can be closed while a demo plays.
    // windowClosed is set before Shutdown runs.
    if (kind == MessageKind::Close && (m.window == hwnd || m.window == invisibleWindow)) {
        windowClosed = true;
        Shutdown();
    }
    return !messageQueue.empty();
}

// Turns a queued pointer message into widget calls. Each message, a button press included, first
// moves the widgets' pointer to its own place, so the press is handled where it happened.
void OrvoAppBase::ReplayMouse(const QueuedMessage& m)
{
    int x = Platform::LowWordSigned(m.lparam);
    int y = Platform::HighWordSigned(m.lparam);
    // The position is changed in place, from the window's coordinates to the logical screen's; the
    // calls below rely on that.
    widgetManager->RemapMouse(x, y);
    lastInputTick = lastTimerTick;
    widgetManager->MouseMove(x, y);
    // The first pointer message after an absence marks the pointer as inside without waiting for
    // the next timer message. Leaving is noticed by HandleTimerMessage.
    if (!mouseInWindow) {
        mouseInWindow = true;
        RecordDemoMouseInWindow(true);
        EnforceCursor();
    }
    const auto kind = MessageKind(m.message);
    // The buttons are read before MouseUp is called, and each release masks out its own bit: 1
    // left, 2 right, 4 middle. With left and right down, held is 3; releasing left leaves 3 & ~1 =
    // 2 and keeps the capture, and releasing right then leaves 2 & ~2 = 0 and ends it.
    const int held = widgetManager->mDownButtons;
    // The last argument tells the widgets the button and the clicks: 1 and 2 are a single and a
    // double left click, -1 and -2 the same for the right button, and 3 is the middle one.
    switch (kind) {
    case MessageKind::LButtonDown:
        windowSystem->SetCapture(true);
        widgetManager->MouseDown(x, y, 1);
        break;
    case MessageKind::LButtonDblClk:
        windowSystem->SetCapture(true);
        widgetManager->MouseDown(x, y, 2);
        break;
    case MessageKind::RButtonDown:
        windowSystem->SetCapture(true);
        widgetManager->MouseDown(x, y, -1);
        break;
    case MessageKind::RButtonDblClk:
        windowSystem->SetCapture(true);
        widgetManager->MouseDown(x, y, -2);
        break;
    case MessageKind::MButtonDown:
        windowSystem->SetCapture(true);
        widgetManager->MouseDown(x, y, 3);
        break;
    case MessageKind::LButtonUp:
        if ((held & ~1) == 0)
            windowSystem->SetCapture(false);
        widgetManager->MouseUp(x, y, 1);
        break;
    case MessageKind::RButtonUp:
        if ((held & ~2) == 0)
            windowSystem->SetCapture(false);
        widgetManager->MouseUp(x, y, -1);
        break;
    case MessageKind::MButtonUp:
        if ((held & ~4) == 0)
            windowSystem->SetCapture(false);
        widgetManager->MouseUp(x, y, 3);
        break;
    default:
        break;
    }
}

// Runs for each replayed timer message and keeps the time that input is stamped with. It also
// decides how a pending URL turned out and notices the pointer entering or leaving.
void OrvoAppBase::HandleTimerMessage()
{
    const uint32_t now = Platform::TickCount();
    // A gap of more than 500 ms means that the program was held up, so the run of steady timers
    // starts over. The unsigned difference stays right when the tick count wraps: 0x10 -
    // 0xFFFFFFF0 is 0x20, or 32 ms.
    if (now - lastTimerTick > 500)
        timerRunStart = now;
    lastTimerTick = now;

    // The outcome is judged only after five seconds of steady timers, so a stall is not mistaken
    // for an answer. Past 8000 ms without activation the URL counts as opened; past 12000 ms and
    // still active it counts as failed. At 9000 ms and active, the wait goes on.
    if (urlPending && now - timerRunStart > 5000) {
        const uint32_t elapsed = now - urlOpenTick;
        if (elapsed > 8000 && !active)
            URLOpenSucceeded(pendingUrl);
        else if (elapsed > 12000 && active)
            URLOpenFailed(pendingUrl);
    }

    // Pointer tracking: leaving the window sends the widgets a mouse exit.
    int x = 0, y = 0;
    bool inside = windowSystem->PointerPosition(x, y);
    // A pointer the window reports as inside must also lie within the display's size; width and
    // height themselves are already outside.
    if (inside && ddInterface != nullptr)
        inside = x >= 0 && y >= 0 && x < ddInterface->displayWidth && y < ddInterface->displayHeight;
    // Work is done only on a change. The widgets are told of a leave here, but an entry just sets
    // the flag and the cursor, since their next pointer position comes with a replayed mouse
    // message.
    if (inside != mouseInWindow) {
        RecordDemoMouseInWindow(inside);
        if (!inside) {
            widgetManager->RemapMouse(x, y);
            widgetManager->MouseExit(x, y);
        }
        mouseInWindow = inside;
        EnforceCursor();
    }
}

// Watches the messages of a screen saver run and starts its end on user input. True means that the
// message is consumed; false lets WindowProc go on with it, even when that message has just ended
// the run.
bool OrvoAppBase::ScreenSaverFilter(const Platform::Message& m)
{
    // Once the end has begun everything passes, including the Close message posted below, which
    // would otherwise be examined again.
    if (screenSaverClosing)
        return false;
    const MessageKind kind = m.kind;
    if (!screenSaverStarted) {
        // Moves are counted from where the pointer was when the screen
        // saver started.
        screenSaverStarted = true;
        if (windowSystem != nullptr)
            windowSystem->PointerPosition(screenSaverPointerX, screenSaverPointerY);
    }

    // These system commands are consumed, so they cannot switch windows, close the screen saver or
    // start another one on top of it.
    if (kind == MessageKind::SysCommand &&
        (m.wparam == Platform::ScNextWindow || m.wparam == Platform::ScPrevWindow || m.wparam == Platform::ScClose ||
         m.wparam == Platform::ScScreenSave))
        return true;

    bool ends = false;
    switch (kind) {
    case MessageKind::MouseMove: {
        const int x = Platform::LowWordSigned(m.lparam);
        const int y = Platform::HighWordSigned(m.lparam);
        // A move message that repeats the last position is not counted, since the pointer did not
        // move.
        if (x != screenSaverPointerX || y != screenSaverPointerY) {
            ++screenSaverMoves;
            screenSaverPointerX = x;
            screenSaverPointerY = y;
        }
        // The first three real moves are consumed, so a small nudge does not end the run; the
        // fourth goes on to the checks below.
        if (screenSaverMoves < 4)
            return true;
        ends = true;
        break;
    }
    case MessageKind::ActivateApp:
        ends = m.wparam == 0;
        break;
    case MessageKind::Close:
    case MessageKind::KeyDown:
    case MessageKind::SysKeyDown:
    case MessageKind::LButtonDown:
    case MessageKind::RButtonDown:
    case MessageKind::MButtonDown:
        ends = true;
        break;
    default:
        break;
    }
    // Input meant for a window other than the main one does not end the run.
    if (!ends || m.window != hwnd)
        return false;
    // Turning the display off and on makes the system report activations
    // and pointer moves that are not the user's.
    const bool spurious = kind == MessageKind::ActivateApp || kind == MessageKind::Close ||
                          kind == MessageKind::MouseMove;
    // Within a second of a monitor power command these kinds are let through without ending the
    // run. Keys and buttons are not among them and end it at once. The move count is not reset, so
    // the next move after that second is enough.
    if (spurious && monitorPowerSeen && Platform::TickCount() - monitorPowerTick < 1000)
        return false;
    // There is no screen-saver password on this system: input ends the run.
    screenSaverClosing = true;
    // Close is posted, not handled on the spot, so that it takes the normal way through WindowProc
    // and the message queue.
    windowSystem->PostMessage(Platform::Message{hwnd, MessageKind::Close, 0, 0});
    return false;
}

// Keeps screenSaverIdle in step with the system's screen saver: set when input has been absent for
// nearly the system's timeout, and cleared when input is back and the system's screen saver is not
// running.
void OrvoAppBase::CheckScreenSaverIdle(uint32_t now)
{
    if (windowSystem == nullptr)
        return;
    // The system's settings are read at the first call and then again after more than ten seconds,
    // so a change made during the run is picked up.
    if (!screenSaverRead || now - screenSaverReadTick > 10000) {
        const Platform::ScreenSaverInfo info = windowSystem->SystemScreenSaver();
        screenSaverRead = true;
        screenSaverReadTick = now;
        systemScreenSaverOn = info.enabled;
        // The limit lies two seconds before the system's own timeout but is at least one second: a
        // timeout of 60 gives 58000 ms, and one of 2 gives 1000 ms. The subtraction is done in 64
        // bits.
        screenSaverLimitMs = uint32_t(std::max(int64_t(info.timeoutSeconds) - 2, int64_t(1)) * 1000);
        if (!systemScreenSaverOn)
            screenSaverIdle = false;
    }
    if (!systemScreenSaverOn)
        return;
    const uint32_t idle = now - lastInputTick;
    if (screenSaverIdle) {
        // Whether the screen saver is running is asked afresh here, not taken from the values read
        // up to ten seconds ago. Everything is redrawn on the way back.
        if (!windowSystem->SystemScreenSaver().running && idle < screenSaverLimitMs) {
            screenSaverIdle = false;
            widgetManager->MarkAllDirty();
        }
    } else if (idle > screenSaverLimitMs) {
        screenSaverIdle = true;
    }
}

// Returns whether the state changed. Repeated reports are turned away first, so each Mute here is
// matched by one Unmute as long as muteOnFocusLoss keeps its value. An active window that is
// minimized is muted here and again by UpdateFocusState, and each undoes its own part.
bool OrvoAppBase::ApplyMinimized(bool isMinimized)
{
    if (shutdown || isMinimized == minimized)
        return false;
    minimized = isMinimized;
    if (minimized) {
        if (muteOnFocusLoss)
            Mute(true);
    } else {
        if (muteOnFocusLoss)
            Unmute(true);
        widgetManager->MarkAllDirty();
    }
    return true;
}

// Focus means active and not minimized. The comparison with hasFocus lets callers run this after
// any change to either flag: the callbacks and the muting happen once per real change.
void OrvoAppBase::UpdateFocusState()
{
    const bool focused = active && !minimized;
    if (focused == hasFocus)
        return;
    hasFocus = focused;
    if (focused) {
        if (muteOnFocusLoss)
            Unmute(true);
        widgetManager->AppGotFocus();
        GotFocus();
    } else {
        if (muteOnFocusLoss)
            Mute(true);
        widgetManager->AppLostFocus();
        LostFocus();
        if (windowSystem != nullptr)
            windowSystem->SetCapture(false);
        // A button released over another window may not be reported here, so held buttons are let
        // go together with the capture when the focus is lost.
        widgetManager->ReleaseMouseButtons();
    }
}

// Clears both sets of key states: the widget manager's, which follows the replayed input, and the
// live Ctrl and Alt flags of WindowProc.
void OrvoAppBase::ResetKeyStates()
{
    if (widgetManager != nullptr)
        std::fill(std::begin(widgetManager->mKeyDown), std::end(widgetManager->mKeyDown), false);
    ctrlDown = false;
    altDown = false;
}

void OrvoAppBase::HandleNotifyMessage(uint64_t wparam, int64_t)
{
    // Just the notification with wparam 0 is acted on: it brings the window to the front,
    // restoring it first if it is minimized.
    if (wparam != 0 || windowSystem == nullptr)
        return;
    if (windowSystem->Placement().minimized)
        windowSystem->Show(Platform::ShowCommand::Restore);
    windowSystem->Raise();
}

void OrvoAppBase::FramedWindowPosition(int& x, int& y) const
{
    const Platform::DesktopInfo d = windowSystem->Desktop();
    // A preferredX of -1 asks for the default place, whatever preferredY holds. With a work area
    // of 1920 by 1040 at 0,0 and a window of 800 by 600, x is 560 and y is trunc(0.382 * 440) =
    // 168, a little above the middle.
    if (preferredX == -1) {
        x = d.workX + (d.workWidth - width) / 2;
        y = d.workY + int(std::trunc(0.382 * (d.workHeight - height)));
        return;
    }
    // The stored position comes from the settings file: the sums are taken
    // wide, so that no value there can overflow them.
    int64_t left = std::max<int64_t>(preferredX, int64_t(d.workX) + 4);
    int64_t top = std::max<int64_t>(preferredY, int64_t(d.workY) + 4);
    // The window is kept four pixels inside the work area. In a work area 1920 wide, a stored 1500
    // with a width of 800 ends at 2300, so left becomes 1920 - 4 - 800 = 1116. These limits come
    // after the left and top ones and win where both apply.
    if (left + width >= int64_t(d.workX) + d.workWidth - 4)
        left = int64_t(d.workX) + d.workWidth - 4 - width;
    if (top + height >= int64_t(d.workY) + d.workHeight - 4)
        top = int64_t(d.workY) + d.workHeight - 4 - height;
    x = int(left);
    y = int(top);
}

// Reports a display that could not be set up and ends the program. ddInterface must exist, as its
// error text is part of the message. Setting shutdown lets SwitchScreenMode stop after MakeWindow
// returns.
void OrvoAppBase::FatalDisplayError(int result)
{
    const std::string text = GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                             DDInterface::ResultToString(result) + " " + ddInterface->errorText;
    Popup(text);
    DoExit(1);
    shutdown = true;
}

// Builds the main window for the current mode, sets up the display on it and gives the widgets
// their screen image. When the display fails it tries another mode through SwitchScreenMode or
// SetD3D, which may call back into this method, so windowed and the 3D setting can differ
// afterwards from what they were at the call.
void OrvoAppBase::MakeWindow()
{
    // A window is being replaced: its timer is stopped and the widgets let go of the old screen
    // image, which is set again once the new display works.
    if (windowSystem->MainWindow() != 0) {
        windowSystem->KillTimer(kFrameTimerId);
        widgetManager->mImage = nullptr;
    }

    Platform::WindowDesc desc;
    desc.title = title;
    desc.clientWidth = width;
    desc.clientHeight = height;
    // A demo plays in a framed window whatever the stored mode says; physWindowed records what was
    // really made, while windowed keeps the wish.
    desc.fullScreen = !(playingDemo || windowed);
    if (!desc.fullScreen)
        FramedWindowPosition(desc.x, desc.y);
    hwnd = windowSystem->CreateMainWindow(desc);
    physWindowed = !desc.fullScreen;

    if (ddInterface == nullptr) {
        ddInterface = new DDInterface(this);
        bool is3D = false;
        // The stored choice is read when the interface is first created and takes the place of
        // automatic 3D detection. Without a stored value both settings stay as they are.
        if (RegistryReadBoolean("Is3D", &is3D)) {
            if (autoEnable3D)
                autoEnable3D = false;
            d3dAutoEnabled = d3dAutoEnabled || is3D;
            ddInterface->is3D = is3D;
        }
    }

    const int result = InitDisplay();
    // After a fresh 3D test the stored Is3D no longer applies and is erased, so a later start does
    // not read the old answer.
    if (freshTestRan) {
        RegistryEraseValue("Is3D");
        freshTestRan = false;
    }

    // The desktop's colour depth does not allow a window, so full screen is tried. If full screen
    // has already failed there is no mode left, and the user is told to change the depth.
    if (windowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
        if (fullScreenFailed) {
            Popup(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            DoExit(1);
            shutdown = true;
            return;
        }
        windowedImpossible = true;
        SwitchScreenMode(false);
        return;
    }
    if (!windowed &&
        (result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
        // The flag makes a later colour depth failure in a window final, and it also keeps
        // Alt+Enter from trying full screen again.
        fullScreenFailed = true;
        SwitchScreenMode(true);
        return;
    } else if (result == DDInterface::RESULT_3D_FAIL) {
        SetD3D(false, true);
        return;
    } else if (result != 0) {
        // Other failures are tried once more without 3D; a failure that happens without it is
        // final.
        if (ddInterface->is3D) {
            SetD3D(false, true);
            return;
        }
        FatalDisplayError(result);
        return;
    }

    const Platform::WindowPlacement placement = windowSystem->Placement();
    const bool wasActive = active;
    active = placement.active || !placement.exists;
    sizeMinimized = false;
    // The new window is not minimized, so the mute that ApplyMinimized added is taken back before
    // the flag is cleared.
    if (minimized) {
        if (muteOnFocusLoss)
            Unmute(true);
        minimized = false;
        UpdateFocusState();
    }
    if (active != wasActive)
        UpdateFocusState();
    // This comes after InitDisplay has succeeded, which dropped the images' native data
    // beforehand; they are set up again for the new display before the widgets draw.
    ReInitImages();
    widgetManager->mImage = ddInterface->GetScreenImage();
    widgetManager->MarkAllDirty();
    windowSystem->SetTimer(kFrameTimerId, uint32_t(frameTime));
}

// Sets up the display on the current window and returns 0 or the interface's error code. After a
// success the caller must run ReInitImages and fetch the screen image again, as MakeWindow and
// SetD3D do.
int OrvoAppBase::InitDisplay()
{
    PreDisplayInitHook();
    // The images give up their native data while the old display still stands, before Init changes
    // it.
    DeleteNativeImageData();
    const int result = ddInterface->Init(hwnd, physWindowed);
    RecordDisplayMode();
    if (result != 0)
        return result;
    // The draw surface in the logical screen: centred on it, wider than it
    // when the picture is widened to the screen's aspect.
    screenBounds = Rect((width - ddInterface->width) / 2, (height - ddInterface->height) / 2, ddInterface->width,
                        ddInterface->height);
    // The widget manager maps the pointer from where the picture lies on the
    // display (the presentation rectangle) into the logical screen, draws
    // the logical screen at its place in the draw surface, and keeps the
    // logical screen's size.
    widgetManager->SetScreenRects(screenBounds, ddInterface->presentationRect);
    // This must follow SetScreenRects, because RemapMouse needs the new rectangles to place the
    // pointer.
    TakeWindowPointer();
    pointerRetakes = kPointerRetakes;
    PostDisplayInitHook();
    return 0;
}

void OrvoAppBase::TakeWindowPointer()
{
    // A new display mode moves the picture under a pointer that stays where
    // it is: the drawn cursor and the widgets' last pointer place take it
    // from the window now, not at the mouse's next move. The widgets hear
    // no move (nothing moved).
    int x = 0, y = 0;
    if (windowSystem == nullptr || !windowSystem->PointerPosition(x, y))
        return;
    // The window's coordinates are stored before RemapMouse changes x and y in place: the drawn
    // cursor uses the former, the widgets the latter.
    pointerX = x;
    pointerY = y;
    cursorMoved = true;
    widgetManager->RemapMouse(x, y);
    widgetManager->mLastMouseX = x;
    widgetManager->mLastMouseY = y;
}

void OrvoAppBase::Fresh3DTestHook() { freshTestRan = true; }

// Changes the window mode and the 3D setting together. When the mode stays the same and force is
// not set, the window is kept and at most the display is set up again.
void OrvoAppBase::SwitchScreenMode(bool wantWindowed, bool is3D, bool force)
{
    if (windowedImpossible)
        wantWindowed = false;
    if (wantWindowed == windowed && !force) {
        SetD3D(is3D, true);
        return;
    }
    // The display is not set up here, as MakeWindow does it on the new window. Both settings must
    // be in place before that call because it reads them.
    SetD3D(is3D, false);
    windowed = wantWindowed;
    MakeWindow();
    if (shutdown)
        return;
    // While a URL is being opened the window is shown without being activated, so it does not push
    // itself in front of what was opened.
    if (urlPending) {
        windowSystem->Show(Platform::ShowCommand::ShowNoActivate);
    } else {
        windowSystem->Show(Platform::ShowCommand::ShowNormal);
        windowSystem->Raise();
    }
    if (soundManager != nullptr)
        soundManager->AttachWindow(nullptr, windowed);
}

// Changes the mode and keeps the present 3D setting; before the display interface exists that
// setting counts as off.
void OrvoAppBase::SwitchScreenMode(bool wantWindowed)
{
    SwitchScreenMode(wantWindowed, ddInterface != nullptr && ddInterface->is3D, false);
}

// Keeps the mode and the 3D setting but forces the window and the display to be built anew.
void OrvoAppBase::SwitchScreenMode()
{
    SwitchScreenMode(windowed, ddInterface != nullptr && ddInterface->is3D, true);
}

// Turns 3D on or off; nothing happens when it is already so or the interface does not exist yet.
// With reinit false only the setting changes, and the caller has to set up the display.
void OrvoAppBase::SetD3D(bool is3D, bool reinit)
{
    if (ddInterface == nullptr || ddInterface->is3D == is3D)
        return;
    d3dSettingChanged = true;
    ddInterface->is3D = is3D;
    if (!reinit)
        return;
    const int result = InitDisplay();
    if (result != 0) {
        // If 3D cannot be set up, the call repeats itself with 3D off. A failure there finds is3D
        // false and is fatal, so the fallback happens at most once.
        if (is3D) {
            SetD3D(false, true);
            return;
        }
        FatalDisplayError(result);
        return;
    }
    ReInitImages();
    widgetManager->mImage = ddInterface->GetScreenImage();
    widgetManager->MarkAllDirty();
}

void OrvoAppBase::SetVideoMemoryDraw(bool on)
{
    if (on == videoMemoryDraw)
        return;
    // The wish is kept even before the display interface exists. Afterwards the widgets are given
    // the screen image again, since it may be another one after the change.
    videoMemoryDraw = on;
    if (ddInterface == nullptr)
        return;
    ddInterface->SetVideoMemoryDraw(on);
    widgetManager->mImage = ddInterface->GetScreenImage();
    widgetManager->MarkAllDirty();
}

// Sets up the registered images again after a display change, the counterpart of
// DeleteNativeImageData, which InitDisplay calls before it.
void OrvoAppBase::ReInitImages()
{
    ownedRegistry->ForEachImage([](MemoryImage* image) { image->ReInit(); });
}

void OrvoAppBase::DeleteNativeImageData()
{
    ownedRegistry->ForEachImage([](MemoryImage* image) { image->DeleteNativeData(); });
}

void OrvoAppBase::DeleteExtraImageData()
{
    ownedRegistry->ForEachImage([](MemoryImage* image) { image->DeleteExtraBuffers(); });
}

}  // namespace Orvo
