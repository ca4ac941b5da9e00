// The game program on data whose resources do not load: the failure is told
// ("FATAL ERROR") and the program ends with a failure status, whether the
// start-up group or the loading thread's group is broken.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/orvo_app_base.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"

namespace {

// The manifest with one resource path replaced by a file that is not there.
std::function<std::string(std::string)> Breaking(const std::string& path)
{
    return [path](std::string manifest) {
        const size_t at = manifest.find(path);
        EXPECT_NE(at, std::string::npos) << path;
        return at == std::string::npos ? manifest : manifest.replace(at, path.size(), "\"no_such_file\"");
    };
}

TEST(ResourceFailureProgram, AResourceThatDoesNotLoadEndsTheGameWithAFailure)
{
    for (const char* path : {"\"general.txt\"", "\"blip\""}) {
        ScreensTest::DataFolder folder(Breaking(path));
        // The loading thread's failure ends the run through its main loop;
        // --quit-after only bounds a run that would not end.
        const TestSupport::RunResult run = ScreensTest::RunGame(folder, "--quit-after=3000");
        EXPECT_EQ(run.exitCode, Orvo::OrvoAppBase::kExitFailure) << path << "\n" << run.output;
    }
}

// A game sound missing: the loading thread's failure is told by the file's
// name in the game's folder, not as a fatal error of the program.
TEST(ResourceFailureProgram, AMissingGameSoundIsToldByItsFile)
{
    ScreensTest::DataFolder folder(Breaking("\"blip\""));
    // The headless window's message boxes are told on the debug output.
    const TestSupport::RunResult run = TestSupport::RunProgram(
        "cd '" + folder.dir.Path() + "' && XDG_RUNTIME_DIR='" + folder.dir.Path() +
        "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat ORVO_DEBUG_LOG=debug.txt " +
        TestSupport::GameProgram() + " --quit-after=3000");
    EXPECT_EQ(run.exitCode, Orvo::OrvoAppBase::kExitFailure) << run.output;
    const std::string told = folder.dir.Read("debug.txt");
    EXPECT_NE(told.find(": The game cannot start: its sound file \"data/sound/no_such_file\" (.wav or .ogg) is "
                        "missing. ->"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("FATAL ERROR"), std::string::npos) << told;
}

}  // namespace
