// Screen-saver mode, the system commands about screen blanking, the idle
// time before the system screen saver, cursor requests and title-bar
// presses.
#include <gtest/gtest.h>

#include "framework/app/orvo_app_base.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/window/message.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using namespace Orvo;
using Platform::Message;
using Platform::MessageKind;
using ShellTest::TestApp;

namespace {

// Drives the shell application through a headless window on a virtual clock and checks how it
// treats system commands, pointer moves, keys, activation, cursor requests and idle time. Messages
// take one of two paths: injected into the headless window and picked up by UpdateAppStep, or
// handed straight to WindowProc, after which some tests drain the window's queue themselves to see
// whether a Close was posted. The clock and the temporary directory belong to the fixture, so they
// outlive the applications created in the test bodies.
class ShellScreenSaverTest : public ::testing::Test {
protected:
    Message Make(TestApp& app, MessageKind kind, uint64_t wparam = 0, int64_t lparam = 0)
    {
        return Message{app.hwnd, kind, wparam, lparam};
    }
    // Replays what is queued, one message a step.
    void Replay(TestApp& app)
    {
        // Stops as soon as shutdown is set; otherwise 20 steps bound how much queued input one
        // call can work off.
        for (int i = 0; i < 20 && !app.shutdown; ++i)
            app.UpdateAppStep(nullptr);
    }
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
};

TEST_F(ShellScreenSaverTest, ScreenSaverModeSwallowsSystemCommandsAndTheFirstThreeMoves)
{
    TestApp app(dir);
    app.screenSaverMode = true;
    app.Init();
    EXPECT_FALSE(app.enforceSingleInstance);
    EXPECT_EQ(app.cursorKind, CURSOR_NONE);

    app.headless->InjectSysCommand(Platform::ScScreenSave);
    app.headless->InjectSysCommand(Platform::ScClose);
    app.headless->InjectSysCommand(Platform::ScNextWindow);
    Replay(app);
    app.headless->InjectMouseMove(0, 0);  // where the pointer already was: no move
    // Three distinct positions, x = 10, 20 and 30, so each counts as a real move and together they
    // use up the allowance.
    for (int i = 1; i <= 3; ++i)
        app.headless->InjectMouseMove(10 * i, 5);
    Replay(app);
    // ScClose was among the three commands, so this and the next check show it neither passed
    // through nor ended the run.
    EXPECT_TRUE(app.headless->AllowedSysCommands().empty());
    EXPECT_FALSE(app.shutdown);
    EXPECT_FALSE(app.mouseInWindow) << "no swallowed move reached the widgets";

    // The fourth real move, at x = 40, is the first one past the allowance and closes the window.
    app.headless->InjectMouseMove(40, 5);
    Replay(app);
    EXPECT_TRUE(app.windowClosed);
    EXPECT_TRUE(app.shutdown);
}

TEST_F(ShellScreenSaverTest, KeysButtonsDeactivationAndCloseEndTheScreenSaver)
{
    for (int input = 0; input < 6; ++input) {
        // A fresh application for each input, since each run ends in shutdown.
        TestApp app(dir);
        app.screenSaverMode = true;
        app.Init();
        // Stepping before the input shows that start-up alone does not end the run, so the later
        // shutdown is due to the input.
        Replay(app);
        ASSERT_FALSE(app.shutdown) << input;
        switch (input) {
        case 0: app.headless->InjectKeyDown('A'); break;
        case 1: app.headless->InjectMouseButton(1, true, 0, 0); break;
        case 2: app.headless->InjectMouseButton(2, true, 0, 0); break;
        case 3: app.headless->InjectMouseButton(3, true, 0, 0); break;
        case 4: app.headless->InjectActivate(false); break;
        default: app.headless->InjectClose(); break;
        }
        Replay(app);
        EXPECT_TRUE(app.shutdown) << input;
    }
}

TEST_F(ShellScreenSaverTest, AfterAMonitorPowerChangeActivationAndMovesAreIgnoredForASecond)
{
    TestApp app(dir);
    app.screenSaverMode = true;
    app.Init();
    app.headless->InjectSysCommand(Platform::ScMonitorPower, Platform::MonitorPowerOff);
    app.UpdateAppStep(nullptr);
    app.WindowProc(Make(app, MessageKind::ActivateApp, 0));
    // Five moves are more than the three swallowed ones; if they counted, the fourth would already
    // post a Close.
    for (int i = 1; i <= 5; ++i)
        app.WindowProc(Make(app, MessageKind::MouseMove, 0, Platform::MakeLParam(10 * i, 5)));
    app.WindowProc(Make(app, MessageKind::Close));
    Message m;
    bool closePosted = false;
    // Drains the queue completely, so the Close found after the key press below can only come from
    // that key.
    while (app.headless->PeekMessage(m))
        closePosted = closePosted || m.kind == MessageKind::Close;
    EXPECT_FALSE(closePosted);

    // A key is the user's even then.
    app.WindowProc(Make(app, MessageKind::KeyDown, 'A'));
    ASSERT_TRUE(app.headless->PeekMessage(m));
    EXPECT_EQ(m.kind, MessageKind::Close);

    // A second later a move ends it too (for a fresh run of the filter).
    TestApp later(dir);
    later.screenSaverMode = true;
    later.Init();
    later.WindowProc(Make(later, MessageKind::SysCommand, Platform::ScMonitorPower, Platform::MonitorPowerOn));
    // Exactly 1000 ms, so the end of the ignored second is tested at its boundary; of the four
    // moves that follow, three are swallowed and the fourth posts the Close.
    Platform::AdvanceVirtualClock(1000);
    for (int i = 1; i <= 4; ++i)
        later.WindowProc(Make(later, MessageKind::MouseMove, 0, Platform::MakeLParam(10 * i, 5)));
    bool laterClosed = false;
    while (later.headless->PeekMessage(m))
        laterClosed = laterClosed || m.kind == MessageKind::Close;
    EXPECT_TRUE(laterClosed);
}

TEST_F(ShellScreenSaverTest, BlankingIsAllowedOnlyAfterLoadingAndTheScreenSaverOnlyInAWindow)
{
    // Held in an AppInstance because this test starts the loading thread, and a plain TestApp
    // refuses to be destroyed once that thread may have run.
    Orvo::AppInstance<TestApp> app(dir);
    app.autoStartLoading = false;
    app.Init();
    app.headless->InjectSysCommand(Platform::ScScreenSave);
    app.headless->InjectSysCommand(Platform::ScMonitorPower, Platform::MonitorPowerOff);
    app.Steps(3);
    EXPECT_TRUE(app.headless->AllowedSysCommands().empty());

    app.StartLoadingThread();
    app.WaitForLoadingThread();
    // Waiting for the thread is not enough: the handover happens on the main thread during
    // updates, so two more are run.
    app.StepUntilUpdates(app.updatesRun + 2);
    ASSERT_TRUE(app.loadingCompletedHandled);
    app.headless->InjectSysCommand(Platform::ScScreenSave);
    app.headless->InjectSysCommand(Platform::ScMonitorPower, Platform::MonitorPowerOff);
    app.Steps(3);
    const std::vector<uint32_t> both = {Platform::ScScreenSave, Platform::ScMonitorPower};
    EXPECT_EQ(app.headless->AllowedSysCommands(), both);

    // Each command now has its own reason for refusal: this flag for the monitor power, full
    // screen for the screen saver.
    app.allowMonitorPowerOff = false;
    app.SwitchScreenMode(false);
    ASSERT_FALSE(app.physWindowed);
    app.headless->InjectSysCommand(Platform::ScScreenSave);
    app.headless->InjectSysCommand(Platform::ScMonitorPower, Platform::MonitorPowerOff);
    app.Steps(3);
    // The list accumulates, so finding the same two entries means neither new command was let
    // through.
    EXPECT_EQ(app.headless->AllowedSysCommands(), both);
}

TEST_F(ShellScreenSaverTest, ACursorRequestEnforcesTheCursorAndATitleBarPressForgetsOwedTime)
{
    TestApp app(dir);
    app.Init();
    app.mouseInWindow = true;
    app.cursorKind = CURSOR_TEXT;
    app.WindowProc(Make(app, MessageKind::SetCursor));
    EXPECT_EQ(app.headless->CurrentCursorShape(), Platform::CursorShape::IBeam);

    app.crashed = true;
    app.cursorKind = CURSOR_WAIT;
    app.WindowProc(Make(app, MessageKind::SetCursor));
    // The shape stays IBeam although cursorKind now asks for the wait cursor: a crashed
    // application leaves the cursor alone.
    EXPECT_EQ(app.headless->CurrentCursorShape(), Platform::CursorShape::IBeam);
    app.crashed = false;

    app.pendingTime = 150.0;
    app.headless->InjectTitleBarClick();
    Message m;
    ASSERT_TRUE(app.headless->PeekMessage(m));
    ASSERT_EQ(m.kind, MessageKind::NCLButtonDown);
    // Passed on by hand, with no step in between that could itself change pendingTime.
    app.WindowProc(m);
    EXPECT_EQ(app.pendingTime, 0.0);
    EXPECT_TRUE(app.messageQueue.empty());
}

TEST_F(ShellScreenSaverTest, TheApplicationRestsShortlyBeforeTheSystemScreenSaverAndWakesOnInput)
{
    TestApp app(dir);
    app.Init();
    // The timer keeps the input time, from the start of the loop (as Start).
    app.inMainLoop = true;
    app.lastTimerTick = app.lastInputTick = Platform::TickCount();
    app.headless->SetSystemScreenSaver(Platform::ScreenSaverInfo{true, 5, false});
    auto runFor = [&](uint32_t ms) {
        const uint32_t t0 = Platform::TickCount();
        // Steps move the virtual clock on, which ends the loop; the unsigned difference stays
        // right if the tick count wraps.
        while (Platform::TickCount() - t0 < ms)
            app.UpdateAppStep(nullptr);
    };
    app.headless->InjectKeyDown('A');
    // 2.5 s is still short of the 3 s limit; the next run brings the total to 4.5 s, past it.
    runFor(2500);
    EXPECT_FALSE(app.screenSaverIdle);

    // 3 s (the timeout less 2 s) after the last input it rests.
    runFor(2000);
    ASSERT_TRUE(app.screenSaverIdle);
    const int updates = app.updatesRun;
    const int presents = app.headless->PresentCount();
    runFor(2000);
    // Steps go on while the application rests, but they neither update nor present.
    EXPECT_EQ(app.updatesRun, updates);
    EXPECT_EQ(app.headless->PresentCount(), presents);

    // Input while the system screen saver runs keeps it resting.
    app.headless->SetSystemScreenSaver(Platform::ScreenSaverInfo{true, 5, true});
    app.headless->InjectKeyUp('A');
    runFor(1500);
    EXPECT_TRUE(app.screenSaverIdle);

    app.headless->SetSystemScreenSaver(Platform::ScreenSaverInfo{true, 5, false});
    app.headless->InjectKeyDown('B');
    // Long enough to wake, yet below the 3 s after which it would rest again.
    runFor(1500);
    EXPECT_FALSE(app.screenSaverIdle);
    EXPECT_GT(app.updatesRun, updates);

    // A system without a screen saver never rests (read again after 10 s).
    app.headless->SetSystemScreenSaver(Platform::ScreenSaverInfo{});
    runFor(15000);
    EXPECT_FALSE(app.screenSaverIdle);

    // Switching to full screen while resting ends the rest.
    app.headless->SetSystemScreenSaver(Platform::ScreenSaverInfo{true, 5, false});
    // Covers up to 10 s until the settings are read again; the last input is by then far more than
    // 3 s old.
    runFor(15000);
    ASSERT_TRUE(app.screenSaverIdle);
    app.SwitchScreenMode(false);
    const int before = app.updatesRun;
    runFor(500);
    EXPECT_FALSE(app.screenSaverIdle);
    EXPECT_GT(app.updatesRun, before);
}

}  // namespace
