// A careless player of the game program: the pointer rests in the window
// wherever the last click left it, far from the hero; Alt+Enter is pressed
// on the main menu, in a level and on the world map; one life is lost by
// running into a pit. Only that life is lost, and nothing starts that the
// player did not ask for: the window switches, the screens stay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/game/screens/screens_test_support.hpp"

namespace CarelessPlayer {

using ScreensTest::PixelOf;
using ScreensTest::Rgb;

// The headless desktop (1920 x 1080) shows the 800 x 600 picture stretched
// by 1.8 between black bars 240 pixels wide.
int DesktopX(int x) { return 240 + (x * 9 + 4) / 5; }
int DesktopY(int y) { return (y * 9 + 4) / 5; }
bool FullScreen(const ImageLib::Image& frame) { return frame.mWidth == 1920; }

// The game's picture at (x, y), in a windowed or a full-screen frame.
Rgb GamePixel(const ImageLib::Image& frame, int x, int y)
{
    return FullScreen(frame) ? PixelOf(frame, DesktopX(x), DesktopY(y)) : PixelOf(frame, x, y);
}

bool Close(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// How many of the pictures' points, sampled every 10 pixels, differ: two
// frames of one resting screen differ only where something is animated.
int DifferingSamples(const ImageLib::Image& a, const ImageLib::Image& b, int& samples)
{
    int differing = 0;
    samples = 0;
    for (int y = 5; y < 600; y += 10)
        for (int x = 5; x < 800; x += 10) {
            ++samples;
            differing += Close(GamePixel(a, x, y), GamePixel(b, x, y), 8) ? 0 : 1;
        }
    return differing;
}

// Where the cat's orange fur is on the picture, below the HUD: its middle,
// and how many pixels show it.
struct Fur {
    double x = 0, y = 0;
    int pixels = 0;
};
Fur FindFur(const ImageLib::Image& frame)
{
    Fur fur;
    for (int y = 100; y < 540; ++y)
        for (int x = 0; x < 800; ++x) {
            const Rgb p = GamePixel(frame, x, y);
            if (p.r > 200 && p.g >= 100 && p.g <= 170 && p.b < 90) {
                fur.x += x;
                fur.y += y;
                ++fur.pixels;
            }
        }
    if (fur.pixels > 0) {
        fur.x /= fur.pixels;
        fur.y /= fur.pixels;
    }
    return fur;
}

// The cat stands where it stood; its idle sitting and looking about shift
// its fur by up to a few pixels (a tolerance of 8 allows them).
void ExpectCatStill(const ImageLib::Image& before, const ImageLib::Image& after, const std::string& when,
                    double tolerance = 3.0)
{
    const Fur a = FindFur(before), b = FindFur(after);
    ASSERT_GT(a.pixels, 100) << when;
    ASSERT_GT(b.pixels, 100) << when;
    EXPECT_NEAR(a.x, b.x, tolerance) << when;
    EXPECT_NEAR(a.y, b.y, tolerance) << when;
}

// Alt+Enter at update n: Alt, Enter, Enter let go, Alt let go.
std::string AltEnterAt(int n)
{
    return std::to_string(n) + " keydown 18\n" + std::to_string(n + 2) + " keydown 13\n" + std::to_string(n + 4) +
           " keyup 13\n" + std::to_string(n + 6) + " keyup 18\n";
}

TEST(CarelessPlayerProgram, LosesOnlyTheLifeItsOwnInputCostAndStartsNothingItDidNotAskFor)
{
    ScreensTest::DataFolder folder;
    // A windowed player who has played 1-1: Play leads to the world map
    // with 1-2 the current level.
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Tester"));
    gCurrentProfile->newGame = 0;
    gCurrentProfile->currentLevel = 1;
    gCurrentProfile->furthestLevel = 1;
    const int lives = gCurrentProfile->lives;
    ASSERT_TRUE(SaveProfiles());
    ScreensTest::DataFolder::ForgetProfiles();

    folder.dir.Write("script.txt",
                     "150 wait-loading\n"
                     "330 key 13\n"
                     "# the pointer rests in the window, away from the buttons\n"
                     "400 move 620 140\n" +
                         AltEnterAt(450) +
                         "# Play: the world map; Alt+Enter once the token stands on 1-2\n"
                         "620 key 13\n" +
                         AltEnterAt(1300) +
                         "# Play on the map; the level loading screen's continue clicked, the pointer\n"
                         "# left there, below the hero\n"
                         "1710 key 13\n"
                         "2110 click 400 482\n"
                         "# right held, up 1-2's two steps out of its gorge and into its first\n"
                         "# spiked ditch: Ouch; a key goes on\n"
                         "2410 keydown 39\n"
                         "2675 keydown 32\n"
                         "2687 keyup 32\n"
                         "2742 keydown 32\n"
                         "2754 keyup 32\n"
                         "3020 keyup 39\n"
                         "3160 key 13\n" +
                         AltEnterAt(3560) +
                         "# the level won by its code, its banners and results confirmed: the map again\n"
                         "3960 char quhopstar\n"
                         "4200 key 13\n"
                         "4320 key 13\n" +
                         AltEnterAt(5100));
    struct Frame {
        const char* name;
        int update;
        bool fullScreen;
    };
    const Frame frames[] = {
        {"menu", 440, false},        {"menu_switched", 600, true}, {"map", 1290, true},
        {"map_switched", 1700, false}, {"play", 2350, false},    {"play_later", 2400, false},
        {"respawned", 3450, false},  {"respawned_later", 3550, false}, {"play_switched", 3950, true},
        {"map_again", 5090, true},   {"map_again_switched", 5500, false},
    };
    std::string switches = "--virtual-clock --draw-only-shots --input-script=script.txt --quit-after=5510";
    for (const Frame& frame : frames)
        switches += " --screenshot-at=" + std::to_string(frame.update) + ":" + frame.name + ".png";
    const TestSupport::RunResult run = ScreensTest::RunGame(folder, switches);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::map<std::string, std::unique_ptr<ImageLib::Image>> shot;
    for (const Frame& frame : frames) {
        shot[frame.name].reset(ImageLib::ReadPNGFile(folder.dir.File(std::string(frame.name) + ".png")));
        ASSERT_NE(shot[frame.name], nullptr) << frame.name;
        // Each Alt+Enter switched the window.
        EXPECT_EQ(FullScreen(*shot[frame.name]), frame.fullScreen) << frame.name;
    }

    // The main menu stays after its Alt+Enter: its five buttons (the
    // pointer rests on none of them).
    for (const char* name : {"menu", "menu_switched"})
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Close(GamePixel(*shot[name], 320, 200 + 60 * i), {190, 100, 20}, 6)) << name << " button " << i;
    // The world map stays after its Alt+Enter, both times: the token rests
    // on its point, no level starts.
    for (const auto& [before, after] : {std::pair{"map", "map_switched"}, std::pair{"map_again", "map_again_switched"}}) {
        int samples = 0;
        const int differing = DifferingSamples(*shot[before], *shot[after], samples);
        EXPECT_LE(differing, samples / 50) << before << ": " << differing << " of " << samples << " differ";
    }
    // In the level the cat stays where it stands while the pointer rests:
    // at the start, after the lost life, after Alt+Enter.
    ExpectCatStill(*shot["play"], *shot["play_later"], "at the start, the pointer where the click left it");
    // Back at the level's start the cat sits idle, looking about (a steering
    // cat would have run hundreds of pixels).
    ExpectCatStill(*shot["respawned"], *shot["respawned_later"], "after the lost life", 8.0);
    ExpectCatStill(*shot["respawned_later"], *shot["play_switched"], "after Alt+Enter in the level", 8.0);

    // One life lost, and the level won: 1-3 is open and current.
    ASSERT_TRUE(LoadProfiles(folder.dir.File("profile.dat")));
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_EQ(gCurrentProfile->lives, lives - 1);
    EXPECT_EQ(gCurrentProfile->currentStage, 0u);
    EXPECT_EQ(gCurrentProfile->currentLevel, 2u);
    EXPECT_EQ(gCurrentProfile->furthestLevel, 2u);
    EXPECT_EQ(gCurrentProfile->fullScreen, 0) << "the last Alt+Enter gave the window back";
}

}  // namespace CarelessPlayer

