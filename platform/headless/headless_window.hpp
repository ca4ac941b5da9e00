// The headless window system: a complete window system without a display,
// for tests and runs without one. Input is injected through the Inject
// calls and goes through the same key translation as real input; timers run
// on the platform clock (use the virtual clock for deterministic runs);
// presented frames are kept in memory and can be saved as PNG; message
// boxes are answered by a script or a policy and logged, never blocking.
#pragma once

#include <functional>
#include <mutex>

#include "platform/window/game_pad.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/message_queue.hpp"
#include "platform/window/window.hpp"

namespace Platform {

struct MessageBoxRecord {
    std::string text;
    std::string caption;
    uint32_t flags = 0;
    int answer = 0;
};

class HeadlessWindowSystem : public WindowSystem, private Presenter {
public:
    HeadlessWindowSystem();
    ~HeadlessWindowSystem() override;

    const char* BackendName() const override { return "headless"; }
    bool ShownToUser() const override { return false; }
    WindowAbilities Abilities() const override { return WindowAbilities{false, "kept in memory"}; }

    DesktopInfo Desktop() override { return mDesktop; }
    WindowHandle CreateMainWindow(const WindowDesc& desc) override;
    void DestroyMainWindow() override;
    WindowHandle MainWindow() const override { return mWindow; }
    void SetTitle(std::string_view title) override { mTitle = title; }
    void Show(ShowCommand command) override;
    void Raise() override;
    void MoveWindow(int x, int y) override;
    WindowPlacement Placement() override { return mPlacement; }

    bool PeekMessage(Message& out) override;
    void PostMessage(const Message& m) override { mQueue.Post(m); }
    // Also records the system commands the program allowed.
    void DefaultHandling(const Message& m) override;
    void SetTimer(uint32_t id, uint32_t periodMs) override;
    void KillTimer(uint32_t id) override { mQueue.KillTimer(id); }
    void Wait(uint32_t ms) override { mQueue.Wait(ms); }
    void Wake() override { mQueue.Wake(); }

    void SetCapture(bool on) override { mCaptured = on; }
    uint32_t MouseButtons() override { return mButtons; }
    bool PointerPosition(int& x, int& y) override;
    void SetCursor(CursorShape shape) override;
    CursorHandle CreateCursor(const std::vector<uint32_t>& argb, int width, int height, int hotX, int hotY) override;
    void SetCursor(CursorHandle cursor) override;
    void DestroyCursor(CursorHandle cursor) override;
    void ShowCursor(bool show) override { mCursorShown = show; }

    int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags) override;
    bool SetClipboardText(std::string_view text) override;
    std::string GetClipboardText() override { return mClipboard; }
    bool OpenUrl(std::string_view url) override;

    SurfaceResult SetDisplayMode(int width, int height, uint32_t bitCount) override;
    void RestoreDisplayMode() override;
    PixelFormat DisplayFormat() override;
    SurfaceResult CreatePrimary(bool withBackBuffer, std::unique_ptr<PrimarySurface>& out) override;
    uint32_t RefreshRate() override { return mDesktop.refreshHz; }
    bool CaptureFrame(std::vector<uint32_t>& argb, int& width, int& height) override;
    ScreenSaverInfo SystemScreenSaver() override { return mScreenSaver; }

    // ---- test controls
    // The desktop the window system reports. bitCount 16 gives a 5-6-5
    // desktop, 15 a 5-5-5 one, 32 x8r8g8b8; any other depth is unusable.
    void SetDesktop(const DesktopInfo& desktop) { mDesktop = desktop; }

    // Keyboard input, translated as real input is.
    void InjectKeyDown(uint8_t vk, bool extended = false, bool repeat = false);
    void InjectKeyUp(uint8_t vk, bool extended = false);
    void InjectText(std::string_view utf8);
    // Down, the text it types (may be empty), up.
    void InjectKeyPress(uint8_t vk, std::string_view text = {});

    // A game controller's input, pad by the number the test gives it,
    // translated as an SDL pad's is (see PadInput): a button, the left
    // stick on one axis (-32768..32767), the pad pulled out.
    void InjectPadButton(int pad, PadButton button, bool down)
    {
        if (down)
            mPads.ButtonDown(pad, button);
        else
            mPads.ButtonUp(pad, button);
    }
    void InjectPadStick(int pad, bool vertical, int value) { mPads.Stick(pad, vertical, value); }
    void InjectPadPull(int pad) { mPads.Removed(pad); }
    void SetPadKeys(const PadKeyTable& table) override { mPads.SetKeys(table); }

