/*
 * Plays a window system in memory, with no display behind it, so that a program can be driven and
 * observed by tests. The Inject methods stand for the user and the desktop: they update the kept
 * state (placement, pointer, buttons, keys) and post the matching message through Emit, and
 * PeekMessage takes messages from the same queue. Emit drops everything while no window exists, so
 * CreateMainWindow must come before any injection that is to be seen. Frames take the other way:
 * Present keeps a copy under mFrameMutex, and CaptureFrame converts it on request.
 */
#include "platform/headless/headless_window.hpp"

#include <algorithm>

#include "platform/system/clock.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/png_file.hpp"

namespace Platform {

namespace {
constexpr uint8_t kVkPause = 0x13;
}  // namespace

// Key messages from mKeys enter the queue through Emit, like the injected ones. mPads works on the
// same mKeys, so a pad's keys and injected keys share one held state.
HeadlessWindowSystem::HeadlessWindowSystem()
    : mKeys([this](MessageKind kind, uint64_t wparam, int64_t lparam) { Emit(kind, wparam, lparam); }),
      mPads(mKeys, [this] {
          // The pad in use went: the Pause key, as the SDL window system.
          mKeys.KeyDown(kVkPause, false, false);
          mKeys.KeyUp(kVkPause, false);
      })
{
    mDesktop.width = 1920;
    mDesktop.height = 1080;
    mDesktop.workX = 0;
    mDesktop.workY = 0;
    mDesktop.workWidth = 1920;
    // The work area is 40 rows shorter than the desktop, and windowed placement is centred in it,
    // not in the full 1080 rows.
    mDesktop.workHeight = 1040;
    mDesktop.bitCount = 32;
    mDesktop.refreshHz = 60;
}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

WindowHandle HeadlessWindowSystem::CreateMainWindow(const WindowDesc& desc)
{
    // The old window goes before the new description is checked, so a refused size leaves no
    // window at all.
    DestroyMainWindow();
    if (desc.clientWidth <= 0 || desc.clientHeight <= 0)
        return 0;
    // 0 means no window. The counter moves on with each window, so a handle kept from a destroyed
    // one does not match its successor.
    mWindow = mNextHandle++;
    mTitle = desc.title;
    mPlacement = WindowPlacement{};
    mPlacement.exists = true;
    mPlacement.fullScreen = desc.fullScreen;
    mPlacement.clientWidth = desc.clientWidth;
    mPlacement.clientHeight = desc.clientHeight;
    if (desc.fullScreen) {
        mPlacement.x = 0;
        mPlacement.y = 0;
    } else {
        // An 800 by 600 window centred on both axes lands at x = (1920 - 800) / 2 = 560 and y =
        // (1040 - 600) / 2 = 220.
        mPlacement.x = desc.x == kCentredPosition ? mDesktop.workX + (mDesktop.workWidth - desc.clientWidth) / 2 : desc.x;
        mPlacement.y = desc.y == kCentredPosition ? mDesktop.workY + (mDesktop.workHeight - desc.clientHeight) / 2 : desc.y;
    }
    return mWindow;
}

void HeadlessWindowSystem::DestroyMainWindow()
{
    if (mWindow == 0)
        return;
    mQueue.KillAllTimers();
    // Cleared before mKeys.Reset below, so that anything the reset sends through Emit is dropped
    // instead of reaching a window that is gone.
    mWindow = 0;
    mPlacement = WindowPlacement{};
    mLink.reset();
    mCaptured = false;
    mKeys.Reset();
}

void HeadlessWindowSystem::Show(ShowCommand command)
{
    if (mWindow == 0)
        return;
    switch (command) {
    case ShowCommand::Hide:
        mPlacement.visible = false;
        break;
    case ShowCommand::Show:
        mPlacement.visible = true;
        break;
    case ShowCommand::ShowNormal:
    case ShowCommand::Restore:
        mPlacement.visible = true;
        if (mPlacement.minimized)
            InjectMinimize(false);
        // ShowNormal also activates the window; Restore brings it back but leaves the activation
        // as it was. The tests of the present state avoid posting a second Size or ActivateApp
        // message for nothing.
        if (command == ShowCommand::ShowNormal && !mPlacement.active)
            InjectActivate(true);
        break;
    case ShowCommand::ShowNoActivate:
        mPlacement.visible = true;
        if (mPlacement.minimized)
            InjectMinimize(false);
        break;
    case ShowCommand::Minimize:
        if (!mPlacement.minimized)
            InjectMinimize(true);
        break;
    }
}

void HeadlessWindowSystem::Raise()
{
    if (mWindow == 0)
        return;
    mPlacement.visible = true;
    if (!mPlacement.active)
        InjectActivate(true);
}

void HeadlessWindowSystem::MoveWindow(int x, int y)
{
    // A full-screen window stays at the desktop's origin, where CreateMainWindow put it.
    if (mWindow == 0 || mPlacement.fullScreen)
        return;
    mPlacement.x = x;
    mPlacement.y = y;
    Emit(MessageKind::Move, 0, MakeLParam(x, y));
}

bool HeadlessWindowSystem::PeekMessage(Message& out)
{
    // Uses the same clock as SetTimer, so that the queue compares like with like when it looks for
    // due timers.
    return mQueue.Pop(out, TickCount(), mWindow);
}

void HeadlessWindowSystem::DefaultHandling(const Message& m)
{
    WindowSystem::DefaultHandling(m);
    // Records the system commands that the program let through to the default handling; one it
    // handled itself does not appear here.
    if (m.kind == MessageKind::SysCommand)
        mAllowedSysCommands.push_back(uint32_t(m.wparam));
}

void HeadlessWindowSystem::SetTimer(uint32_t id, uint32_t periodMs)
{
    if (mWindow != 0)
        mQueue.SetTimer(id, periodMs, TickCount());
}

void HeadlessWindowSystem::Emit(MessageKind kind, uint64_t wparam, int64_t lparam)
{
    // The one gate to the queue for messages of this class. Without a window the message is lost,
    // though a caller such as InjectMouseMove has still changed the pointer state.
    if (mWindow != 0)
        mQueue.Post(Message{mWindow, kind, wparam, lparam});
}

uint32_t HeadlessWindowSystem::ModifierKeys() const
{
    // mButtons already holds MouseKey bits, set and cleared by InjectMouseButton, so the key bits
    // can simply be added.
    uint32_t keys = mButtons;
    if (mKeys.ShiftHeld()) keys |= MouseKeyShift;
    if (mKeys.CtrlHeld()) keys |= MouseKeyControl;
    return keys;
}

bool HeadlessWindowSystem::PointerPosition(int& x, int& y)
{
    // The position is written even when the result is false, which means that no window exists or
    // the pointer is outside it.
    x = mPointerX;
    y = mPointerY;
    return mWindow != 0 && mPointerInside;
}

void HeadlessWindowSystem::SetCursor(CursorShape shape)
{
    mCursorShape = shape;
    mCustomCursor = 0;
}

CursorHandle HeadlessWindowSystem::CreateCursor(const std::vector<uint32_t>& argb, int width, int height, int hotX,
                                                int hotY)
{
    // The pixels must fill the size exactly and the hot spot must lie on the image: 32 by 32 needs
    // 1024 values and a hot spot from 0 to 31 on each axis. Just the handle is kept, as nothing is
    // drawn.
    if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height) || hotX < 0 || hotY < 0 ||
        hotX >= width || hotY >= height)
        return 0;
    mCursors.push_back(mNextCursor);
    return mNextCursor++;
}

