// The application object's demo recorder and player: a run on the real
// scheduler recorded through the command line and replayed from its file,
// the settings and synchronised values taken from the stream, the start-up
// refusals, the playback keys and skipping ahead, and the switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/rand.hpp"
#include "framework/base/common.hpp"
#include "framework/graphics/d3d_tester.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using namespace Orvo;

namespace {

using Trace = std::vector<std::string>;

// Logs the input it receives, and a few results of its updates, with the
// update count at which they happened.
class TraceWidget : public Widget {
public:
    TraceWidget(OrvoAppBase* app, Trace* trace) : mApp(app), mTrace(trace) { Resize(0, 0, 640, 480); }

    void Update() override
    {
        Widget::Update();
        if (mApp->updateCount % 25 == 0)
            Add("rand " + std::to_string(RandRange(1000)));
        if (mApp->updateCount == 5) {
            int probe = -1;
            const bool ok = mApp->RegistryReadInteger("Probe", &probe);
            Add("probe " + std::to_string(ok) + " " + std::to_string(probe));
        }
    }
    void MouseMove(int x, int y) override { Add("move " + Pos(x, y)); }
    void MouseDrag(int x, int y) override { Add("drag " + Pos(x, y)); }
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int count) override
    {
        Add("down " + Pos(x, y) + " " + std::to_string(button) + " " + std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override
    {
        Add("up " + Pos(x, y) + " " + std::to_string(button) + " " + std::to_string(count));
    }
    void MouseWheel(int delta) override { Add("wheel " + std::to_string(delta)); }
    void KeyDown(int key) override { Add("keydown " + std::to_string(key)); }
    void KeyUp(int key) override { Add("keyup " + std::to_string(key)); }
    void KeyChar(char c) override { Add("char " + std::to_string(int(c))); }

    void Add(const std::string& event) { mTrace->push_back("u" + std::to_string(mApp->updateCount) + " " + event); }
    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    OrvoAppBase* mApp;
    Trace* mTrace;
};

// A widget that changes in every update, so that every draw presents.
class Ticker : public Widget {
public:
    void Update() override
    {
        Widget::Update();
        MarkDirty();
    }
};

// The shell's test application with a trace widget, a loading thread that
// may take a while, and the 3D test's results passed through the stream at
// every display initialisation.
class DemoApp : public ShellTest::TestApp {
public:
    explicit DemoApp(const TestSupport::TempDir& dir) : TestApp(dir) {}
    ~DemoApp() override
    {
        if (widget) {
            widgetManager->RemoveWidget(widget.get());
            widget.reset();
        }
    }

    void InitWithWidget(const std::string& commandLine)
    {
        SetCommandLine(commandLine);
        Init();
        if (shutdown)
            return;
        widget = std::make_unique<TraceWidget>(this, &trace);
        widgetManager->AddWidget(widget.get());
        widgetManager->SetFocus(widget.get());
    }
    void LoadingThreadProc() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(loadingMs));
        // Held until the test lets loading end (at most 10 seconds).
        for (int i = 0; i < 10000 && loadingGate != nullptr && !loadingGate->load() && !LoadingShouldStop(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void LoadingThreadCompleted() override
    {
        TestApp::LoadingThreadCompleted();
        trace.push_back("u" + std::to_string(updateCount) + " loaded");
    }
    void PreDisplayInitHook() override
    {
        DemoSyncString(testFailure);
        DemoSyncBool(testFresh);
    }
    bool Redraw() override
    {
        ++redraws;
        const int presented = drawCount.load();
        const bool result = TestApp::Redraw();
        if (drawCount.load() != presented)
            presentedAt.push_back(updateCount);
        return result;
    }
    void RunUntilShutdown()
    {
        // A replay that lost its way would run on without its close.
        for (long i = 0; i < 20000000 && !shutdown && updateCount < 2000; ++i)
            UpdateAppStep(nullptr);
    }
    void RunUntilUpdate(int32_t n)
    {
        for (long i = 0; i < 20000000 && !shutdown && updateCount < n; ++i)
            UpdateAppStep(nullptr);
    }

    Trace trace;
    std::unique_ptr<TraceWidget> widget;
    int loadingMs = 0;
    const std::atomic<bool>* loadingGate = nullptr;
    std::vector<int32_t> presentedAt;  // the update count at each present
    std::string testFailure;
    bool testFresh = false;
    int redraws = 0;
};

int StoredInteger(Platform::SettingsStore& store, const std::string& name)
{
    Platform::SettingValue v;
    if (!store.GetValue("SOFTWARE\\OrvoTest\\Shell", name, v) || v.data.size() != 4)
        return -1;
    return int(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24));
}

void StoreInteger(Platform::SettingsStore& store, const std::string& name, int value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    ASSERT_TRUE(store.SetValue("SOFTWARE\\OrvoTest\\Shell", name, 4, bytes, 4));
}

class DemoAppTest : public ::testing::Test {
protected:
    // Records a run: loading, pointer moves near and far, a click, a drag,
    // keys with a typed character, the wheel; closed at update 120.
    Trace Record(const std::string& demo)
    {
        Orvo::AppInstance<DemoApp> app(dir);
        StoreInteger(*app.store, "Probe", 7);
        StoreInteger(*app.store, "SfxVolume", 40);
        app.testFailure = "No 3D on this machine";
        app.testFresh = true;
        app.autoEnable3D = true;  // the display runs its capability test
        app.InitWithWidget("prog -record -demofile=" + demo);
        EXPECT_TRUE(app.recordingDemo);
        const D3DTester* tester = app.ddInterface->GetD3DTester();
        EXPECT_NE(tester, nullptr);
        if (tester != nullptr)
            recordedTest = tester->failureReason + "|" + tester->warning + "|" + std::to_string(tester->fresh);
        app.StartLoadingThread();
        auto at = [&](int32_t n) { app.RunUntilUpdate(n); };
        at(10);
        app.headless->InjectMouseMove(100, 100);
        app.headless->InjectMouseMove(131, 100);  // 31 pixels: a short move
        at(20);
        app.headless->InjectMouseMove(400, 300);  // far
        app.headless->InjectMouseButton(1, true, 400, 300);
        at(22);
        app.headless->InjectMouseMove(410, 305);  // dragged with the button held
        app.headless->InjectMouseButton(1, false, 410, 305);
        at(40);
        app.headless->InjectKeyPress('A', "a");
        app.headless->InjectWheel(-1, 410, 305);
        at(75);
        app.headless->InjectMouseButton(2, true, 12, 7);
        app.headless->InjectMouseButton(2, false, 12, 7);
        at(120);
        app.headless->InjectClose();
        app.RunUntilShutdown();
        EXPECT_TRUE(app.shutdown);
        return app.trace;
    }

    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
    std::string recordedTest;  // the capability test's results when recorded
};

TEST_F(DemoAppTest, ARecordedRunReplaysTheSameInputSettingsAndRandomNumbersAtTheSameUpdates)
{
    const std::string demo = dir.File("run.dmo");
    const Trace recorded = Record(demo);
    ASSERT_TRUE(Platform::FileExists(demo));

    Orvo::AppInstance<DemoApp> app(dir);
    // The settings changed since the recording: playback sees the recorded
    // ones and leaves the store alone.
    StoreInteger(*app.store, "Probe", 99);
    StoreInteger(*app.store, "MusicVolume", 33);
    StoreInteger(*app.store, "SfxVolume", 90);
    StoreInteger(*app.store, "InProgress", 0);
    app.loadingMs = 30;  // loading takes longer than it did when recorded
    app.autoEnable3D = true;
    app.InitWithWidget("prog -play -demofile=" + demo);
    ASSERT_TRUE(app.playingDemo);
    ASSERT_FALSE(app.shutdown);
    // The settings read at start-up are the recorded run's.
    EXPECT_DOUBLE_EQ(app.sfxVolume, 0.40);
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
    // The synchronised values and the capability test's results (the test
    // itself does not run) come from the recording.
    EXPECT_EQ(app.testFailure, "No 3D on this machine");
    EXPECT_TRUE(app.testFresh);
    const D3DTester* tester = app.ddInterface->GetD3DTester();
    ASSERT_NE(tester, nullptr);
    EXPECT_EQ(tester->failureReason + "|" + tester->warning + "|" + std::to_string(tester->fresh), recordedTest);
    EXPECT_EQ(recordedTest.substr(recordedTest.size() - 2), "|1");  // a first run: a fresh result
    app.StartLoadingThread();
    app.RunUntilUpdate(30);
    // Live input is ignored while the demo plays.
    app.headless->InjectMouseButton(1, true, 5, 5);
    app.headless->InjectMouseButton(1, false, 5, 5);
    app.headless->InjectKeyPress('B', "");
    app.RunUntilShutdown();

    EXPECT_EQ(app.trace, recorded);
    EXPECT_EQ(app.updateCount, 120);
    EXPECT_EQ(StoredInteger(*app.store, "MusicVolume"), 33);
    EXPECT_EQ(StoredInteger(*app.store, "InProgress"), 0);  // not marked as a run that never ended
    // The recorded run saw what the script did.
    auto has = [&](const std::string& entry) {
        return std::find(recorded.begin(), recorded.end(), entry) != recorded.end();
    };
    EXPECT_TRUE(has("u5 probe 1 7"));
    EXPECT_TRUE(has("u20 down 400,300 0 1")) << ::testing::PrintToString(recorded);
    EXPECT_TRUE(has("u22 drag 410,305"));
    EXPECT_TRUE(has("u40 char 97"));
    EXPECT_TRUE(has("u40 wheel -1"));
    EXPECT_TRUE(has("u75 down 12,7 1 1"));
}

TEST_F(DemoAppTest, AReplayPresentsAtTheRecordedUpdatesHoweverLongItsOwnLoadingTakes)
{
    // Recorded while loading took until update 60; the replay's own loading
    // is done at once. Presents are spaced while loading runs, and that
    // must follow the recording, not the replay's own loading thread.
    const std::string demo = dir.File("loading.dmo");
    std::vector<int32_t> recorded;
    {
        std::atomic<bool> loaded{false};
        Ticker ticker;
        Orvo::AppInstance<DemoApp> app(dir);
        app.loadingGate = &loaded;
        app.InitWithWidget("prog -record -demofile=" + demo);
        ASSERT_TRUE(app.recordingDemo);
        app.widgetManager->AddWidget(&ticker);
        app.StartLoadingThread();
        app.RunUntilUpdate(60);
        loaded = true;
        app.WaitForLoadingThread();
        app.RunUntilUpdate(100);
        app.headless->InjectClose();
        app.RunUntilShutdown();
        ASSERT_TRUE(app.shutdown);
        recorded = app.presentedAt;
        const auto loadedAt = std::find_if(app.trace.begin(), app.trace.end(), [](const std::string& entry) {
            return entry.find(" loaded") != std::string::npos;
        });
        ASSERT_NE(loadedAt, app.trace.end());
        EXPECT_GE(std::atoi(loadedAt->c_str() + 1), 60);
    }
    Ticker ticker;
    Orvo::AppInstance<DemoApp> app(dir);
    app.InitWithWidget("prog -play -demofile=" + demo);
    ASSERT_TRUE(app.playingDemo);
    app.widgetManager->AddWidget(&ticker);
    app.StartLoadingThread();
    app.RunUntilShutdown();
    EXPECT_EQ(app.updateCount, 100);
    EXPECT_EQ(app.presentedAt, recorded);
    // Before loading ended the presents were spaced: fewer than one per
    // update.
    EXPECT_LT(std::count_if(recorded.begin(), recorded.end(), [](int32_t u) { return u < 60; }), 30)
        << ::testing::PrintToString(recorded);
}

TEST_F(DemoAppTest, PlaybackKeysSkipToTheEndWithoutDrawingAndStepOneUpdate)
{
    const std::string demo = dir.File("keys.dmo");
    Record(demo);

    Orvo::AppInstance<DemoApp> app(dir);
    app.InitWithWidget("prog -play -demofile=" + demo);
    ASSERT_TRUE(app.playingDemo);
    app.StartLoadingThread();
    app.RunUntilUpdate(30);

    // 'p' pauses: steps go by without updates; 'n' then runs exactly one
    // update and draws it.
    app.headless->InjectKeyPress('P', "p");
    app.Steps(20);
    const int32_t paused = app.updateCount;
    app.Steps(200);
    EXPECT_EQ(app.updateCount, paused);
    EXPECT_TRUE(app.paused);
    const int drawsBefore = app.redraws;
    app.headless->InjectKeyPress('N', "n");
    app.Steps(200);
    EXPECT_EQ(app.updateCount, paused + 1);
    EXPECT_EQ(app.redraws, drawsBefore + 1);

    // '0' jumps to the end: the remaining updates run without a draw, muted
    // meanwhile, and the recorded close ends the run at its update.
    const int muteCount = app.muteCount;
    app.headless->InjectKeyPress('P', "p");
    app.headless->InjectKeyPress('0', "0");
    app.Steps(5);
    EXPECT_EQ(app.demoJumpTarget, app.demoEndTick);
    const int draws = app.redraws;
    app.RunUntilShutdown();
    EXPECT_EQ(app.updateCount, 120);
    EXPECT_EQ(app.redraws, draws);
    EXPECT_EQ(app.muteCount, muteCount);
    // The typed characters steered the playback and reached no widget.
    for (const std::string& entry : app.trace)
        EXPECT_EQ(entry.find("keydown 80"), std::string::npos) << entry;
}

TEST_F(DemoAppTest, StartUpRefusalsShowTheirMessageAndExitWithAFailure)
{
    const std::string wrongVersion = dir.File("other.dmo");
    {
        DemoApp recorder(dir);
        recorder.productVersion = "9.9 other";
        recorder.recordingDemo = true;
        recorder.demoFileName = wrongVersion;
        recorder.demoBuffer.WriteBits(0, 8);
    }
    struct Case {
        std::string commandLine;
        std::string message;
        int exitCode;
    } cases[] = {
        {"prog -play -demofile=" + dir.File("none.dmo"), "Demo file not found: " + dir.File("none.dmo"),
         OrvoAppBase::kExitFailure},
        {"prog -play -demofile=" + wrongVersion, "This demo file appears to be for '9.9 other'",
         OrvoAppBase::kExitFailure},
        {"prog -record -PLAY", "Invalid command line parameter: -PLAY", OrvoAppBase::kExitUsage},
    };
    for (const Case& c : cases) {
        Orvo::AppInstance<DemoApp> app(dir);
        app.InitWithWidget(c.commandLine);
        EXPECT_TRUE(app.shutdown) << c.commandLine;
        EXPECT_FALSE(app.playingDemo);
        EXPECT_EQ(app.exitCodes, std::vector<int>{c.exitCode}) << c.commandLine;
        EXPECT_EQ(app.hwnd, 0u);  // before the window exists
        ASSERT_EQ(app.headless->MessageBoxLog().size(), 1u) << c.commandLine;
        EXPECT_EQ(app.headless->MessageBoxLog()[0].text, c.message);
    }
    // The string table's entry replaces the text of an unknown switch.
    Orvo::AppInstance<DemoApp> app(dir);
    app.SetString("INVALID_COMMANDLINE_PARAM", L"Unbekannt: ");
    app.InitWithWidget("\"/opt/my prog\" -x");
    ASSERT_EQ(app.headless->MessageBoxLog().size(), 1u);
    EXPECT_EQ(app.headless->MessageBoxLog()[0].text, "Unbekannt: -x");
}

TEST_F(DemoAppTest, SwitchesSetTheirFieldsAndLaterOnesWin)
{
    Orvo::AppInstance<DemoApp> app(dir);
    SetAppDataFolder(dir.File("appdata") + "/");
    app.SetCommandLine("prog -play -record \"-demofile=/tmp/with space/x.dmo\" -screensaver -changedir=/srv/game");
    app.ReadCommandLine();
    EXPECT_TRUE(app.commandLineRead);
    EXPECT_TRUE(app.recordingDemo);
    EXPECT_FALSE(app.playingDemo);
    EXPECT_EQ(app.demoFileName, "/tmp/with space/x.dmo");
    EXPECT_TRUE(app.screenSaverMode);
    EXPECT_EQ(app.executableFolder, "/srv/game");

    // A relative demo file lies in the application-data folder.
    app.ParseCommandLine("-demofile=mine.dmo");
    EXPECT_EQ(app.demoFileName, dir.File("appdata") + "/mine.dmo");
    SetAppDataFolder("");

    // The program path alone, or an unclosed quoted one, reads nothing.
    DemoApp quiet(dir);
    quiet.SetCommandLine("\"/opt/my prog -PLAY");
    quiet.ReadCommandLine();
    EXPECT_TRUE(quiet.headless->MessageBoxLog().empty());
}

TEST_F(DemoAppTest, AFailedDemoFileWriteIsReportedAndAMissingFolderIsMade)
{
    FILE* plain = std::fopen(dir.File("plain").c_str(), "wb");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);
    Orvo::AppInstance<DemoApp> app(dir);
    app.recordingDemo = true;
    app.demoFileName = dir.File("plain") + "/run.dmo";  // a folder that is a file
    EXPECT_FALSE(app.WriteDemoFile());
    // The lost recording ends the program with a failure.
    EXPECT_EQ(OrvoAppBase::ExitStatus(), OrvoAppBase::kExitFailure);
    app.recordingDemo = false;
    app.demoFileName = dir.File("sub/dir/run.dmo");
    EXPECT_FALSE(app.WriteDemoFile());  // nothing recorded, nothing written
    app.recordingDemo = true;
    EXPECT_TRUE(app.WriteDemoFile());  // its folder is made
    EXPECT_TRUE(Platform::FileExists(app.demoFileName));
    app.recordingDemo = false;
}

TEST(DemoAppDeathTest, CrashSwitchEndsTheProcessAsACrash)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OrvoAppBase app;
            app.HandleCmdLineParam("-crash", "");
        },
        "");
}

}  // namespace
