// The game program end to end: headless on the sample data with an input
// script, from the splash through loading to the main menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files/files.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using ScreensTest::PixelOf;
using ScreensTest::Rgb;
using ScreensTest::RunGame;
using ScreensTest::Shot;

void ExpectNear(const Rgb& got, const Rgb& want, int tolerance, const std::string& where)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

// The run command's --help needs no set-up and no build: in a checkout not
// built yet it tells what it does (and leaves no build folder behind); once
// the game is built it hands the question to the game, still building
// nothing.
TEST(GameProgram, TheRunCommandAnswersHelpWithoutSettingUpOrBuilding)
{
    TestSupport::TempDir dir;
    std::vector<uint8_t> script;
    ASSERT_TRUE(Platform::ReadWholeFile(TestSupport::RunScript(), script));
    dir.Write("scripts/run.sh", std::string(script.begin(), script.end()));
    // Were the set-up or the build reached, they would fail loudly here.
    dir.Write("scripts/setup.sh", "#!/bin/sh\necho set-up ran\nexit 9\n");
    const std::string run = "cd '" + dir.Path() + "' && chmod +x scripts/*.sh && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            "PATH=/usr/bin:/bin ./scripts/run.sh ";
    for (const char* help : {"--help", "-h"}) {
        const TestSupport::RunResult fresh = TestSupport::RunProgram(run + help);
        EXPECT_EQ(fresh.exitCode, 0) << help << ": " << fresh.output;
        EXPECT_NE(fresh.output.find("usage: scripts/run.sh"), std::string::npos) << fresh.output;
        EXPECT_EQ(fresh.output.find("set-up ran"), std::string::npos) << fresh.output;
        EXPECT_FALSE(Platform::FileExists(dir.File("build"))) << help;
    }
    dir.Write("build/orvogame", "#!/bin/sh\necho \"the game answers $*\"\n");
    const TestSupport::RunResult built =
        TestSupport::RunProgram("chmod +x '" + dir.File("build/orvogame") + "' && " + run + "--help");
    EXPECT_EQ(built.exitCode, 0) << built.output;
    EXPECT_EQ(built.output, "the game answers --help\n");
}

TEST(GameProgram, SplashLoadingAndAClickThroughTheFadeToTheMainMenu)
{
    ScreensTest::DataFolder folder;
    // A windowed player, so that the frames are the game's own 800 x 600.
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Tester"));
    ScreensTest::DataFolder::ForgetProfiles();
    folder.dir.Write("script.txt",
                     "# the splash plays for about 150 updates, then the loading screen\n"
                     "150 wait-loading\n"
                     "330 click 400 482\n");
    const TestSupport::RunResult run =
        RunGame(folder, "--virtual-clock --input-script=script.txt --screenshot-at=40:splash.png"
                        " --screenshot-at=320:loading.png --screenshot-at=470:menu.png --quit-after=480");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The 480 updates of the script and those spent waiting for loading,
    // which depend on how busy the machine is.
    const size_t updates = run.output.find("updates ");
    ASSERT_NE(updates, std::string::npos) << run.output;
    EXPECT_GE(std::atoi(run.output.c_str() + updates + 8), 480) << run.output;

    // The splash's first picture, filling the screen, in its show phase
    // under the start-up fade that still darkens by 255 - 5 x 40: its moon
    // as bright as the picture has it, and its corner the picture's (no
    // black frame round it).
    if (auto splash = Shot(folder, "splash.png")) {
        const auto dimmed = [](int c) { return c * (255 - 55) / 255; };
        std::unique_ptr<ImageLib::Image> picture(
            ImageLib::LoadImageFile(std::string(TestSupport::GameDataDir()) + "/data/splash/dev.jpg", false));
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->mWidth, 800);
        ASSERT_EQ(picture->mHeight, 600);
        for (const auto& [x, y, where] : {std::tuple{708, 225, "splash moon"}, std::tuple{10, 10, "splash corner"},
                                          std::tuple{790, 590, "splash bottom"}}) {
            const uint32_t pixel = picture->GetBits()[y * 800 + x];
            ExpectNear(PixelOf(*splash, x, y),
                       {dimmed(int(pixel >> 16 & 255)), dimmed(int(pixel >> 8 & 255)), dimmed(int(pixel & 255))}, 12,
                       where);
        }
        EXPECT_GT(int(picture->GetBits()[225 * 800 + 708] >> 16 & 255), 200);
        EXPECT_GT(int(picture->GetBits()[10 * 800 + 10] & 255), 20) << "the sky reaches the top";
    }
    // The loading screen with its full bar and the continue button.
    if (auto loading = Shot(folder, "loading.png")) {
        ExpectNear(PixelOf(*loading, 590, 418), {80 + 390 * 150 / 400, 200, 90}, 6, "loading bar end");
        ExpectNear(PixelOf(*loading, 310, 490), {190, 100, 20}, 6, "continue button");
    }
    // The main menu after the click and the fade: its six buttons.
    if (auto menu = Shot(folder, "menu.png")) {
        for (int i = 0; i < 5; ++i)
            ExpectNear(PixelOf(*menu, 320, 200 + 60 * i), {190, 100, 20}, 6, "button " + std::to_string(i));
        // The pointer rests on the last one, which shows its hover face.
        ExpectNear(PixelOf(*menu, 320, 500), {230, 150, 40}, 6, "hovered button");
        ExpectNear(PixelOf(*menu, 20, 20), {40, 60, 130}, 6, "the title screen's evening sky");
    }
}


