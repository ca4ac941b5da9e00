// Transfers in demos: a recorded run keeps each changed result with the
// body; a replayed run takes them from the stream without any connection
// and counts as finished once the final result is read.
#include <chrono>
#include <string>
#include <thread>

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
};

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

}  // namespace
