// A whole run of the sample application recorded with "-record -demofile"
// and replayed with "-play -demofile": the replay's widgets receive the same
// input at the same updates and it ends on the same frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "platform/files.hpp"
#include "tests/framework/app/sample_app_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

#ifdef ORVO_SAMPLEAPP

using SampleAppTest::Env;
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
    const std::string common = Env(dir, "headless") + ORVO_SAMPLEAPP " --virtual-clock -demofile='" + demo + "'";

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

#endif

}  // namespace
