// The title screen's effect sprites in the running game program, headless
// with the virtual clock: its frames move where the effects move and stand
// still elsewhere, the same run gives the same frames, and the pointer
// scares the fish in the lake.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"

namespace {

constexpr int kWidth = 800;

// Runs the game to the main menu (a click on the loading screen at update
// 330) with the extra script lines, saving the frames after updates 470 and
// 570 as "<name>_a.png" and "<name>_b.png".
void RunToTheMainMenu(const ScreensTest::DataFolder& folder, const std::string& name, const std::string& extraScript)
{
    folder.dir.Write(name + ".txt", "150 wait-loading\n330 click 400 482\n" + extraScript);
    // The single-instance lock lives in the test's folder: other runs of the
    // game on this machine must not stop this one.
    const std::string command = "cd '" + folder.dir.Path() + "' && XDG_RUNTIME_DIR='" + folder.dir.Path() +
                                "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " +
                                TestSupport::GameProgram() + " --virtual-clock --input-script=" + name +
                                ".txt --screenshot-at=470:" + name + "_a.png --screenshot-at=570:" + name +
                                "_b.png --quit-after=575";
    const TestSupport::RunResult run = TestSupport::RunProgram(command);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

std::unique_ptr<ImageLib::Image> Frame(const ScreensTest::DataFolder& folder, const std::string& file)
{
    std::unique_ptr<ImageLib::Image> image(ImageLib::ReadPNGFile(folder.dir.File(file)));
    EXPECT_NE(image, nullptr) << file;
    if (image != nullptr) {
        EXPECT_EQ(image->mWidth, kWidth);
    }
    return image;
}

// Pixels that differ inside the rectangle.
int Changed(const ImageLib::Image& a, const ImageLib::Image& b, int x, int y, int w, int h)
{
    int count = 0;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            count += a.mBits[row * kWidth + column] != b.mBits[row * kWidth + column];
    return count;
}

TEST(GameProgramMainMenu, EffectsMoveBetweenFramesAndThePointerScaresTheFish)
{
    ScreensTest::DataFolder folder;
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Tester"));
    ScreensTest::DataFolder::ForgetProfiles();

    // The pointer goes to the sky and stays there.
    RunToTheMainMenu(folder, "still", "460 move 20 20\n");
    // The same, then rows of pointer moves sweep the lake's fish (470 to
    // 550), one row per update, before the pointer comes to rest.
    std::string sweep = "460 move 20 20\n";
    for (int row = 0; row <= 16; ++row) {
        const std::string update = std::to_string(480 + row);
        for (int x = 0; x < 800; x += 10)
            sweep += update + " move " + std::to_string(x) + " " + std::to_string(470 + row * 5) + "\n";
    }
    sweep += "500 move 20 20\n";
    RunToTheMainMenu(folder, "swept", sweep);

    auto stillA = Frame(folder, "still_a.png"), stillB = Frame(folder, "still_b.png");
    auto sweptA = Frame(folder, "swept_a.png"), sweptB = Frame(folder, "swept_b.png");
    ASSERT_TRUE(stillA && stillB && sweptA && sweptB);

    // 100 updates apart the frames differ where the effects move.
    struct Region {
        const char* effect;
        int x, y, w, h;
    } moving[] = {
        {"left cloud", 40, 60, 220, 90}, {"right cloud", 560, 110, 180, 70}, {"sun's glow", 520, 270, 160, 160},
        {"ripple", 520, 426, 280, 24},   {"fish", 0, 480, 300, 100},
    };
    for (const Region& r : moving)
        EXPECT_GT(Changed(*stillA, *stillB, r.x, r.y, r.w, r.h), 20) << r.effect;
    // The cat on its rock and the title do not move.
    EXPECT_EQ(Changed(*stillA, *stillB, 60, 300, 140, 110), 0);
    EXPECT_EQ(Changed(*stillA, *stillB, 300, 20, 200, 80), 0);

    // The fish draw from the game's own generator, so up to the sweep the
    // two runs show them alike; after it the fish band differs (beside the
    // buttons in the middle), while the clouds, which no pointer moves, do
    // not.
    auto fishBand = [](const ImageLib::Image& a, const ImageLib::Image& b) {
        return Changed(a, b, 0, 480, 300, 100) + Changed(a, b, 500, 480, 300, 100);
    };
    EXPECT_EQ(fishBand(*stillA, *sweptA), 0);
    EXPECT_GT(fishBand(*stillB, *sweptB), 0);
    EXPECT_EQ(Changed(*stillB, *sweptB, 60, 30, 280, 100), 0);
}

}  // namespace