    // Mouse input in client coordinates. button: 1 left, 2 right, 3 middle.
    // A move that brings the pointer into the window asks for the cursor
    // shape first (a SetCursor message).
    void InjectMouseMove(int x, int y);
    void InjectMouseButton(int button, bool down, int x, int y, bool doubleClick = false);
    void InjectWheel(int notches, int x, int y);
    // Where the pointer is, without a message (it may lie outside).
    void SetPointer(int x, int y, bool insideWindow);
    int PointerX() const { return mPointerX; }
    int PointerY() const { return mPointerY; }

    // Window events as a desktop would cause them.
    void InjectActivate(bool active);
    void InjectClose();
    void InjectMinimize(bool minimized);
    void InjectMaximize();
    void InjectDisplayChange();
    // A press on the title bar (the start of a window drag).
    void InjectTitleBarClick();
    // A system command (SysCommandCode) as the system sends it; whether
    // the program allowed it shows in AllowedSysCommands.
    void InjectSysCommand(uint32_t command, int64_t lparam = 0);
    const std::vector<uint32_t>& AllowedSysCommands() const { return mAllowedSysCommands; }
    // The system screen saver the window system reports.
    void SetSystemScreenSaver(const ScreenSaverInfo& info) { mScreenSaver = info; }

    // Message boxes: scripted answers are used first, in order; then the
    // policy (MsgBox::DefaultAnswer when none is set).
    void QueueMessageBoxAnswer(int answer) { mScriptedAnswers.push_back(answer); }
    void SetMessageBoxPolicy(std::function<int(const MessageBoxRecord&)> policy) { mPolicy = std::move(policy); }
    const std::vector<MessageBoxRecord>& MessageBoxLog() const { return mBoxLog; }

    // Presented frames.
    int PresentCount() const;
    // The parts of the frame the last present sent (the frame's changed
    // region): what a display would have been sent.
    ChangedRegion LastSent() const;
    bool SaveFramePng(std::string_view path);

    // Other recorded state.
    const std::string& Title() const { return mTitle; }
    const std::vector<std::string>& OpenedUrls() const { return mOpenedUrls; }
    bool IsCaptured() const { return mCaptured; }
    bool CursorShown() const { return mCursorShown; }
    CursorShape CurrentCursorShape() const { return mCursorShape; }
    CursorHandle CurrentCustomCursor() const { return mCustomCursor; }
    uint32_t ModeBitCount() const { return mMode.bitCount; }

private:
    void Present(const Surface& frame) override;
    void Emit(MessageKind kind, uint64_t wparam, int64_t lparam);
    uint32_t ModifierKeys() const;

    MessageQueue mQueue;
    KeyTranslator mKeys;
    PadInput mPads;
    DesktopInfo mDesktop;
    WindowHandle mWindow = 0;
    WindowHandle mNextHandle = 0x100;
    WindowPlacement mPlacement;
    std::string mTitle;
    VirtualDisplayMode mMode;

    bool mCaptured = false;
    uint32_t mButtons = 0;
    int mPointerX = 0, mPointerY = 0;
    bool mPointerInside = false;
    bool mCursorShown = true;
    CursorShape mCursorShape = CursorShape::Arrow;
    CursorHandle mCustomCursor = 0;
    CursorHandle mNextCursor = 1;
    std::vector<CursorHandle> mCursors;

    std::vector<int> mScriptedAnswers;
    std::function<int(const MessageBoxRecord&)> mPolicy;
    std::vector<MessageBoxRecord> mBoxLog;
    std::string mClipboard;
    std::vector<uint32_t> mAllowedSysCommands;
    ScreenSaverInfo mScreenSaver;
    std::vector<std::string> mOpenedUrls;

    mutable std::mutex mFrameMutex;  // frames may be shown from any thread
    PresentedFrame mFrame;
    ChangedRegion mLastSent;
    int mPresentCount = 0;
    std::shared_ptr<PresenterLink> mLink;
};

}  // namespace Platform