// Pixels in the rectangle that differ from the same rectangle of another
// frame.
int ChangedPixels(const ImageLib::Image& a, const ImageLib::Image& b, int x0, int y0, int x1, int y1)
{
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            changed += a.mBits[y * a.mWidth + x] != b.mBits[y * b.mWidth + x] ? 1 : 0;
    return changed;
}

// Bright pixels (text) in the rectangle.
int BrightPixels(const ImageLib::Image& image, int x0, int y0, int x1, int y1)
{
    int bright = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb p = PixelOf(image, x, y);
            bright += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    return bright;
}

// A windowed player and "test.map" in the working folder, which switches
// the game into test-map mode (the first level as it was before the editor, "first_test", under that name), with
// the input script.
void PrepareTestMapRun(const ScreensTest::DataFolder& folder, const std::string& script)
{
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Tester"));
    ScreensTest::DataFolder::ForgetProfiles();
    std::vector<uint8_t> bytes;
    for (const char* ext : {".map", ".wrf"}) {
        ASSERT_TRUE(Platform::ReadWholeFile(std::string(TestSupport::GameDataDir()) + "/data/maps/first_test" + ext, bytes));
        folder.dir.Write(std::string("test") + ext, std::string(bytes.begin(), bytes.end()));
    }
    folder.dir.Write("script.txt", script);
}

TEST(GameProgram, TestMapModeLoadsTheTestMapIntoThePlayScreenWithItsHud)
{
    ScreensTest::DataFolder folder;
    PrepareTestMapRun(folder, "0 wait-loading\n"
                              "100 click 400 482\n"
                              "300 char quhopstar\n"
                              "380 key 27\n");
    const TestSupport::RunResult run =
        RunGame(folder, "--virtual-clock --input-script=script.txt --screenshot-at=290:play.png"
                        " --screenshot-at=360:won.png --screenshot-at=440:menu.png --quit-after=450");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("did not load"), std::string::npos) << run.output;
    auto play = Shot(folder, "play.png");
    auto won = Shot(folder, "won.png");
    auto menu = Shot(folder, "menu.png");
    if (play == nullptr || won == nullptr || menu == nullptr)
        return;
    // Four whole hearts of health 4, and no fifth.
    for (int i = 0; i < 4; ++i)
        ExpectNear(PixelOf(*play, 310 + 24 * i, 21), {220, 30, 50}, 6, "heart " + std::to_string(i));
    EXPECT_NE(PixelOf(*play, 310 + 24 * 4, 21).r, 220);
    // The score, the lives and the level number are written beside their icons.
    EXPECT_GT(BrightPixels(*play, 48, 10, 160, 34), 20) << "score";
    EXPECT_GT(BrightPixels(*play, 48, 46, 120, 70), 10) << "lives";
    EXPECT_GT(BrightPixels(*play, 690, 10, 742, 34), 10) << "level";
    ExpectNear(PixelOf(*play, 26, 24), {240, 192, 48}, 6, "score icon");
    // The level-up code shows its banners in the middle of the screen and
    // leaves the HUD as it was.
    EXPECT_GT(ChangedPixels(*play, *won, 200, 240, 600, 330), 100);
    EXPECT_EQ(ChangedPixels(*play, *won, 0, 0, 800, 80), 0);
    // Escape opens the game menu over the play.
    EXPECT_GT(ChangedPixels(*won, *menu, 260, 140, 540, 240), 1000);
}