namespace CarelessPlayer {

// A windowed player who has played 1-1, saved for the game program to read.
int SavePlayerAtLevelTwo(bool fullScreen)
{
    gOptionFullScreen = fullScreen ? 1 : 0;
    EXPECT_TRUE(AddProfile("Tester"));
    gCurrentProfile->newGame = 0;
    gCurrentProfile->currentLevel = 1;
    gCurrentProfile->furthestLevel = 1;
    const int lives = gCurrentProfile->lives;
    EXPECT_TRUE(SaveProfiles());
    ScreensTest::DataFolder::ForgetProfiles();
    return lives;
}

// From the start to level 1-2 being played, the level loading screen's
// continue pressed by a key (the pointer never moved): play runs from
// update 2200 on.
const char kToLevelTwo[] = "150 wait-loading\n"
                           "330 key 13\n"
                           "620 key 13\n"
                           "1710 key 13\n"
                           "2110 key 13\n";

TEST(CarelessPlayerProgram, TheInPlayMenuButtonAndTheGameMenusContinueStartNoSteering)
{
    ScreensTest::DataFolder folder;
    const int lives = SavePlayerAtLevelTwo(false);
    // The pointer is brought to the Menu button, which is clicked; the
    // pause box's Continue is clicked; nothing else.
    folder.dir.Write("script.txt", std::string(kToLevelTwo) +
                                       "2400 move 740 570\n"
                                       "2450 click 740 570\n"
                                       "2550 click 400 222\n");
    const TestSupport::RunResult run = ScreensTest::RunGame(
        folder, "--virtual-clock --draw-only-shots --input-script=script.txt --quit-after=3300"
                " --screenshot-at=2390:before.png --screenshot-at=2700:after.png --screenshot-at=3250:later.png");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::unique_ptr<ImageLib::Image> before(ImageLib::ReadPNGFile(folder.dir.File("before.png")));
    std::unique_ptr<ImageLib::Image> after(ImageLib::ReadPNGFile(folder.dir.File("after.png")));
    std::unique_ptr<ImageLib::Image> later(ImageLib::ReadPNGFile(folder.dir.File("later.png")));
    ASSERT_TRUE(before && after && later) << run.output;
    ExpectCatStill(*before, *after, "after the pause box closed", 8.0);
    ExpectCatStill(*before, *later, "long after the pause box closed", 8.0);
    ASSERT_TRUE(LoadProfiles(folder.dir.File("profile.dat")));
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_EQ(gCurrentProfile->lives, lives);
}

}  // namespace CarelessPlayer
