// Transfers in demos: a recorded run keeps each changed result with the
// body; a replayed run takes them from the stream without any connection
// and counts as finished once the final result is read.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/crash/http_transfer.hpp"
#include "tests/framework/app/shell_test_support.hpp"
#include "tests/framework/crash/loopback_server.hpp"

namespace {

using namespace Orvo;

// The transfer with its id settable, as a replaying process would number it.
class NumberedTransfer : public HTTPTransfer {
public:
    void SetTransferId(int32_t id) { transferId = id; }
    // Running, as after a request, with the test in the worker's place.
    void StartWithoutWorker(const std::string& url)
    {
        Prepare(url);
        running = true;
    }
    // What the worker does when it ends: the body, then the result.
    void FinishAs(int32_t code, const std::string& body)
    {
        content = body;
        result = code;
    }
};

// Plays the stream back from its start: recordedIds' transfers, in their
// order, poll for their results. Each must reach done with the body within
// a few polls, as a replayed run would see it.
void ExpectEachReplaysDone(ShellTest::TestApp& app, const std::vector<int32_t>& recordedIds,
                           const std::string& body)
{
    app.recordingDemo = false;
    app.playingDemo = true;
    app.demoStream.Reset();
    app.demoBuffer.SetReadBitPos(0);
    for (size_t i = 0; i < recordedIds.size(); ++i) {
        NumberedTransfer replay;
        replay.SendRequestString("127.0.0.1:1", "GET / HTTP/1.1\r\n\r\n");
        replay.SetTransferId(recordedIds[i]);
        int result = HTTP_RESULT_RUNNING;
        for (int poll = 0; poll < 4 && result == HTTP_RESULT_RUNNING; ++poll)
            result = replay.GetResultCode();
        ASSERT_EQ(result, HTTP_RESULT_DONE) << "transfer " << i << " of " << recordedIds.size();
        EXPECT_EQ(replay.GetContent(), body) << "transfer " << i;
    }
    app.playingDemo = false;
}

TEST(HttpDemoTest, RecordedResultsReplayWithoutAConnection)
{
    TestSupport::TempDir dir;
    ShellTest::TestApp app(dir);
    app.recordingDemo = true;
    int32_t recordedId = 0;
    {
        CrashTest::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody");
        NumberedTransfer t;
        t.SendRequestString(server.Url(), "GET / HTTP/1.1\r\n\r\n");
        recordedId = t.GetTransferId();
        int result = HTTP_RESULT_RUNNING;
        for (int i = 0; i < 500 && result == HTTP_RESULT_RUNNING; ++i) {
            result = t.GetResultCode();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(result, HTTP_RESULT_DONE);
    }
    ASSERT_GT(app.demoBuffer.GetDataBitSize(), 0);

    // Play the stream back from its start.
    app.recordingDemo = false;
    app.playingDemo = true;
    app.demoStream.Reset();
    app.demoBuffer.SetReadBitPos(0);
    NumberedTransfer replay;
    // Nothing listens here: a connection would fail.
    replay.SendRequestString("127.0.0.1:1", "GET / HTTP/1.1\r\n\r\n");
    replay.SetTransferId(recordedId + 1000);
    // Another transfer's record is left for its owner.
    EXPECT_EQ(replay.GetResultCode(), HTTP_RESULT_RUNNING);
    replay.SetTransferId(recordedId);
    int result = HTTP_RESULT_RUNNING;
    for (int i = 0; i < 4 && result == HTTP_RESULT_RUNNING; ++i)
        result = replay.GetResultCode();
    EXPECT_EQ(result, HTTP_RESULT_DONE);
    EXPECT_EQ(replay.GetContent(), "body");
    EXPECT_FALSE(replay.IsRunning());
    replay.WaitForFinish();  // returns at once: the replay has finished
    app.playingDemo = false;
}

// The worker ends while the caller polls: whatever moment it ends at, the
// result a poll returns is the one the demo holds, so the demo ends with
// the done result the caller saw (a replay that never finds it waits for
// ever). The moment is moved a little in each round, the caller polling
// without a pause.
TEST(HttpDemoTest, APollReturnsTheResultItRecordedWhenTheWorkerEndsMeanwhile)
{
    TestSupport::TempDir dir;
    ShellTest::TestApp app(dir);
    app.recordingDemo = true;
    std::vector<int32_t> ids;
    for (int round = 0; round < 100; ++round) {
        NumberedTransfer t;
        t.StartWithoutWorker("127.0.0.1:1");
        ids.push_back(t.GetTransferId());
        std::atomic<bool> polling{false};
        std::thread worker([&t, &polling, round] {
            while (!polling)
                std::this_thread::yield();
            for (std::atomic<int> spin{0}; spin < round * 37 % 1000; ++spin) {
            }
            t.FinishAs(HTTP_RESULT_DONE, "body");
        });
        int result = t.GetResultCode();
        ASSERT_EQ(result, HTTP_RESULT_RUNNING);
        polling = true;
        while (result == HTTP_RESULT_RUNNING)
            result = t.GetResultCode();
        worker.join();
        ASSERT_EQ(result, HTTP_RESULT_DONE);
    }
    ExpectEachReplaysDone(app, ids, "body");
}

// A caller that only waits for the end (and never polls afterwards) still
// leaves the final result in the demo, however the worker's end falls
// between the waits' checks.
TEST(HttpDemoTest, WaitingForTheEndRecordsTheFinalResult)
{
    TestSupport::TempDir dir;
    ShellTest::TestApp app(dir);
    app.recordingDemo = true;
    std::vector<int32_t> ids;
    CrashTest::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody");
    for (int round = 0; round < 3; ++round) {
        NumberedTransfer t;
        t.SendRequestString(server.Url(), "GET / HTTP/1.1\r\n\r\n");
        ids.push_back(t.GetTransferId());
        t.WaitForFinish();
        EXPECT_FALSE(t.IsRunning());
    }
    ExpectEachReplaysDone(app, ids, "body");
}

}  // namespace
