// The story end to end: a new player's first game plays the opening slides,
// hands over to the level loading, starts level 1-1 with its story, skips
// it, meets the tutorial guide; and the win screen's fireworks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/run_program.hpp"

namespace {

TestSupport::RunResult RunGame(const ScreensTest::DataFolder& folder, const std::string& switches)
{
    return TestSupport::RunProgram("cd '" + folder.dir.Path() + "' && XDG_RUNTIME_DIR='" + folder.dir.Path() +
                                   "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " +
                                   ORVO_GAME_PROGRAM + " " + switches);
}

TEST(StoryProgram, Explore)
{
    ScreensTest::DataFolder folder;
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Tester"));
    ScreensTest::DataFolder::ForgetProfiles();
    folder.dir.Write("script.txt",
                     "150 wait-loading\n"
                     "330 click 400 482\n"
                     "480 click 400 190\n"
                     "1500 click 400 482\n");
    std::string shots;
    for (int n = 1550; n <= 2600; n += 50)
        shots += " --screenshot-at=" + std::to_string(n) + ":s" + std::to_string(n) + ".png";
    const TestSupport::RunResult run =
        RunGame(folder, "--virtual-clock --input-script=script.txt --quit-after=2600" + shots);
    std::printf("%s\n", run.output.c_str());
    std::system(("cp " + folder.dir.Path() + "/*.png /tmp/storyrun/").c_str());
}

}  // namespace
