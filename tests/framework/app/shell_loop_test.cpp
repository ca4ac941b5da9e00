// The scheduler: fixed steps, catch-up limits, paused and halted runs, and
// deferred widget deletion across nested steps.
#include <gtest/gtest.h>

#include <functional>

#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using namespace Orvo;
using ShellTest::TestApp;

namespace {

// Runs a callback from its update.
class HookWidget : public Widget {
public:
    explicit HookWidget(bool* deleted = nullptr) : mDeleted(deleted) {}
    ~HookWidget() override
    {
        if (mDeleted)
            *mDeleted = true;
    }
    void Update() override
    {
        Widget::Update();
        if (onUpdate)
            onUpdate();
    }
    std::function<void()> onUpdate;
    bool* mDeleted;
};

class ShellLoopTest : public ::testing::Test {
protected:
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
};

// Loading handed over, the application idle.
void CompleteLoading(TestApp& app)
{
    app.StartLoadingThread();
    app.WaitForLoadingThread();
    app.StepUntilUpdates(app.updatesRun + 2);
    ASSERT_TRUE(app.loadingCompletedHandled);
}

// Steps until the scheduler sleeps; returns the updates run meanwhile.
int UpdatesBeforeNextSleep(TestApp& app)
{
    const int sleeps = app.sleepCount;
    const int before = app.updatesRun;
    for (int i = 0; i < 10000 && app.sleepCount == sleeps; ++i)
        app.UpdateAppStep(nullptr);
    return app.updatesRun - before;
}

TEST_F(ShellLoopTest, StepsRunAtOneUpdatePerFrameTime)
{
    TestApp app(dir);
    app.Init();
    ASSERT_TRUE(app.initialized);
    CompleteLoading(app);
    const int start = app.updatesRun;
    const uint32_t t0 = Platform::TickCount();
    app.StepUntilUpdates(start + 100);
    // 100 updates take 1 s of (virtual) time, give or take one step.
    const uint32_t elapsed = Platform::TickCount() - t0;
    EXPECT_GE(elapsed, 980u);
    EXPECT_LE(elapsed, 1020u);
}

TEST_F(ShellLoopTest, AStallOfOneSecondCatchesUpAtMostTwentyUpdatesWithDrawsEveryTen)
{
    TestApp app(dir);
    app.Init();
    CompleteLoading(app);
    UpdatesBeforeNextSleep(app);
    app.updatesAtDraw.clear();
    const int before = app.updatesRun;
    Platform::AdvanceVirtualClock(1000);
    const int caughtUp = UpdatesBeforeNextSleep(app);
    EXPECT_GE(caughtUp, 19);
    EXPECT_LE(caughtUp, 21);  // 200 ms owed plus the step that was due
    // At most ten updates between two draws once loading has completed.
    int last = before;
    for (int at : app.updatesAtDraw) {
        EXPECT_LE(at - last, 10);
        last = at;
    }
    EXPECT_GE(app.updatesAtDraw.size(), 2u);
}

TEST_F(ShellLoopTest, BeforeLoadingCompletesCatchUpIsNotInterruptedByDraws)
{
    TestApp app(dir);
    app.autoStartLoading = false;
    app.Init();
    UpdatesBeforeNextSleep(app);
    app.updatesAtDraw.clear();
    Platform::AdvanceVirtualClock(1000);
    const int before = app.updatesRun;
    const int caughtUp = UpdatesBeforeNextSleep(app);
    EXPECT_GE(caughtUp, 19);
    EXPECT_LE(caughtUp, 21);
    // The first draw comes only once the owed updates are done.
    ASSERT_FALSE(app.updatesAtDraw.empty());
    EXPECT_GE(app.updatesAtDraw.front() - before, 19);
}

TEST_F(ShellLoopTest, PausedOrSpeedZeroOnlyPumpsMessages)
{
    for (int mode = 0; mode < 3; ++mode) {
        TestApp app(dir);
        app.Init();
        if (mode == 0)
            app.paused = true;
        else if (mode == 1)
            app.updateSpeed = 0;
        else
            app.updateSpeed = -1;
        app.Steps(50);
        Platform::AdvanceVirtualClock(500);
        app.headless->InjectKeyDown('A');
        app.Steps(50);
        EXPECT_EQ(app.updatesRun, 0) << mode;
        EXPECT_TRUE(app.updatesAtDraw.empty()) << mode;
        // The key still went through the queue to the widget manager.
        EXPECT_TRUE(app.widgetManager->mKeyDown['A']) << mode;
    }
}

TEST_F(ShellLoopTest, HaltedStepModeAdvancesOneUpdateAndOneDrawPerRequest)
{
    TestApp app(dir);
    app.Init();
    app.stepMode = 2;
    app.Steps(40);
    EXPECT_EQ(app.updatesRun, 0);
    app.stepMode = 1;
    app.Steps(40);
    EXPECT_EQ(app.updatesRun, 1);
    EXPECT_EQ(app.updatesAtDraw.size(), 1u);
    EXPECT_EQ(app.stepMode, 2);
}

TEST_F(ShellLoopTest, DeferredDeletesWaitForTheirStepAndNestedStepsDeleteTheirOwn)
{
    TestApp app(dir);
    app.Init();
    bool outerDeleted = false, innerDeleted = false;
    bool outerAliveAfterNested = false, innerDeletedByNested = false, outerAliveInUpdate = false;
    auto* outer = new HookWidget(&outerDeleted);
    auto* inner = new HookWidget(&innerDeleted);
    auto* runner = new HookWidget();
    auto* queuer = new HookWidget();
    bool nested = false, done = false, innerQueued = false;
    queuer->onUpdate = [&] {
        if (nested && !innerQueued) {
            innerQueued = true;
            app.SafeDeleteWidget(inner);  // queued inside the nested step
        }
    };
    runner->onUpdate = [&] {
        if (nested || done)
            return;
        done = true;
        app.SafeDeleteWidget(outer);
        outerAliveInUpdate = !outerDeleted;
        // A modal wait runs steps of its own inside this update.
        nested = true;
        app.UpdateApp();
        app.UpdateApp();
        nested = false;
        innerDeletedByNested = innerDeleted;
        outerAliveAfterNested = !outerDeleted;
    };
    app.widgetManager->AddWidget(runner);
    app.widgetManager->AddWidget(queuer);
    app.StepUntilUpdates(5);
    EXPECT_TRUE(done);
    EXPECT_TRUE(outerAliveInUpdate);
    EXPECT_TRUE(innerDeletedByNested);
    EXPECT_TRUE(outerAliveAfterNested);
    EXPECT_TRUE(outerDeleted);
    app.widgetManager->RemoveWidget(runner);
    app.widgetManager->RemoveWidget(queuer);
    delete runner;
    delete queuer;
}

TEST_F(ShellLoopTest, LoadingCompletionIsHandedOverOnceOnTheMainThread)
{
    TestApp app(dir);
    app.Init();
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 0.0);
    app.StartLoadingThread();
    app.StartLoadingThread();  // a second start does nothing
    app.WaitForLoadingThread();
    app.StepUntilUpdates(5);
    EXPECT_EQ(app.completions, 1);
    EXPECT_FALSE(app.loadingYield);
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 1.0);
}

TEST_F(ShellLoopTest, ShutdownFromAnotherThreadEndsTheLoopAtTheNextStep)
{
    TestApp app(dir);
    app.Init();
    std::thread([&] { app.Shutdown(); }).join();
    EXPECT_FALSE(app.shutdown);
    EXPECT_TRUE(app.shutdownRequested);
    app.StepUntilUpdates(100);
    EXPECT_TRUE(app.shutdown);
    EXPECT_FALSE(app.UpdateAppStep(nullptr));
}

}  // namespace
