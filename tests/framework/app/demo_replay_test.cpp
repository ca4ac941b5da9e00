// A scripted run of a small widget tree recorded into a demo file and
// replayed from it: the widgets must see the same input at the same update
// steps and draw the same random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/demo_file.hpp"
#include "framework/app/demo_recording.hpp"
#include "framework/app/demo_stream.hpp"
#include "framework/app/rand.hpp"
#include "tests/framework/widgets/widget_test_support.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;
using Platform::MakeLParam;
using Platform::Message;
using Platform::MessageKind;

namespace {

// Passes replayed input to the widget manager as the message replay would.
class WidgetSink : public DemoPlaybackSink {
public:
    // Keeps a plain pointer and owns nothing, so the manager has to outlive the sink. The replay
    // below declares its sink after the scene, which makes it go first.
    explicit WidgetSink(WidgetManager* manager) : mManager(manager) {}
    void DemoMouseMove(int x, int y) override { mManager->MouseMove(x, y); }
    // Unlike Deliver, this makes no move of its own. The recorder writes a move record ahead of a
    // button record, even for an unchanged position, so DemoMouseMove has already placed the
    // pointer when the button arrives.
    void DemoMouseButton(int x, int y, int button, bool down) override
    {
        if (down)
            mManager->MouseDown(x, y, button);
        else
            mManager->MouseUp(x, y, button);
    }
    void DemoActivation(bool) override {}
    void DemoMinimized(bool) override {}
    void DemoKeyDown(int key) override { mManager->KeyDown(key); }
    void DemoKeyUp(int key) override { mManager->KeyUp(key); }
    void DemoChar(int c) override { mManager->KeyChar(char(c)); }
    void DemoClose() override {}
    void DemoMouseEnter() override {}
    void DemoMouseLeave(int x, int y) override { mManager->MouseExit(x, y); }
    void DemoLoadingComplete() override {}
    void DemoMouseWheel(int notches) override { mManager->MouseWheel(notches); }
    void DemoDisplayMode(bool, int) override {}
    // The replay here is expected to run to its end, so any stop is a test failure. It does not
    // abort the loop, and the log comparison still runs and shows how far the replay came.
    void DemoPlaybackStopped(const std::string& reason) override { ADD_FAILURE() << reason; }

private:
    WidgetManager* mManager;
};

// The live run's delivery of one window message.
void Deliver(WidgetManager* manager, const Message& m)
{
    const int x = Platform::LowWordSigned(m.lparam);
    const int y = Platform::HighWordSigned(m.lparam);
    switch (m.kind) {
    case MessageKind::MouseMove: manager->MouseMove(x, y); break;
    case MessageKind::LButtonDown: manager->MouseMove(x, y); manager->MouseDown(x, y, 1); break;
    case MessageKind::LButtonUp: manager->MouseMove(x, y); manager->MouseUp(x, y, 1); break;
    case MessageKind::RButtonDown: manager->MouseMove(x, y); manager->MouseDown(x, y, -1); break;
    case MessageKind::RButtonUp: manager->MouseMove(x, y); manager->MouseUp(x, y, -1); break;
    case MessageKind::KeyDown: manager->KeyDown(int(m.wparam)); break;
    case MessageKind::KeyUp: manager->KeyUp(int(m.wparam)); break;
    case MessageKind::Char: manager->KeyChar(char(m.wparam)); break;
    // The wheel delta is the signed high word, 120 per notch. The script's -240 is stored as
    // 0xFF10 in the high word, reads back as -240 and gives -2 notches.
    case MessageKind::MouseWheel: manager->MouseWheel(Platform::HighWordSigned(int64_t(m.wparam)) / 120); break;
    default: break;
    }
}

// Two widgets side by side; the right one has the focus and draws a random
// number in every update.
struct Scene {
    // The order of these members matters: they are destroyed from last to first, so the widgets go
    // before the log they write to.
    OrvoTest::TestApp app;
    OrvoTest::Log log;
    std::unique_ptr<OrvoTest::LogWidget> left;
    std::unique_ptr<OrvoTest::LogWidget> right;

    Scene()
    {
        left = std::make_unique<OrvoTest::LogWidget>(&log, "left", 0, 0, 100, 100);
        right = std::make_unique<OrvoTest::LogWidget>(&log, "right", 100, 0, 100, 100);
        // Makes the random sequence visible in the log. A generator that is seeded differently, or
        // drawn from once too often, then shows up as a differing "rand" line at a known step.
        right->onUpdate = [this] { log.push_back("rand " + std::to_string(RandRange(1000))); };
        app.widgetManager->AddWidget(left.get());
        app.widgetManager->AddWidget(right.get());
        app.widgetManager->SetFocus(right.get());
    }
    ~Scene()
    {
        // The manager was given plain pointers while this struct owns the widgets. They are taken
        // out here because the unique_ptrs free them as soon as this body ends.
        app.widgetManager->RemoveWidget(left.get());
        app.widgetManager->RemoveWidget(right.get());
    }
};

Message Msg(MessageKind kind, uint64_t wparam, int64_t lparam = 0)
{
    return Message{1, kind, wparam, lparam};
}

}  // namespace

