// The game program full screen on a 16:9 desktop (the headless one is
// 1920 x 1080): its 800 x 600 picture is the windowed one stretched into the
// middle 1440 x 1080 between black bars, and a click there reaches the
// button drawn under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"

namespace {

constexpr int kBarWidth = 240;  // (1920 - 1440) / 2

uint32_t PixelOf(const ImageLib::Image& image, int x, int y) { return uint32_t(image.mBits[y * image.mWidth + x]); }

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > tolerance)
            return false;
    }
    return true;
}

// The first display pixel that shows game pixel (x, y): the frame is
// stretched by 1440 / 800 = 1080 / 600 = 1.8 with the bars on the left.
int DisplayX(int x) { return kBarWidth + (x * 9 + 4) / 5; }
int DisplayY(int y) { return (y * 9 + 4) / 5; }

struct ProgramRun {
    std::unique_ptr<ImageLib::Image> loading, menu;
    std::string output;
};

// One run with a player profile of the given screen mode: the loading
// screen once loading is done, a click on its continue button (given in
// the window's coordinates) and the main menu after the fade.
ProgramRun RunWithProfile(bool fullScreen, int clickX, int clickY)
{
    ScreensTest::DataFolder folder;
    gOptionFullScreen = fullScreen ? 1 : 0;
    EXPECT_TRUE(AddProfile("Tester"));
    ScreensTest::DataFolder::ForgetProfiles();
    folder.dir.Write("script.txt", "150 wait-loading\n330 click " + std::to_string(clickX) + " " +
                                       std::to_string(clickY) + "\n");
    const TestSupport::RunResult run = TestSupport::RunProgram(
        "cd '" + folder.dir.Path() + "' && XDG_RUNTIME_DIR='" + folder.dir.Path() +
        "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " + TestSupport::GameProgram() +
        " --virtual-clock --input-script=script.txt --screenshot-at=320:loading.png"
        " --screenshot-at=470:menu.png --quit-after=480");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ProgramRun result;
    result.output = run.output;
    result.loading.reset(ImageLib::ReadPNGFile(folder.dir.File("loading.png")));
    result.menu.reset(ImageLib::ReadPNGFile(folder.dir.File("menu.png")));
    return result;
}

TEST(GameProgramFullScreen, TheWindowedPictureFillsTheMiddleOfA16To9ScreenAndTakesClicksThere)
{
    const ProgramRun windowed = RunWithProfile(false, 400, 482);
    // The continue button's point 400, 482 on the display.
    const ProgramRun full = RunWithProfile(true, DisplayX(400), DisplayY(482));
    ASSERT_TRUE(windowed.loading && windowed.menu) << windowed.output;
    ASSERT_TRUE(full.loading && full.menu) << full.output;
    ASSERT_EQ(windowed.loading->mWidth, 800);
    ASSERT_EQ(full.loading->mWidth, 1920);
    ASSERT_EQ(full.loading->mHeight, 1080);

    // The loading screen, sampled every 10 pixels. A few points may differ
    // where the pointer is drawn.
    int differing = 0, samples = 0;
    for (int y = 5; y < 600; y += 10) {
        for (int x = 5; x < 800; x += 10) {
            ++samples;
            differing +=
                Near(PixelOf(*windowed.loading, x, y), PixelOf(*full.loading, DisplayX(x), DisplayY(y)), 6) ? 0 : 1;
        }
    }
    EXPECT_LE(differing, samples / 100) << differing << " of " << samples << " samples differ";
    // The bars stay black.
    for (const ImageLib::Image* frame : {full.loading.get(), full.menu.get()}) {
        for (int y = 0; y < 1080; y += 60) {
            for (int x : {0, kBarWidth - 1, 1920 - kBarWidth, 1919})
                EXPECT_EQ(PixelOf(*frame, x, y) & 0xFFFFFFu, 0u) << x << "," << y;
        }
    }
    // The click reached the continue button: the main menu's buttons show
    // where the windowed run shows them. (The rest of the menu is animated
    // from its start, which depends on how long loading took.)
    for (int i = 0; i < 5; ++i) {
        const int x = 320, y = 200 + 60 * i;
        EXPECT_TRUE(Near(PixelOf(*windowed.menu, x, y), 0xFFBE6414u, 6)) << "windowed button " << i;
        EXPECT_TRUE(Near(PixelOf(*full.menu, DisplayX(x), DisplayY(y)), 0xFFBE6414u, 6)) << "button " << i;
    }
}

}  // namespace