void HeadlessWindowSystem::SetCursor(CursorHandle cursor)
{
    // An unknown or destroyed handle leaves the present cursor in place.
    if (std::find(mCursors.begin(), mCursors.end(), cursor) != mCursors.end())
        mCustomCursor = cursor;
}

void HeadlessWindowSystem::DestroyCursor(CursorHandle cursor)
{
    std::erase(mCursors, cursor);
    // Destroying the cursor in use falls back to the arrow, not to the shape that was set before
    // it.
    if (mCustomCursor == cursor) {
        mCustomCursor = 0;
        mCursorShape = CursorShape::Arrow;
    }
}

int HeadlessWindowSystem::ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags)
{
    MessageBoxRecord record{std::string(text), std::string(caption), flags, 0};
    // Scripted answers come first and each serves one box; then the policy decides, and it sees
    // the record with answer 0; without either, the default button for the flags is taken. No
    // branch waits for a user.
    if (!mScriptedAnswers.empty()) {
        record.answer = mScriptedAnswers.front();
        mScriptedAnswers.erase(mScriptedAnswers.begin());
    } else if (mPolicy) {
        record.answer = mPolicy(record);
    } else {
        record.answer = MsgBox::DefaultAnswer(flags);
    }
    DebugOutput("message box \"" + record.caption + "\": " + record.text + " -> " + std::to_string(record.answer) +
                "\n");
    mBoxLog.push_back(record);
    return record.answer;
}

