// The scheduler: fixed steps, catch-up limits, paused and halted runs, and
// deferred widget deletion across nested steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <utility>
#include <thread>
#include <vector>

#include "framework/graphics/graphics.hpp"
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
    Orvo::AppInstance<TestApp> app(dir);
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
    Orvo::AppInstance<TestApp> app(dir);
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
    Orvo::AppInstance<TestApp> app(dir);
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

// An application whose loading runs until it is told to stop, and which
// notes whether that came before its own part was destroyed.
class EndlessLoadApp : public TestApp {
public:
    EndlessLoadApp(const TestSupport::TempDir& dir, std::atomic<bool>* destroyed, std::atomic<bool>* endedFirst)
        : TestApp(dir), destroyed(destroyed), endedFirst(endedFirst)
    {
        autoStartLoading = false;
    }
    ~EndlessLoadApp() override { *destroyed = true; }
    void LoadingThreadProc() override
    {
        loading = true;
        for (int i = 0; i < 10000 && !LoadingShouldStop(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *endedFirst = !*destroyed;
    }
    std::atomic<bool>* destroyed;
    std::atomic<bool>* endedFirst;
    std::atomic<bool> loading{false};
};

TEST_F(ShellLoopTest, AnApplicationDestroyedWhileItLoadsEndsItsLoadingBeforeItsOwnPartGoes)
{
    std::atomic<bool> destroyed{false}, endedFirst{false};
    {
        AppInstance<EndlessLoadApp> app(dir, &destroyed, &endedFirst);
        app.Init();
        app.StartLoadingThread();
        for (int i = 0; i < 10000 && !app.loading; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(app.loading);
        ASSERT_FALSE(app.shutdown);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(endedFirst) << "the loading thread ran on after the application's own part was destroyed";
}

TEST_F(ShellLoopTest, AnApplicationMadeWithoutItsLoadingEndRefusesToBeDestroyedWhileLoadingMayRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every time, not only when the thread happens to be still at work.
    EXPECT_DEATH(
        {
            TestApp app(dir);
            app.Init();
            app.StartLoadingThread();
            app.WaitForLoadingThread();
        },
        "ShellTest was destroyed while its loading thread could still run");
}

// An application whose loading thread runs until released, whose updates
// take a chosen amount of (virtual) time, and which notes the tick of every
// present.
class TimedApp : public TestApp {
public:
    explicit TimedApp(const TestSupport::TempDir& dir) : TestApp(dir) { autoStartLoading = false; }
    ~TimedApp() override { FinishLoading(); }

    void UpdateFrames() override
    {
        Platform::AdvanceVirtualClock(updateWork);
        updateWork = 0;
        TestApp::UpdateFrames();
    }
    void PresentScreen(const Rect* dirty) override
    {
        presents.push_back(Platform::TickCount());
        TestApp::PresentScreen(dirty);
    }
    void LoadingThreadProc() override
    {
        // Real sleeps: virtual time belongs to the main thread's steps.
        while (!releaseLoading && !LoadingShouldStop())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void FinishLoading()
    {
        releaseLoading = true;
        WaitForLoadingThread();
    }
    // The presents after |from|, as gaps between neighbours.
    std::vector<uint32_t> PresentGaps(size_t from) const
    {
        std::vector<uint32_t> gaps;
        for (size_t i = from + 1; i < presents.size(); ++i)
            gaps.push_back(presents[i] - presents[i - 1]);
        return gaps;
    }
    // Steps until |ms| of virtual time have passed.
    void RunFor(uint32_t ms)
    {
        const uint32_t start = Platform::TickCount();
        while (Platform::TickCount() - start < ms)
            UpdateAppStep(nullptr);
    }

    std::atomic<bool> releaseLoading{false};
    uint64_t updateWork = 0;
    std::vector<uint32_t> presents;
};

// A widget that changes at every update, so every draw has something new.
class BusyWidget : public Widget {
public:
    void Update() override
    {
        Widget::Update();
        MarkDirty();
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(mUpdateCnt % 2 ? 255 : 0, 0, 0));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

// A widget that asks to be drawn at every other update, as the game's
// screens do, but shows something new only while it animates or after the
// pointer moved over it.
class LampWidget : public Widget {
public:
    void Update() override
    {
        Widget::Update();
        if (animating)
            ++shade;
        if (mUpdateCnt % 2 == 0)
            MarkDirty();
    }
    void MouseMove(int x, int y) override
    {
        Widget::MouseMove(x, y);
        shade += 40;
        MarkDirty();
    }
    // Asked to draw every other update, it draws only a new shade: a still
    // lamp leaves the frame as it was.
    void Draw(Graphics* g) override
    {
        if (shade == drawnShade)
            return;
        drawnShade = shade;
        g->SetColor(Color(shade % 256, 100, 0));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    bool animating = false;
    int shade = 0;
    int drawnShade = -1;
};

// The timed application's loading started, released and handed over.
void CompleteTimedLoading(TimedApp& app)
{
    app.StartLoadingThread();
    app.FinishLoading();
    app.StepUntilUpdates(app.updatesRun + 2);
    ASSERT_TRUE(app.loadingCompletedHandled);
}

TEST_F(ShellLoopTest, WhileLoadingPresentsAreSpacedByFiftyMilliseconds)
{
    Orvo::AppInstance<TimedApp> app(dir);
    app.Init();
    BusyWidget busy;
    busy.Resize(0, 0, 10, 10);
    app.widgetManager->AddWidget(&busy);
    app.StartLoadingThread();
    app.RunFor(1000);
    // Every update changes the screen, yet after the first two presents a
    // new one waits 15 + 35 ms after the last.
    const std::vector<uint32_t> loading = app.PresentGaps(1);
    ASSERT_GE(loading.size(), 15u);
    for (uint32_t gap : loading)
        EXPECT_EQ(gap, 50u);

    // Once loading is handed over, every update's change is shown.
    app.FinishLoading();
    app.StepUntilUpdates(app.updatesRun + 2);
    ASSERT_TRUE(app.loadingCompletedHandled);
    const size_t after = app.presents.size();
    app.RunFor(500);
    const std::vector<uint32_t> loaded = app.PresentGaps(after);
    ASSERT_GE(loaded.size(), 40u);
    for (uint32_t gap : loaded)
        EXPECT_EQ(gap, 10u);
    app.widgetManager->RemoveWidget(&busy);
}

TEST_F(ShellLoopTest, AnUnchangedScreenIsPresentedOncePerSecond)
{
    Orvo::AppInstance<TimedApp> app(dir);
    app.Init();
    ASSERT_NO_FATAL_FAILURE(CompleteTimedLoading(app));
    app.RunFor(1100);  // past the presents of the first changes
    const size_t from = app.presents.size();
    app.RunFor(5000);
    const std::vector<uint32_t> gaps = app.PresentGaps(from > 0 ? from - 1 : 0);
    ASSERT_GE(gaps.size(), 4u);
    for (uint32_t gap : gaps) {
        EXPECT_GE(gap, 1000u);
        EXPECT_LE(gap, 1010u);  // at the first draw one second after the last
    }
}

TEST_F(ShellLoopTest, AStillScreenRestsAndWakesAtOnceOnAnimationOrInput)
{
    Orvo::AppInstance<TimedApp> app(dir);
    app.Init();
    LampWidget lamp;
    lamp.Resize(0, 0, 40, 40);
    app.widgetManager->AddWidget(&lamp);
    ASSERT_NO_FATAL_FAILURE(CompleteTimedLoading(app));
    app.RunFor(1100);

    // Still: asked to draw every other update, the lamp draws nothing new,
    // and only the once-a-second present reaches the screen; the updates
    // keep their pace.
    const size_t still = app.presents.size();
    const int updates = app.updatesRun;
    const int unchanged = app.unchangedFrames;
    app.RunFor(3000);
    EXPECT_NEAR(app.updatesRun - updates, 300, 2);
    EXPECT_GE(app.unchangedFrames - unchanged, 140);
    EXPECT_GE(app.presents.size() - still, 2u);
    EXPECT_LE(app.presents.size() - still, 3u);

    // An animation is shown from its first changed frame, at the pace the
    // widget asks for (every other update).
    lamp.animating = true;
    const uint32_t started = Platform::TickCount();
    const size_t moving = app.presents.size();
    app.RunFor(1000);
    ASSERT_GT(app.presents.size(), moving);
    EXPECT_LE(app.presents[moving] - started, 20u);
    for (uint32_t gap : app.PresentGaps(moving))
        EXPECT_EQ(gap, 20u);

    // Still again, then the pointer moves over it: shown at the next draw.
    lamp.animating = false;
    app.RunFor(1100);
    const size_t beforeInput = app.presents.size();
    const uint32_t moved = Platform::TickCount();
    app.headless->InjectMouseMove(10, 10);
    app.RunFor(30);
    ASSERT_GT(app.presents.size(), beforeInput);
    EXPECT_LE(app.presents[beforeInput] - moved, 10u);
    app.widgetManager->RemoveWidget(&lamp);
}

TEST_F(ShellLoopTest, WhileLoadingEachStepYieldsTwiceItsWorkAtMostAQuarterSecond)
{
    Orvo::AppInstance<TimedApp> app(dir);
    app.Init();
    app.StartLoadingThread();
    ASSERT_TRUE(app.loadingYield);
    struct Case {
        uint64_t work;
        uint32_t stepTime;  // the work plus the yield
    } cases[] = {{0, 0}, {4, 12}, {30, 90}, {125, 375}, {126, 376}, {400, 650}};
    for (const Case& c : cases) {
        // Wait for the next step that runs an update, then time it.
        const int before = app.updatesRun;
        uint32_t elapsed = 0;
        for (int i = 0; i < 1000 && app.updatesRun == before; ++i) {
            app.updateWork = c.work;
            const uint32_t start = Platform::TickCount();
            app.UpdateAppStep(nullptr);
            elapsed = Platform::TickCount() - start;
        }
        ASSERT_EQ(app.updatesRun, before + 1) << c.work;
        EXPECT_EQ(elapsed, c.stepTime) << c.work;
        app.updateWork = 0;
    }
    // Once loading is handed over, the main thread no longer yields.
    app.FinishLoading();
    app.StepUntilUpdates(app.updatesRun + 2);
    EXPECT_FALSE(app.loadingYield);
    const int before = app.updatesRun;
    uint32_t elapsed = 0;
    for (int i = 0; i < 1000 && app.updatesRun == before; ++i) {
        app.updateWork = 30;
        const uint32_t start = Platform::TickCount();
        app.UpdateAppStep(nullptr);
        elapsed = Platform::TickCount() - start;
    }
    EXPECT_EQ(elapsed, 30u);
}

// With the wait for the display's refresh, presents keep a refresh period
// (16 ms at 60 Hz) apart, taking virtual time; a repeatable run's presents
// take none, so its updates keep their 10 ms whether it draws or not.
TEST_F(ShellLoopTest, ARepeatableRunDoesNotWaitForTheRefreshWhenItPresents)
{
    for (const bool repeatable : {false, true}) {
        Orvo::AppInstance<TimedApp> app(dir);
        app.repeatableRun = repeatable;
        app.waitForVSync = true;
        app.Init();
        app.releaseLoading = true;
        CompleteTimedLoading(app);
        BusyWidget busy;
        busy.Resize(0, 0, 10, 10);
        app.widgetManager->AddWidget(&busy);
        const size_t from = app.presents.size();
        app.RunFor(500);
        const std::vector<uint32_t> gaps = app.PresentGaps(from);
        ASSERT_GE(gaps.size(), 20u) << repeatable;
        for (uint32_t gap : gaps) {
            if (repeatable)
                EXPECT_EQ(gap, 10u);
            else
                EXPECT_GE(gap, 16u);
        }
        app.widgetManager->RemoveWidget(&busy);
    }
}

// An application whose loading thread sleeps at random points, for a real
// time of its own, and which notes at which update and virtual tick it
// presents.
class DawdlingLoadApp : public TestApp {
public:
    DawdlingLoadApp(const TestSupport::TempDir& dir, unsigned seed) : TestApp(dir), random(seed)
    {
        autoStartLoading = false;
    }
    void LoadingThreadProc() override
    {
        for (int i = 0; i < 5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    }
    void PresentScreen(const Rect* dirty) override
    {
        presents.emplace_back(updatesRun, Platform::TickCount());
        TestApp::PresentScreen(dirty);
    }
    std::mt19937 random;
    std::vector<std::pair<int, uint32_t>> presents;
};

// A repeatable run (one on the virtual clock from the command line) updates
// and presents at the same updates and virtual times however long its
// loading thread takes: it loads before its first step.
TEST_F(ShellLoopTest, ARepeatableRunPresentsAlikeHoweverLongItsLoadingTakes)
{
    std::vector<std::pair<int, uint32_t>> presents[3];
    uint32_t ends[3] = {};
    for (int run = 0; run < 3; ++run) {
        Platform::UseVirtualClock(true, 100000);
        Orvo::AppInstance<DawdlingLoadApp> app(dir, unsigned(run) * 7919u);
        app.repeatableRun = true;
        app.Init();
        BusyWidget busy;
        busy.Resize(0, 0, 10, 10);
        app.widgetManager->AddWidget(&busy);
        app.StartLoadingThread();
        EXPECT_TRUE(app.loadingDone) << "the start waits for the loading thread";
        app.StepUntilUpdates(120);
        EXPECT_EQ(app.completions, 1);
        presents[run] = app.presents;
        ends[run] = Platform::TickCount();
        app.widgetManager->RemoveWidget(&busy);
    }
    ASSERT_GE(presents[0].size(), 100u);
    EXPECT_EQ(presents[1], presents[0]);
    EXPECT_EQ(presents[2], presents[0]);
    EXPECT_EQ(ends[1], ends[0]);
    EXPECT_EQ(ends[2], ends[0]);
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
