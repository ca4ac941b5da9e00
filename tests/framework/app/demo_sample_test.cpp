// A whole run of the sample application recorded with "-record -demofile"
// and replayed with "-play -demofile": the replay's widgets receive the same
// input at the same updates and it ends on the same frame. Scripted runs on
// the virtual clock repeat in the same way without a recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/app/sample_app_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

#ifdef ORVO_HAVE_SAMPLEAPP

using SampleAppTest::Env;
using SampleAppTest::InFolder;
using SampleAppTest::RunProgram;
using SampleAppTest::RunResult;

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!Platform::ReadWholeFile(path, bytes))
        return std::string();
    return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<ImageLib::Image> LoadFrame(const std::string& path)
{
    return std::unique_ptr<ImageLib::Image>(ImageLib::LoadImageFile(path, false));
}

TEST(DemoSampleTest, AScriptedRunRecordedToAFileReplaysToTheSameEventsAndFinalFrame)
{
    TestSupport::TempDir dir;
    const std::string demo = dir.File("run.dmo");
    const std::string common = Env(dir, "headless") + TestSupport::SampleAppProgram() + InFolder(dir) + " --virtual-clock -demofile='" + demo + "'";

    const RunResult recorded = RunProgram(common + " -record --scripted-input --quit-after=80 --trace='" +
                                          dir.File("recorded.txt") + "' --screenshot='" + dir.File("recorded.png") +
                                          "'");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    EXPECT_NE(recorded.output.find("updates 80"), std::string::npos) << recorded.output;
    ASSERT_TRUE(Platform::FileExists(demo));

    // No script and no quit: only the demo drives the replay, and its
    // recorded close ends it.
    const RunResult played = RunProgram(common + " -play --trace='" + dir.File("played.txt") + "' --screenshot='" +
                                        dir.File("played.png") + "'");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("updates 80"), std::string::npos) << played.output;

    const std::string recordedTrace = ReadText(dir.File("recorded.txt"));
    const std::string playedTrace = ReadText(dir.File("played.txt"));
    // The script reached the field: the dialog was closed by its button,
    // then clicks, keys with a random colour, and the wheel.
    for (const char* event : {"u12 dialog closed", "u20 down 0 1 500,400", "u21 drag 531,380", "u30 keydown 39",
                              "u30 colour ", "u40 wheel -2", "u55 down 1 1 100,60"})
        EXPECT_NE(recordedTrace.find(event), std::string::npos) << event << "\n" << recordedTrace;
    EXPECT_EQ(playedTrace, recordedTrace);

    const auto recordedFrame = LoadFrame(dir.File("recorded.png"));
    const auto playedFrame = LoadFrame(dir.File("played.png"));
    ASSERT_TRUE(recordedFrame && playedFrame);
    ASSERT_EQ(recordedFrame->mWidth, playedFrame->mWidth);
    ASSERT_EQ(recordedFrame->mHeight, playedFrame->mHeight);
    const size_t pixels = size_t(recordedFrame->mWidth) * size_t(recordedFrame->mHeight);
    size_t differing = 0;
    for (size_t i = 0; i < pixels; ++i)
        differing += recordedFrame->GetBits()[i] != playedFrame->GetBits()[i];
    EXPECT_EQ(differing, 0u);
    // The frame shows what the input did: a click marker where the field
    // was clicked, and the dialog gone.
    const uint32_t marker = playedFrame->GetBits()[400 * playedFrame->mWidth + 500];
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((marker >> shift) & 0xFF), 240, 2) << std::hex << marker;
}

// The random seed comes from the clock; on the virtual clock it is the same
// in every run, so two scripted runs, started some time apart, draw the same
// random colours and end on the same frame.
TEST(DemoSampleTest, ScriptedRunsOnTheVirtualClockRepeatTheirRandomColours)
{
    std::string traces[2];
    std::unique_ptr<ImageLib::Image> frames[2];
    for (int run = 0; run < 2; ++run) {
        TestSupport::TempDir dir;
        const RunResult result =
            RunProgram(Env(dir, "headless") + TestSupport::SampleAppProgram() + InFolder(dir) + " --virtual-clock --scripted-input --quit-after=60 --trace='" +
                       dir.File("trace.txt") + "' --screenshot='" + dir.File("last.png") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.output;
        traces[run] = ReadText(dir.File("trace.txt"));
        frames[run] = LoadFrame(dir.File("last.png"));
        ASSERT_NE(frames[run], nullptr);
        // The second run starts on another millisecond of the real clock.
        if (run == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const size_t colour = traces[0].find("colour ");
    ASSERT_NE(colour, std::string::npos) << traces[0];
    EXPECT_EQ(traces[1], traces[0]);
    ASSERT_EQ(frames[0]->mWidth * frames[0]->mHeight, frames[1]->mWidth * frames[1]->mHeight);
    const size_t pixels = size_t(frames[0]->mWidth) * size_t(frames[0]->mHeight);
    EXPECT_TRUE(std::equal(frames[0]->GetBits(), frames[0]->GetBits() + pixels, frames[1]->GetBits()));
}

#endif

}  // namespace