// The middle x of the coin-coloured pixels in the middle band of a frame
// (the row of coins ahead of the hero on the test map): the coins spin about
// their centres in step, so it holds still while the view does (-1 with no
// coin in view).
int CoinRowMiddle(const ImageLib::Image& image)
{
    long sum = 0, count = 0;
    for (int x = 0; x < image.mWidth; ++x)
        for (int y = 100; y < 500; ++y) {
            const Rgb p = PixelOf(image, x, y);
            if (p.r > 200 && p.g > 170 && p.b < 100) {
                sum += x;
                ++count;
            }
        }
    return count == 0 ? -1 : int(sum / count);
}

TEST(GameProgram, AHeldRightArrowRunsTheHeroUntilEscapeOpensTheGameMenu)
{
    ScreensTest::DataFolder folder;
    // The hero stands until the camera, which looks ahead of him once his
    // arrival is over, has come to rest.
    PrepareTestMapRun(folder, "0 wait-loading\n"
                              "100 click 400 482\n"
                              "800 keydown 39\n"
                              "900 key 27\n"
                              "1000 keyup 39\n");
    const TestSupport::RunResult run =
        RunGame(folder, "--virtual-clock --input-script=script.txt --screenshot-at=700:idle.png"
                        " --screenshot-at=799:before.png --screenshot-at=899:after.png --screenshot-at=960:menu.png"
                        " --screenshot-at=999:paused.png --quit-after=1000");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto idle = Shot(folder, "idle.png");
    auto before = Shot(folder, "before.png");
    auto after = Shot(folder, "after.png");
    auto menu = Shot(folder, "menu.png");
    auto paused = Shot(folder, "paused.png");
    if (idle == nullptr || before == nullptr || after == nullptr || menu == nullptr || paused == nullptr)
        return;
    // The camera follows the hero, so the coins ahead of it stand still on
    // the screen while it stands, and pass it by while it runs.
    const int idleLeft = CoinRowMiddle(*idle), beforeLeft = CoinRowMiddle(*before), afterLeft = CoinRowMiddle(*after);
    ASSERT_GT(beforeLeft, 0);
    EXPECT_NEAR(idleLeft, beforeLeft, 2) << "the hero stands without a key";
    ASSERT_GE(afterLeft, 0) << "the coins are still in view";
    EXPECT_GT(beforeLeft - afterLeft, 150) << "the hero ran right for a second";
    // The game menu stops the play: the key is still held, but the world
    // beside the menu stands still (the camera would follow a running hero).
    EXPECT_GT(ChangedPixels(*after, *menu, 260, 140, 540, 240), 1000) << "the menu shows";
    EXPECT_GT(ChangedPixels(*after, *menu, 0, 80, 245, 540), 1000) << "the play is dimmed behind it";
    EXPECT_EQ(ChangedPixels(*menu, *paused, 0, 80, 245, 540), 0);
    EXPECT_EQ(ChangedPixels(*menu, *paused, 555, 80, 800, 530), 0);
}

// The same with a game controller: the d-pad held right runs the hero, the
// stick runs him back, and pulling out the pad opens the game menu, which
// stops the play.
TEST(GameProgram, APadRunsTheHeroAndPullingItOutOpensTheGameMenu)
{
    ScreensTest::DataFolder folder;
    PrepareTestMapRun(folder, "0 wait-loading\n"
                              "100 click 400 482\n"
                              "800 pad-down 0 9\n"
                              "900 pad-up 0 9\n"
                              "950 pad-stick 0 0 -32768\n"
                              "1000 pad-stick 0 0 0\n"
                              "1100 pad-down 0 1\n"
                              "1120 pad-pull 0\n");
    const TestSupport::RunResult run =
        RunGame(folder, "--virtual-clock --input-script=script.txt --screenshot-at=799:before.png"
                        " --screenshot-at=899:after.png --screenshot-at=999:back.png --screenshot-at=1119:held.png"
                        " --screenshot-at=1180:menu.png --screenshot-at=1230:paused.png --quit-after=1240");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto before = Shot(folder, "before.png");
    auto after = Shot(folder, "after.png");
    auto back = Shot(folder, "back.png");
    auto held = Shot(folder, "held.png");
    auto menu = Shot(folder, "menu.png");
    auto paused = Shot(folder, "paused.png");
    if (!before || !after || !back || !held || !menu || !paused)
        return;
    const int beforeLeft = CoinRowMiddle(*before), afterLeft = CoinRowMiddle(*after);
    ASSERT_GT(beforeLeft, 0);
    ASSERT_GE(afterLeft, 0) << "the coins are still in view";
    EXPECT_GT(beforeLeft - afterLeft, 150) << "the hero ran right for a second";
    EXPECT_GT(CoinRowMiddle(*back), afterLeft + 50) << "the stick ran him back left";
    EXPECT_GT(ChangedPixels(*held, *menu, 260, 140, 540, 240), 1000) << "the menu shows";
    EXPECT_EQ(ChangedPixels(*menu, *paused, 0, 80, 245, 540), 0) << "the play stands behind it";
}

