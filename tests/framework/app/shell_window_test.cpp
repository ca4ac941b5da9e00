// The window and its message queue: what is queued, coalesced and replayed,
// window placement, mode switches, focus and mute, and the single instance.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/dd_interface.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/files/files.hpp"
#include "platform/window/message.hpp"
#include "platform/window/window.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using namespace Orvo;
using Platform::Message;
using Platform::MessageKind;
using ShellTest::TestApp;

namespace {

class ShellWindowTest : public ::testing::Test {
protected:
    Message Make(TestApp& app, MessageKind kind, uint64_t wparam = 0, int64_t lparam = 0)
    {
        Message m;
        m.window = app.hwnd;
        m.kind = kind;
        m.wparam = wparam;
        m.lparam = lparam;
        return m;
    }
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
};

TEST_F(ShellWindowTest, QueueCoalescesTimersAndDisplayChangesAndStopsAfterClose)
{
    TestApp app(dir);
    app.Init();
    app.messageQueue.clear();
    app.WindowProc(Make(app, MessageKind::Timer, 100));
    app.WindowProc(Make(app, MessageKind::Timer, 100));
    app.WindowProc(Make(app, MessageKind::KeyDown, 'A'));
    app.WindowProc(Make(app, MessageKind::Timer, 100));
    app.WindowProc(Make(app, MessageKind::DisplayChange));
    app.WindowProc(Make(app, MessageKind::SysColorChange));
    app.WindowProc(Make(app, MessageKind::DisplayChange));
    app.WindowProc(Make(app, MessageKind::Close));
    app.WindowProc(Make(app, MessageKind::KeyDown, 'B'));
    std::vector<uint32_t> kinds;
    for (const QueuedMessage& q : app.messageQueue)
        kinds.push_back(q.message);
    const std::vector<uint32_t> expected = {uint32_t(MessageKind::Timer), uint32_t(MessageKind::KeyDown),
                                            uint32_t(MessageKind::Timer), uint32_t(MessageKind::DisplayChange),
                                            uint32_t(MessageKind::Close)};
    EXPECT_EQ(kinds, expected);

    // One message per step; the replayed close shuts the application down.
    EXPECT_TRUE(app.ProcessDeferredMessage());
    EXPECT_EQ(app.messageQueue.size(), 4u);
    while (app.ProcessDeferredMessage()) {
    }
    EXPECT_TRUE(app.widgetManager->mKeyDown['A']);
    EXPECT_TRUE(app.windowClosed);
    EXPECT_TRUE(app.shutdown);
}

TEST_F(ShellWindowTest, InputIsNotQueuedWhileAPopupShows)
{
    TestApp app(dir);
    app.Init();
    app.messageQueue.clear();
    app.popupShowing = true;
    app.WindowProc(Make(app, MessageKind::KeyDown, 'A'));
    EXPECT_TRUE(app.messageQueue.empty());
}

TEST_F(ShellWindowTest, FramedWindowIsCentredAtThirtyEightPercentOfTheFreeHeight)
{
    TestApp app(dir);
    app.Init();
    const Platform::WindowPlacement p = app.headless->Placement();
    EXPECT_EQ(p.x, (1920 - 640) / 2);
    EXPECT_EQ(p.y, int(0.382 * (1040 - 480)));
    EXPECT_TRUE(app.physWindowed);
    ASSERT_NE(app.ddInterface, nullptr);
    EXPECT_TRUE(app.ddInterface->initialized);
}

TEST_F(ShellWindowTest, PreferredPositionIsKeptFourPixelsInsideTheWorkArea)
{
    TestApp app(dir);
    app.preferredX = 1900;
    app.preferredY = -50;
    app.Init();
    const Platform::WindowPlacement p = app.headless->Placement();
    EXPECT_EQ(p.x, 1920 - 4 - 640);
    EXPECT_EQ(p.y, 4);
}

TEST_F(ShellWindowTest, AltEnterAndMaximiseSwitchToFullScreenUnlessForbidden)
{
    TestApp app(dir);
    app.Init();
    app.headless->InjectKeyDown(0x12);  // Alt
    app.headless->InjectKeyDown(0x0D);  // Enter
    app.Steps(20);
    EXPECT_FALSE(app.windowed);
    EXPECT_FALSE(app.physWindowed);
    EXPECT_TRUE(app.headless->Placement().fullScreen);
    EXPECT_FALSE(app.altDown);  // key states were reset

    app.SwitchScreenMode(true);
    EXPECT_TRUE(app.physWindowed);
    app.headless->InjectMaximize();
    app.Steps(20);
    EXPECT_FALSE(app.windowed);

    app.SwitchScreenMode(true);
    app.fullScreenFailed = true;
    app.messageQueue.clear();
    app.WindowProc(Make(app, MessageKind::SysKeyDown, 0x0D));
    app.ProcessDeferredMessage();
    EXPECT_TRUE(app.windowed);
}

// A window system that maps its pointer onto the picture only once it has
// shown a frame: before, it tells a place in the whole window (as a full
// screen whose picture is not yet laid out in it).
class LateMappingWindow : public Platform::HeadlessWindowSystem {
public:
    bool PointerPosition(int& x, int& y) override
    {
        const bool inside = HeadlessWindowSystem::PointerPosition(x, y);
        if (PresentCount() == 0)
            x += 240, y += 212;
        return inside;
    }
};

TEST_F(ShellWindowTest, ThePointerIsTakenAgainOnceTheFirstFrameOfTheDisplayIsShown)
{
    TestApp app(dir);
    auto window = std::make_unique<LateMappingWindow>();
    app.headless = window.get();
    app.SetWindowSystem(std::move(window));
    app.headless->SetPointer(300, 200, true);
    app.Init();
    app.StepUntilUpdates(5);
    app.PresentScreen(nullptr);
    ASSERT_GT(app.headless->PresentCount(), 0);
    // The resting pointer, with no move, is the program's where it is.
    int x = 300, y = 200;
    app.widgetManager->RemapMouse(x, y);
    EXPECT_EQ(app.widgetManager->mLastMouseX, x);
    EXPECT_EQ(app.widgetManager->mLastMouseY, y);
    EXPECT_EQ(app.pointerX.load(), 300);
    EXPECT_EQ(app.pointerY.load(), 200);
}

// Where no window can be had, a switch asked for a window stays full
// screen and still takes the 3D setting asked for with it.
TEST_F(ShellWindowTest, WhereNoWindowCanBeHadASwitchStaysFullScreenAndTakesIts3DSetting)
{
    TestApp app(dir);
    app.Init();
    app.SwitchScreenMode(false);
    ASSERT_FALSE(app.windowed);
    app.windowedImpossible = true;
    app.d3dSettingChanged = false;
    app.SwitchScreenMode(true, !app.ddInterface->is3D, false);
    EXPECT_FALSE(app.windowed);
    EXPECT_FALSE(app.physWindowed);
    EXPECT_TRUE(app.d3dSettingChanged);
}

// The Enter of Alt+Enter is the switch's alone: neither its character nor
// its release reaches the focused widget, while a later Enter's does.
TEST_F(ShellWindowTest, TheCharacterOfAltEnterReachesNoWidget)
{
    struct Keys : Widget {
        void KeyChar(char c) override { chars += c; }
        void KeyUp(int key) override { ups.push_back(key); }
        std::string chars;
        std::vector<int> ups;
    } keys;
    TestApp app(dir);
    app.Init();
    app.widgetManager->AddWidget(&keys);
    app.messageQueue.clear();
    for (const Message& m : {Make(app, MessageKind::KeyDown, 0x0D), Make(app, MessageKind::Char, '\r'),
                             Make(app, MessageKind::KeyUp, 0x0D), Make(app, MessageKind::SysKeyDown, 0x0D),
                             Make(app, MessageKind::Char, '\r'), Make(app, MessageKind::SysKeyUp, 0x0D)}) {
        // The switch of the window mode may move the focus: give it back.
        app.widgetManager->SetFocus(&keys);
        ASSERT_EQ(app.widgetManager->mFocusWidget, &keys);
        app.WindowProc(m);
        while (!app.messageQueue.empty())
            app.ProcessDeferredMessage();
    }
    EXPECT_FALSE(app.windowed) << "Alt+Enter switched the window";
    EXPECT_EQ(keys.chars, "\r") << "only the plain Enter's character, before Alt+Enter";
    EXPECT_EQ(keys.ups, std::vector<int>{0x0D});
    app.widgetManager->RemoveWidget(&keys);
}

// A key held while the record of held keys is cleared (a screen switch
// releases every key) stays held: its repeats are no new press, while a
// press after its release is.
TEST_F(ShellWindowTest, ARepeatAfterTheKeysWereResetIsNoNewPress)
{
    struct Keys : Widget {
        void KeyDown(int key) override
        {
            if (key == 0x0D)
                repeats.push_back(mWidgetManager->mKeyRepeat);
        }
        std::vector<bool> repeats;
    } keys;
    TestApp app(dir);
    app.Init();
    app.widgetManager->AddWidget(&keys);
    app.widgetManager->SetFocus(&keys);
    app.Steps(2);
    app.headless->InjectKeyDown(0x0D);
    app.Steps(2);
    app.ResetKeyStates();
    app.headless->InjectKeyDown(0x0D, false, true);
    app.Steps(2);
    app.headless->InjectKeyDown(0x0D, false, true);
    app.Steps(2);
    app.headless->InjectKeyUp(0x0D);
    app.Steps(2);
    app.ResetKeyStates();
    app.headless->InjectKeyDown(0x0D);
    app.Steps(2);
    EXPECT_EQ(keys.repeats, (std::vector<bool>{false, true, true, false}));
    app.widgetManager->RemoveWidget(&keys);
}

TEST_F(ShellWindowTest, MinimisingMutesAndRestoringUnmutesAndRedraws)
{
    TestApp app(dir);
    app.Init();
    app.Steps(10);
    app.headless->InjectMinimize(true);
    app.Steps(10);
    EXPECT_TRUE(app.minimized);
    EXPECT_TRUE(app.IsMuted());
    EXPECT_GE(app.autoMuteCount, 1);
    EXPECT_EQ(app.muteCount, app.autoMuteCount);
    app.headless->InjectMinimize(false);
    app.headless->InjectActivate(true);
    app.Steps(10);
    EXPECT_FALSE(app.minimized);
    EXPECT_FALSE(app.IsMuted());
    EXPECT_EQ(app.autoMuteCount, 0);
}

TEST_F(ShellWindowTest, MouseMessagesReachTheWidgetsAndTakeTheCapture)
{
    TestApp app(dir);
    app.Init();
    app.headless->InjectMouseMove(100, 120);
    app.headless->InjectMouseButton(1, true, 100, 120);
    app.Steps(10);
    EXPECT_TRUE(app.mouseInWindow);
    EXPECT_EQ(app.widgetManager->mLastMouseX, 100);
    EXPECT_EQ(app.widgetManager->mLastMouseY, 120);
    EXPECT_TRUE(app.headless->IsCaptured());
    app.headless->InjectMouseButton(1, false, 100, 120);
    app.Steps(10);
    EXPECT_FALSE(app.headless->IsCaptured());
}

TEST_F(ShellWindowTest, ASecondInstanceSaysSoExitsWith3AndRaisesTheFirst)
{
    TestApp first(dir);
    first.Init();
    first.headless->InjectActivate(false);
    first.Steps(10);
    ASSERT_FALSE(first.headless->Placement().active);
    {
        TestApp second(dir);
        second.Init();
        EXPECT_EQ(second.exitCodes, std::vector<int>{Orvo::OrvoAppBase::kExitAlreadyRunning});
        EXPECT_TRUE(second.shutdown);
        EXPECT_EQ(second.hwnd, 0u);  // it never made a window
        // The player is told in the window system's message box.
        const auto& boxes = second.headless->MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "ShellTest is already running in " + Platform::GetWorkingDirectory() + ".");
        EXPECT_EQ(boxes[0].flags, Platform::MsgBox::Ok | Platform::MsgBox::IconInformation);
    }
    gAppBase = &first;
    gWidgetHost = &first;
    // The request arrives on the listener's thread as a notify message; the
    // wait ends with it, and a loaded machine may be slow to run that thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!first.headless->Placement().active && std::chrono::steady_clock::now() < deadline) {
        first.Steps(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(first.headless->Placement().active);
    EXPECT_TRUE(first.exitCodes.empty());
}

}  // namespace

namespace {

TEST(ShellWindowKeysTest, CtrlAltDTogglesTheDebugKeys)
{
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
    TestApp app(dir);
    app.Init();
    app.headless->InjectKeyDown(0x11);  // Ctrl
    app.headless->InjectKeyDown(0x12);  // Alt
    app.headless->InjectKeyDown('D');
    app.Steps(30);
    EXPECT_TRUE(app.debugKeysEnabled);
    app.headless->InjectKeyUp('D');
    app.headless->InjectKeyDown('D');
    app.Steps(30);
    EXPECT_FALSE(app.debugKeysEnabled);
}

}  // namespace
