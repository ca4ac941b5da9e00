// A scripted run of the game program on the virtual clock repeats: whether
// its frames are drawn or only the screenshots' (--draw-only-shots) changes
// neither what it plays nor what its screenshots show.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files/files.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"

namespace {

using ScreensTest::RunGame;
using ScreensTest::Shot;

// The updates looked at: the loading screen, the play fading in, the hero
// standing under the tutorial's plate (odd and even updates, as the screens
// ask to be drawn at every other one), and the hero steering after the
// pointer with the camera following him.
const int kShotUpdates[] = {41, 151, 260, 401, 560, 777, 1001, 1300, 1501};

// One run of the test map: a click leaves the loading screen and the pointer
// then stands far to the right of the hero; Enter closes the tutorial's
// plate, and once the pointer moves again the hero steers after it, through
// the row of coins and past the dog. How he steers hangs on where the pointer
// lies against him on the screen.
struct ScriptedRun {
    ScreensTest::DataFolder folder;
    TestSupport::RunResult result;

    explicit ScriptedRun(const std::string& extraSwitches)
    {
        gOptionFullScreen = 0;
        EXPECT_TRUE(AddProfile("Tester"));
        ScreensTest::DataFolder::ForgetProfiles();
        std::vector<uint8_t> bytes;
        for (const char* ext : {".map", ".wrf"}) {
            EXPECT_TRUE(Platform::ReadWholeFile(std::string(TestSupport::GameDataDir()) + "/data/maps/first_test" + ext, bytes));
            folder.dir.Write(std::string("test") + ext, std::string(bytes.begin(), bytes.end()));
        }
        folder.dir.Write("script.txt", "0 wait-loading\n"
                                       "100 click 400 482\n"
                                       "200 move 780 420\n"
                                       "1100 key 13\n"
                                       "1110 move 790 430\n");
        std::string switches = "--virtual-clock --input-script=script.txt --quit-after=1510 " + extraSwitches;
        for (int update : kShotUpdates)
            switches += " --screenshot-at=" + std::to_string(update) + ":at" + std::to_string(update) + ".png";
        result = RunGame(folder, switches);
    }
    int Updates() const
    {
        std::smatch m;
        return std::regex_search(result.output, m, std::regex("updates (\\d+) draws")) ? std::stoi(m[1]) : -1;
    }
    std::string File(const std::string& name) const { return folder.dir.Read(name); }
};

TEST(ScriptedRun, DrawingOnlyTheScreenshotsChangesNeitherThePlayNorItsFrames)
{
    ScriptedRun drawn("");
    ScriptedRun shotsOnly("--draw-only-shots");
    ASSERT_EQ(drawn.result.exitCode, 0) << drawn.result.output;
    ASSERT_EQ(shotsOnly.result.exitCode, 0) << shotsOnly.result.output;
    // Every update of the script ran, none was spent waiting for loading.
    EXPECT_EQ(drawn.Updates(), 1510) << drawn.result.output;
    EXPECT_EQ(shotsOnly.Updates(), 1510) << shotsOnly.result.output;

    for (int update : kShotUpdates) {
        const std::string name = "at" + std::to_string(update) + ".png";
        auto a = Shot(drawn.folder, name);
        auto b = Shot(shotsOnly.folder, name);
        ASSERT_TRUE(a != nullptr && b != nullptr) << name;
        int differing = 0;
        for (int i = 0; i < a->mWidth * a->mHeight; ++i)
            differing += a->mBits[i] != b->mBits[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << name;
    }
    // What was played is kept alike: the lives and score of the player.
    const std::string profile = drawn.File("profile.dat");
    EXPECT_FALSE(profile.empty());
    EXPECT_EQ(shotsOnly.File("profile.dat"), profile);
}

}  // namespace