// The pad's buttons press the keys the player bound: with "right" bound to
// D, the right arrow no longer runs the hero, the d-pad's right still does.
TEST(GameProgram, APadFollowsThePlayersBindings)
{
    ScreensTest::DataFolder folder;
    PrepareTestMapRun(folder, "0 wait-loading\n"
                              "100 click 400 482\n"
                              "800 keydown 39\n"
                              "900 keyup 39\n"
                              "1000 pad-down 0 9\n"
                              "1100 pad-up 0 9\n");
    ASSERT_TRUE(LoadProfiles());
    gCurrentProfile->keys[1] = 'D';
    ASSERT_TRUE(SaveProfiles());
    ScreensTest::DataFolder::ForgetProfiles();
    const TestSupport::RunResult run =
        RunGame(folder, "--virtual-clock --input-script=script.txt --screenshot-at=799:before.png"
                        " --screenshot-at=999:arrow.png --screenshot-at=1099:pad.png --quit-after=1110");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto before = Shot(folder, "before.png");
    auto arrow = Shot(folder, "arrow.png");
    auto pad = Shot(folder, "pad.png");
    if (!before || !arrow || !pad)
        return;
    const int beforeLeft = CoinRowMiddle(*before), arrowLeft = CoinRowMiddle(*arrow), padLeft = CoinRowMiddle(*pad);
    ASSERT_GT(beforeLeft, 0);
    EXPECT_NEAR(arrowLeft, beforeLeft, 2) << "the arrow is no binding now";
    ASSERT_GE(padLeft, 0) << "the coins are still in view";
    EXPECT_GT(arrowLeft - padLeft, 150) << "the d-pad pressed D";
}

}  // namespace

namespace {

// From the main menu: the player dialog creates "Mia", the options lead to
// the controls where jump becomes F1, the music bar is dragged, and the exit
// dialog ends the program. The profile file holds it all.
TEST(GameProgram, APlayerIsCreatedRebindsJumpDragsTheMusicAndLeaves)
{
    ScreensTest::DataFolder folder;
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Tester"));
    ScreensTest::DataFolder::ForgetProfiles();
    folder.dir.Write("script.txt",
                     "150 wait-loading\n"
                     "330 click 400 482\n"
                     "# the player dialog, its new-player button, the name and Enter\n"
                     "480 click 400 252\n"
                     "540 click 240 442\n"
                     "600 char Mia\n"
                     "605 key 13\n"
                     "# the player dialog closes; the options, controls, jump\n"
                     "670 click 560 442\n"
                     "730 click 400 312\n"
                     "790 click 280 382\n"
                     "850 click 490 338\n"
                     "910 key 112\n"
                     "915 click 310 362\n"
                     "975 click 400 510\n"
                     "# the music bar dragged from its start to 5/6 of its width\n"
                     "1040 move 365 212\n"
                     "1041 down 1 365 212\n"
                     "1042 move 450 212\n"
                     "1043 move 560 212\n"
                     "1044 up 1 560 212\n"
                     "1060 click 400 462\n"
                     "# the exit dialog and its yes\n"
                     "1130 click 400 492\n"
                     "1190 click 310 342\n");
    const TestSupport::RunResult run =
        RunGame(folder, "--virtual-clock --input-script=script.txt --quit-after=1500");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The exit dialog ended the program before the safety limit.
    EXPECT_EQ(run.output.find("updates 1500"), std::string::npos) << run.output;

    ASSERT_TRUE(LoadProfiles(folder.dir.File("profile.dat")));
    ASSERT_EQ(gProfiles.size(), 2u) << run.output;
    PlayerProfile* mia = nullptr;
    ASSERT_TRUE(FindProfile("Mia", mia));
    EXPECT_EQ(mia->keys[4], 112u);
    EXPECT_EQ(mia->keys[0], 37u);
    EXPECT_NEAR(mia->musicVolume, 200.0f / 240.0f, 0.01f);
    EXPECT_STREQ(gProfileHeader.currentName, "Mia");
}

}  // namespace
