// The story end to end: a new player's first game plays the opening slides,
// hands over to the level loading, starts level 1-1 with its story, skips
// it and meets the tutorial guide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files/files.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/support/build_paths.hpp"

namespace {

using ScreensTest::PixelOf;
using ScreensTest::Rgb;

testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") is not (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

constexpr Rgb kBlack{0, 0, 0};

// A new player's first game: the opening slides, the level loading with the
// first tip, level 1-1 with its story of two speakers, skipped, and the tip
// of the guide beside the hero fading in.
TEST(StoryProgram, ANewGameOpensWithTheSlidesAndTheFirstLevelsStoryAndTip)
{
    ScreensTest::DataFolder folder;
    ScreensTest::AddWindowedPlayer("Tester");
    folder.dir.Write("script.txt",
                     "150 wait-loading\n"
                     "330 click 400 482\n"
                     "# the main menu's start button\n"
                     "480 click 400 190\n"
                     "# the level loading screen's continue button\n"
                     "1500 click 400 482\n"
                     "# the skip button during the second line of the story\n"
                     "2200 click 740 568\n");
    const int shots[] = {700, 1490, 1800, 2150, 2190, 2350, 2365, 2375, 2380};
    std::string switches = "--virtual-clock --input-script=script.txt --quit-after=2390";
    for (int n : shots)
        switches += " --screenshot-at=" + std::to_string(n) + ":s" + std::to_string(n) + ".png";
    const TestSupport::RunResult run = ScreensTest::RunGame(folder, switches);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::map<int, std::unique_ptr<ImageLib::Image>> shot;
    for (int n : shots) {
        shot[n] = ScreensTest::Shot(folder, "s" + std::to_string(n) + ".png");
        ASSERT_NE(shot[n], nullptr) << n;
    }
    // The opening slides: cinema bars over the sky of the first scene.
    EXPECT_TRUE(Near(PixelOf(*shot[700], 400, 75), kBlack, 0));
    EXPECT_TRUE(Near(PixelOf(*shot[700], 400, 525), kBlack, 0));
    const Rgb sky = PixelOf(*shot[700], 600, 250);
    EXPECT_GT(sky.b, 120);
    // Then the level loading with the first tip on its plate (its edge).
    EXPECT_TRUE(Near(PixelOf(*shot[1490], 181, 11), {250, 240, 200}, 2));
    // Level 1-1 with its story: the bars cover the HUD, the cat says the
    // first line, the owl the second.
    EXPECT_TRUE(Near(PixelOf(*shot[1800], 26, 24), kBlack, 0));
    // (Each portrait is drawn centred where its speaker stands, (140, 300)
    // and (660, 300): the point 5 below is its picture's (48, 53).)
    const auto portrait = [](const char* name) {
        std::unique_ptr<ImageLib::Image> picture(
            ImageLib::LoadImageFile(std::string(TestSupport::GameDataDir()) + "/data/story/" + name + ".png", false));
        EXPECT_NE(picture, nullptr) << name;
        const uint32_t p = picture == nullptr ? 0 : picture->GetBits()[53 * picture->mWidth + 48];
        EXPECT_EQ(p >> 24, 255u) << name;
        return Rgb{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
    };
    EXPECT_TRUE(Near(PixelOf(*shot[1800], 140, 305), portrait("cat"), 4));
    EXPECT_TRUE(Near(PixelOf(*shot[2150], 660, 305), portrait("owl"), 4));
    EXPECT_TRUE(Near(PixelOf(*shot[2190], 26, 24), kBlack, 0));
    // Skipped: the owl leaves (500 ms) and the bars slide out (1000 ms);
    // the HUD shows.
    EXPECT_TRUE(Near(PixelOf(*shot[2350], 26, 24), {240, 192, 48}, 2));
    // The guide beside the hero asks for its tip: the plate fades in over
    // 30 steps from the story's end, over the level's ground.
    const Rgb ground = PixelOf(*shot[2350], 181, 441);
    EXPECT_LT(ground.r, 200);
    const double half = double(PixelOf(*shot[2365], 181, 441).r - ground.r) / double(250 - ground.r);
    EXPECT_GT(half, 0.44);
    EXPECT_LT(half, 0.6);
    EXPECT_LT(PixelOf(*shot[2375], 181, 441).r, 240);
    EXPECT_TRUE(Near(PixelOf(*shot[2380], 181, 441), {250, 240, 200}, 2));
}

}  // namespace
