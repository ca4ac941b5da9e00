// The whole game loop with the game program: from the main menu to the world
// map, into the first level, won at once by its code, to the results and back to the
// map with the second level open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/run_program.hpp"

namespace {

uint32_t Rgb(const ImageLib::Image& image, int x, int y) { return image.mBits[y * image.mWidth + x] & 0xFFFFFFu; }

bool Near(uint32_t got, uint32_t want, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(got >> shift & 255) - int(want >> shift & 255)) > tolerance)
            return false;
    return true;
}

// Pixels in a rectangle within the tolerance of a colour.
int PixelsNear(const ImageLib::Image& image, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += Near(Rgb(image, x, y), rgb, tolerance) ? 1 : 0;
    return count;
}

// Light (text) pixels in a rectangle.
int LightPixels(const ImageLib::Image& image, int x0, int y0, int x1, int y1)
{
    int light = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = Rgb(image, x, y);
            light += (p >> 16 & 255) > 180 && (p >> 8 & 255) > 180 ? 1 : 0;
        }
    return light;
}

// The rows of the results dialog whose value column shows text.
int ShownResultLines(const ImageLib::Image& image)
{
    int shown = 0;
    for (int row = 0; row < 5; ++row)
        shown += LightPixels(image, 420, 187 + 32 * row, 560, 209 + 32 * row) > 15 ? 1 : 0;
    return shown;
}

TEST(WorldMapProgram, FromTheMenuOverTheMapThroughTheFirstLevelBackToTheMap)
{
    ScreensTest::DataFolder folder;
    // A windowed player who has seen the opening story: Start leads to the
    // world map.
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Tester"));
    gCurrentProfile->newGame = 0;
    ASSERT_TRUE(SaveProfiles());
    ScreensTest::DataFolder::ForgetProfiles();
    folder.dir.Write("script.txt",
                     "150 wait-loading\n"
                     "330 click 400 482\n"
                     "# the main menu's Start, then Play on the map once the token is in and its sparks are gone\n"
                     "480 key 13\n"
                     "830 key 13\n"
                     "# the opening slides of the very first level skipped, the level loading screen's continue,\n"
                     "# the level's story skipped, then the level won by its code (playing it is the\n"
                     "# recorded playthrough's part)\n"
                     "1300 click 730 578\n"
                     "1500 key 13\n"
                     "1660 click 740 568\n"
                     "2450 char quhopstar\n"
                     "# the banners confirmed, the results shown, Next\n"
                     "2690 key 13\n"
                     "2810 key 13\n");
    const TestSupport::RunResult run = TestSupport::RunProgram(
        "cd '" + folder.dir.Path() + "' && XDG_RUNTIME_DIR='" + folder.dir.Path() +
        "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " + ORVO_GAME_PROGRAM +
        " --virtual-clock --input-script=script.txt --screenshot-at=620:appearing.png --screenshot-at=820:map.png"
        " --screenshot-at=2720:results1.png --screenshot-at=2805:results.png --screenshot-at=2980:back.png"
        " --quit-after=2985");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("did not load"), std::string::npos) << run.output;

    auto shot = [&](const char* name) {
        std::unique_ptr<ImageLib::Image> image(ImageLib::ReadPNGFile(folder.dir.File(name)));
        EXPECT_NE(image, nullptr) << name;
        return image;
    };
    const auto appearing = shot("appearing.png"), map = shot("map.png"), results1 = shot("results1.png"),
               results = shot("results.png"), back = shot("back.png");
    if (!appearing || !map || !results1 || !results || !back)
        return;
    // The token fades in on the first point (its head about (400, 384): the view is
    // centred on it); the
    // first point is open (blue), the second locked (grey).
    constexpr uint32_t kToken = 0xF09030, kOpen = 0x40B0F0, kLocked = 0x707070;
    EXPECT_LT(PixelsNear(*appearing, 386, 364, 414, 400, kToken, 40), 200);
    EXPECT_GT(PixelsNear(*map, 386, 364, 414, 400, kToken, 40), 500);
    EXPECT_GT(PixelsNear(*map, 386, 404, 414, 418, kOpen, 12), 200);
    EXPECT_GT(PixelsNear(*map, 606, 306, 634, 334, kLocked, 12), 600);
    // The results dialog reveals its lines one after another.
    EXPECT_LE(ShownResultLines(*results1), 1);
    EXPECT_EQ(ShownResultLines(*results), 5);
    // Back on the map the second point is open (the third lies right of
    // the view; the profile below holds it locked).
    EXPECT_GT(PixelsNear(*back, 606, 306, 634, 334, kOpen, 12), 600);
    EXPECT_LT(PixelsNear(*back, 606, 306, 634, 334, kLocked, 12), 100);

    ASSERT_TRUE(LoadProfiles(folder.dir.File("profile.dat")));
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_EQ(gCurrentProfile->currentStage, 0u);
    EXPECT_EQ(gCurrentProfile->currentLevel, 1u);
    EXPECT_EQ(gCurrentProfile->furthestStage, 0u);
    EXPECT_EQ(gCurrentProfile->furthestLevel, 1u);
}

}  // namespace