TEST(DemoReplayTest, RecordedRunReplaysIdenticallyFromItsFile)
{
    // Ticks must not decrease: the recording loop only looks at the next entry, so one with an
    // earlier tick would never match and would hold back the rest. The gaps from 5 to 25 and from
    // 27 to 70 are longer than the 15 steps a single record can span, so fillers are covered as
    // well.
    const std::vector<std::pair<int32_t, Message>> script = {
        {1, Msg(MessageKind::MouseMove, 0, MakeLParam(10, 10))},
        {2, Msg(MessageKind::MouseMove, 0, MakeLParam(30, 40))},
        {2, Msg(MessageKind::LButtonDown, 0, MakeLParam(30, 40))},
        {3, Msg(MessageKind::LButtonUp, 0, MakeLParam(31, 40))},
        {5, Msg(MessageKind::MouseMove, 0, MakeLParam(150, 20))},
        {25, Msg(MessageKind::KeyDown, 0x41)},
        {25, Msg(MessageKind::Char, 'a')},
        {26, Msg(MessageKind::KeyUp, 0x41)},
        {27, Msg(MessageKind::MouseWheel, uint64_t(uint16_t(int16_t(-240))) << 16)},
        {70, Msg(MessageKind::RButtonDown, 0, MakeLParam(160, 25))},
        {71, Msg(MessageKind::RButtonUp, 0, MakeLParam(160, 25))},
    };
    // Nine steps run after the last input at 71, so the logs also compare updates and random
    // numbers that follow the end of the script.
    const int32_t lastTick = 80;
    const int32_t seed = 4242;
    TestSupport::TempDir dir;

    OrvoTest::Log recordedLog;
    {
        Scene scene;
        Buffer demoBuffer;
        DemoStream recorder(demoBuffer);
        // Must come before the first step and use the seed that is saved below, because the replay
        // starts its generator from the file.
        SeedRand(uint32_t(seed));
        size_t next = 0;
        for (int32_t tick = 1; tick <= lastTick; ++tick) {
            for (; next < script.size() && script[next].first == tick; ++next) {
                // Input for a tick is recorded and delivered before that tick's update. The replay
                // loop keeps the same order of input, "step" line and update; a different order in
                // either loop would shift log lines and fail the comparison.
                recorder.RecordMessage(script[next].second, tick);
                Deliver(scene.app.widgetManager, script[next].second);
            }
            scene.log.push_back("step " + std::to_string(tick));
            scene.app.UpdateAppStep(nullptr);
        }
        ASSERT_TRUE(SaveDemoFile(dir.File("run.dmo"), seed, "test 1", {}, lastTick, demoBuffer));
        recordedLog = scene.log;
    }

    OrvoTest::Log replayedLog;
    {
        Scene scene;
        Buffer demoBuffer;
        DemoStream player(demoBuffer);
        int32_t loadedSeed = 0, endTick = 0;
        std::vector<DemoJumpPoint> points;
        std::string error;
        SeedRand(1);  // the recorded seed must replace whatever was there
        ASSERT_TRUE(LoadDemoRecording(dir.File("run.dmo"), "test 1", demoBuffer, player, loadedSeed, points, endTick,
                                      error))
            << error;
        EXPECT_EQ(endTick, lastTick);
        WidgetSink sink(scene.app.widgetManager);
        for (int32_t tick = 1; tick <= endTick; ++tick) {
            player.ProcessDue(tick, sink);
            scene.log.push_back("step " + std::to_string(tick));
            scene.app.UpdateAppStep(nullptr);
        }
        // Each recorded bit has to be used up by the end tick. Records left over would mean that
        // the replay had fallen behind the recording.
        EXPECT_TRUE(demoBuffer.AtEnd());
        replayedLog = scene.log;
    }

    // The live run saw the script's input.
    auto has = [&](const std::string& entry) {
        return std::find(recordedLog.begin(), recordedLog.end(), entry) != recordedLog.end();
    };
    // Equal logs alone would also be found if neither run had received any input, so two entries
    // are looked up first: key 0x41 as 65, and the wheel, both at the focused widget.
    EXPECT_TRUE(has("right:KeyDown 65"));
    EXPECT_TRUE(has("right:Wheel -2"));
    EXPECT_EQ(replayedLog, recordedLog);
}
