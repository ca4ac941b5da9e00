// The first frame of every level the world map points at, drawn by the
// software 3D device as the play screen shows it when the level starts
// (the camera on the hero): a level shows a scene, not a void. A frame
// cleared to black where most pixels stay black, or most share one colour
// (an empty sky, a wall of earth), fails; such a frame is written beside
// the data folder as "level_frames/<level>.png" to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/integration/gamedata_scene.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/world_map_levels.hpp"

namespace {

constexpr int kWidth = 800, kHeight = 600;
// Most of the frame: more than this share of its pixels.
constexpr double kMost = 0.5;

// The level files the world map's points open ("map<stage>-<level>", both
// from 1), read from the generated world map.
std::vector<std::string> WorldMapLevels(TestSupport::LevelHarness& harness)
{
    harness.context.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/map.map").c_str());
    return TestSupport::WorldMapLevels(harness.World());
}

// The shares of the frame's pixels that are black (every channel under 32)
// and that fall into its most common colour, colours told apart in steps of
// 16 per channel (a gentle gradient spreads over several of them).
struct FrameColours {
    double black = 0, commonest = 0;
};

FrameColours MeasureColours(const std::vector<uint32_t>& frame)
{
    std::unordered_map<uint32_t, int> counts;
    int black = 0;
    for (uint32_t p : frame) {
        const uint32_t r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        black += r < 32 && g < 32 && b < 32 ? 1 : 0;
        counts[(r >> 4) << 8 | (g >> 4) << 4 | b >> 4] += 1;
    }
    int commonest = 0;
    for (const auto& entry : counts)
        commonest = std::max(commonest, entry.second);
    const double n = double(std::max<size_t>(frame.size(), 1));
    return {double(black) / n, double(commonest) / n};
}

// The measure itself on made frames: it must tell a void and a flat colour
// from a scene, and not take a sky's gradient for one colour.
TEST(LevelFrames, TheMeasureTellsAVoidAndAFlatColourFromAScene)
{
    const size_t n = size_t(kWidth) * kHeight;
    const auto band = [&](size_t from, size_t to, uint32_t colour, std::vector<uint32_t>& frame) {
        std::fill(frame.begin() + long(from * n / 100), frame.begin() + long(to * n / 100), colour);
    };
    std::vector<uint32_t> voidFrame(n, 0xFF000000u);
    band(40, 45, 0xFFE0C020u, voidFrame);  // a row of coins in the void
    EXPECT_GT(MeasureColours(voidFrame).black, kMost);

    std::vector<uint32_t> earth(n, 0xFF785030u);
    band(0, 20, 0xFF70A0E0u, earth);
    EXPECT_LT(MeasureColours(earth).black, kMost);
    EXPECT_GT(MeasureColours(earth).commonest, kMost);

    // A sky grading down over 60 rows of a hundred, then grass and earth.
    std::vector<uint32_t> scene(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t row = uint32_t(i * 100 / n);
        scene[i] = row < 60 ? 0xFF000000u | (80 + row) << 16 | (120 + row) << 8 | (190 + row / 2)
                 : row < 65 ? 0xFF40A030u
                            : 0xFF785030u;
    }
    const FrameColours colours = MeasureColours(scene);
    EXPECT_LT(colours.black, kMost);
    EXPECT_LT(colours.commonest, kMost);
}

TEST(LevelFrames, EveryLevelOfTheWorldMapStartsOnAScene)
{
    TestSupport::LevelHarness harness;
    IntegrationTest::GameDataScene scene(harness, kWidth, kHeight);
    ASSERT_TRUE(scene.ready);
    InitSoundTable();
    const std::vector<std::string> levels = WorldMapLevels(harness);
    EXPECT_GT(levels.size(), 1u);
    const std::string folder = std::string(TestSupport::GameDataDir()) + "/../level_frames";
    Platform::CreateDirectories(folder);
    WorldTest::SoftwarePass& pass = *scene.display;
    for (const std::string& level : levels) {
        // The play screen's start of a level: a new world, the pickups'
        // kinds read, the map loaded with the camera on the hero.
        harness.context.ResetLevel();
        std::string error;
        ASSERT_TRUE(harness.context.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/" + level + ".map").c_str(),
                                              &error))
            << level << ": " << error;
        EXPECT_NE(harness.context.GetHero(), nullptr) << level;
        // The play screen's first update, then its first frame.
        harness.context.UpdateLevel();
        pass.graphics->SetColor(Orvo::Color::Black);
        pass.graphics->FillRect(0, 0, kWidth, kHeight);
        DrawWorld(0, 0, &harness.World());
        const std::vector<uint32_t> frame = pass.Frame();
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
        const FrameColours colours = MeasureColours(frame);
        EXPECT_LT(colours.black, kMost) << level << " is mostly black";
        EXPECT_LT(colours.commonest, kMost) << level << " is mostly one colour";
        if (colours.black >= kMost || colours.commonest >= kMost)
            IntegrationTest::SaveFramePng(frame, kWidth, kHeight, folder + "/" + level + ".png");
    }
    DestroySoundTable();
}

}  // namespace
