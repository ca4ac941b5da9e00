// The whole game loop with the game program: from the main menu to the world
// map, into the first level, won at once by its code, to the results and back to the
// map with the second level open.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"

namespace {

uint32_t Rgb(const ImageLib::Image& image, int x, int y) { return image.mBits[y * image.mWidth + x] & 0xFFFFFFu; }

// Pixels in a rectangle of a kind of colour, whatever their light and
// shade: the drawn points and token are lit from one side.
enum class Hue { kOrange, kBlue, kGrey };
int PixelsOf(const ImageLib::Image& image, int x0, int y0, int x1, int y1, Hue hue)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = Rgb(image, x, y);
            const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
            const int spread = std::max({r, g, b}) - std::min({r, g, b});
            switch (hue) {
            case Hue::kOrange:
                count += r > 170 && g > 90 && g < 180 && b < 110 && r - b > 100 ? 1 : 0;
                break;
            case Hue::kBlue:
                count += b > 150 && b > r + 90 && g > r ? 1 : 0;
                break;
            case Hue::kGrey:
                count += spread < 12 && r > 70 && r < 160 ? 1 : 0;
                break;
            }
        }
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
        "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " + TestSupport::GameProgram() +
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
    EXPECT_LT(PixelsOf(*appearing, 386, 364, 414, 400, Hue::kOrange), 150);
    EXPECT_GT(PixelsOf(*map, 386, 364, 414, 400, Hue::kOrange), 300);
    EXPECT_GT(PixelsOf(*map, 386, 404, 414, 418, Hue::kBlue), 200);
    EXPECT_GT(PixelsOf(*map, 606, 306, 634, 334, Hue::kGrey), 500);
    EXPECT_LT(PixelsOf(*map, 606, 306, 634, 334, Hue::kBlue), 50);
    // The results dialog reveals its lines one after another.
    EXPECT_LE(ShownResultLines(*results1), 1);
    EXPECT_EQ(ShownResultLines(*results), 5);
    // Back on the map the second point is open (the third lies right of
    // the view; the profile below holds it locked).
    EXPECT_GT(PixelsOf(*back, 606, 306, 634, 334, Hue::kBlue), 500);
    EXPECT_LT(PixelsOf(*back, 606, 306, 634, 334, Hue::kGrey), 100);

    ASSERT_TRUE(LoadProfiles(folder.dir.File("profile.dat")));
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_EQ(gCurrentProfile->currentStage, 0u);
    EXPECT_EQ(gCurrentProfile->currentLevel, 1u);
    EXPECT_EQ(gCurrentProfile->furthestStage, 0u);
    EXPECT_EQ(gCurrentProfile->furthestLevel, 1u);
}

}  // namespace