bool HeadlessWindowSystem::SetClipboardText(std::string_view text)
{
    mClipboard = text;
    return true;
}

bool HeadlessWindowSystem::OpenUrl(std::string_view url)
{
    // Recorded, never launched: a test must not start a browser.
    if (!IsOpenableUrl(url))
        return false;
    mOpenedUrls.emplace_back(url);
    return true;
}

SurfaceResult HeadlessWindowSystem::SetDisplayMode(int width, int height, uint32_t bitCount)
{
    return mMode.Set(width, height, bitCount);
}

void HeadlessWindowSystem::RestoreDisplayMode() { mMode.Restore(); }

PixelFormat HeadlessWindowSystem::DisplayFormat() { return mMode.PrimaryFormat(mPlacement.fullScreen, mDesktop.bitCount); }

SurfaceResult HeadlessWindowSystem::CreatePrimary(bool withBackBuffer, std::unique_ptr<PrimarySurface>& out)
{
    // Releases a primary surface still held by the caller before a new one is made, and leaves out
    // empty when there is no window.
    out.reset();
    if (mWindow == 0)
        return SurfaceCode::InvalidObject;
    return mMode.CreatePrimary(mPlacement.fullScreen, mPlacement.clientWidth, mPlacement.clientHeight,
                               mDesktop.bitCount, withBackBuffer, this, mLink, out);
}

void HeadlessWindowSystem::Present(const Surface& frame)
{
    // Kept as it is (no allocation per present; a deferred stretch stays
    // deferred), only its changed parts copied, and converted when someone
    // looks at it.
    std::lock_guard<std::mutex> lock(mFrameMutex);
    mLastSent.Clear();
    // Must come before UpdateFrom, which overwrites the old copy this compares with. A frame of a
    // new shape counts as changed throughout: 640 by 480 after 800 by 600 records the rectangle 0,
    // 0, 640, 480.
    if (mFrame.SameShape(frame))
        mLastSent = frame.Changed();
    else
        mLastSent.Add(SurfaceRect{0, 0, frame.Width(), frame.Height()});
    mFrame.UpdateFrom(frame);
    ++mPresentCount;
}

ChangedRegion HeadlessWindowSystem::LastSent() const
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    return mLastSent;
}

bool HeadlessWindowSystem::CaptureFrame(std::vector<uint32_t>& argb, int& width, int& height)
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    // Before the first Present there is no frame, and the caller's outputs are left untouched.
    if (mPresentCount == 0)
        return false;
    mFrame.ToArgb(argb);
    width = mFrame.width;
    height = mFrame.height;
    return true;
}

int HeadlessWindowSystem::PresentCount() const
{
    std::lock_guard<std::mutex> lock(mFrameMutex);
    return mPresentCount;
}

bool HeadlessWindowSystem::SaveFramePng(std::string_view path)
{
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    // CaptureFrame has released the mutex when it returns, so writing the file does not hold up a
    // Present on another thread.
    if (!CaptureFrame(argb, w, h))
        return false;
    return SavePng(path, argb, w, h);
}

void HeadlessWindowSystem::InjectKeyDown(uint8_t vk, bool extended, bool repeat)
{
    mKeys.KeyDown(vk, extended, repeat);
}

void HeadlessWindowSystem::InjectKeyUp(uint8_t vk, bool extended) { mKeys.KeyUp(vk, extended); }

void HeadlessWindowSystem::InjectText(std::string_view utf8) { mKeys.Text(utf8); }

void HeadlessWindowSystem::InjectKeyPress(uint8_t vk, std::string_view text)
{
    // Down, text, up is the order of a real key press; a key that makes no character passes an
    // empty text.
    InjectKeyDown(vk);
    if (!text.empty())
        InjectText(text);
    InjectKeyUp(vk);
}

void HeadlessWindowSystem::InjectMouseMove(int x, int y)
{
    // Read before SetPointer, which marks the pointer as inside. SetCursor is thus posted on
    // entering the window and not on the moves that follow.
    const bool entering = !mPointerInside;
    SetPointer(x, y, true);
    if (entering)
        Emit(MessageKind::SetCursor, mWindow, 0);
    Emit(MessageKind::MouseMove, ModifierKeys(), MakeLParam(x, y));
}

void HeadlessWindowSystem::InjectMouseButton(int button, bool down, int x, int y, bool doubleClick)
{
    SetPointer(x, y, true);
    MessageKind kind;
    uint32_t bit;
    switch (button) {
    case 1:
        bit = MouseKeyLeft;
        kind = down ? (doubleClick ? MessageKind::LButtonDblClk : MessageKind::LButtonDown) : MessageKind::LButtonUp;
        break;
    case 2:
        bit = MouseKeyRight;
        kind = down ? (doubleClick ? MessageKind::RButtonDblClk : MessageKind::RButtonDown) : MessageKind::RButtonUp;
        break;
    case 3:
        bit = MouseKeyMiddle;
        kind = down ? (doubleClick ? MessageKind::MButtonDblClk : MessageKind::MButtonDown) : MessageKind::MButtonUp;
        break;
    default:
        // Any other button number has moved the pointer by now but changes no button state and
        // posts nothing.
        return;
    }
    // Done before ModifierKeys is read, so a press carries its own button and a release does not:
    // with Shift held, a left press sends left and Shift, its release Shift alone.
    if (down)
        mButtons |= bit;
    else
        mButtons &= ~bit;
    Emit(kind, ModifierKeys(), MakeLParam(x, y));
}

void HeadlessWindowSystem::InjectWheel(int notches, int x, int y)
{
    SetPointer(x, y, true);
    // The turn goes into bits 16 to 31 as a signed 16-bit value: one notch down is -120, stored as
    // 0xFF88. The unsigned cast keeps the sign from spreading into higher bits. Up to 273 notches
    // either way fit (273 * 120 = 32760).
    const uint64_t wparam = (uint64_t(uint16_t(int16_t(notches * 120))) << 16) | ModifierKeys();
    // The wheel reports desktop coordinates, unlike the mouse moves and buttons: with the window
    // at 560, 220 the point 10, 20 is sent as 570, 240.
    Emit(MessageKind::MouseWheel, wparam, MakeLParam(mPlacement.x + x, mPlacement.y + y));
}

// Posts no message. Called with insideWindow false, it makes the next InjectMouseMove count as
// entering again.
void HeadlessWindowSystem::SetPointer(int x, int y, bool insideWindow)
{
    mPointerX = x;
    mPointerY = y;
    mPointerInside = insideWindow;
}

void HeadlessWindowSystem::InjectActivate(bool active)
{
    if (mWindow == 0)
        return;
    mPlacement.active = active;
    // Keys and buttons held when the window loses the focus are forgotten, since their release
    // would go to another window and they would otherwise seem held for ever.
    if (!active) {
        mKeys.Reset();
        mButtons = 0;
    }
    Emit(MessageKind::ActivateApp, active ? 1 : 0, 0);
}

void HeadlessWindowSystem::InjectClose() { Emit(MessageKind::Close, 0, 0); }

void HeadlessWindowSystem::InjectMinimize(bool minimized)
{
    if (mWindow == 0)
        return;
    mPlacement.minimized = minimized;
    // Also cleared when minimizing, so a window that was maximized comes back as a normal one. The
    // client size is kept meanwhile, and the restoring message reports it again.
    mPlacement.maximized = false;
    if (minimized)
        Emit(MessageKind::Size, SizeMinimized, 0);
    else
        Emit(MessageKind::Size, SizeRestored, MakeLParam(mPlacement.clientWidth, mPlacement.clientHeight));
}

void HeadlessWindowSystem::InjectMaximize()
{
    if (mWindow == 0)
        return;
    mPlacement.minimized = false;
    mPlacement.maximized = true;
    Emit(MessageKind::Size, SizeMaximized, MakeLParam(mPlacement.clientWidth, mPlacement.clientHeight));
}

void HeadlessWindowSystem::InjectDisplayChange()
{
    // Reports mDesktop as it stands, so a test that wants another size or depth must change it
    // beforehand.
    Emit(MessageKind::DisplayChange, mDesktop.bitCount, MakeLParam(mDesktop.width, mDesktop.height));
}

void HeadlessWindowSystem::InjectTitleBarClick()
{
    // Hit area 2 is the caption; the position is the pointer's on the desktop.
    Emit(MessageKind::NCLButtonDown, 2, MakeLParam(mPlacement.x + mPointerX, mPlacement.y + mPointerY));
}

void HeadlessWindowSystem::InjectSysCommand(uint32_t command, int64_t lparam)
{
    Emit(MessageKind::SysCommand, command, lparam);
}

}  // namespace Platform
