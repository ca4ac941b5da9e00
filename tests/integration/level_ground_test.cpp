// Every generated level, loaded from the build's data folder and drawn by
// the software 3D device with the view on the hero's start: the ground
// shows under the hero's feet and a sky behind (the frame is cleared to
// black first, so nothing undrawn passes).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "game/world/instance.hpp"
#include "game/world/proto.hpp"
#include "game/world/map_file.hpp"
#include "game/world/world.hpp"
#include "platform/files.hpp"
#include "tests/integration/gamedata_scene.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/world_draw.hpp"

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct Rgb {
    int r, g, b;
};

Rgb At(const std::vector<uint32_t>& frame, int x, int y)
{
    const uint32_t p = frame[size_t(y * kWidth + x)];
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
}

// Grass or earth: lit, with less blue than red and green (the sky is blue).
bool GroundColoured(const Rgb& p) { return p.r + p.g > 60 && p.b < p.r && p.b < p.g; }

// The top of the floor under (x, y): the nearest segment across x, drawn
// left to right, whose height there is at or below y - 80 (the hero may
// start a little above the ground or with its middle at the given point).
bool FloorUnder(const std::vector<cCollisionSegment>& segments, float x, float y, float& floorY)
{
    bool found = false;
    for (const cCollisionSegment& s : segments) {
        if (s.x1 <= s.x0 || x < s.x0 || x > s.x1 || (s.flags & (SEGMENT_SWITCHABLE | SEGMENT_OFF)))
            continue;
        const float at = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
        if (at >= y - 80 && (!found || at < floorY)) {
            floorY = at;
            found = true;
        }
    }
    return found;
}

class LevelGround : public testing::TestWithParam<const char*> {};

TEST_P(LevelGround, TheGroundShowsUnderTheHeroAtTheStartOverASky)
{
    TestSupport::LevelHarness harness;
    IntegrationTest::GameDataScene scene(harness, kWidth, kHeight);
    ASSERT_TRUE(scene.ready);
    WorldTest::SoftwarePass& pass = *scene.display;

    const std::string map = std::string(ORVO_GAMEDATA_DIR) + "/data/maps/" + GetParam() + ".map";
    cWorld& world = harness.World();
    std::string error;
    ASSERT_TRUE(LoadMap(&world, map, &error)) << error;
    EnableAllObjects(&world);
    const cInstance* hero = nullptr;
    for (uint32_t i = 0; i < world.objectList.count && hero == nullptr; ++i) {
        const cInstance* object = world.objectList.At<cInstance>(i);
        if (object != nullptr && object->proto != nullptr && object->proto->type == kTypeHero)
            hero = object;
    }
    ASSERT_NE(hero, nullptr);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Platform::ReadWholeFile(std::string(ORVO_GAMEDATA_DIR) + "/data/maps/" + GetParam() + ".wrf", bytes));
    std::vector<cCollisionSegment> segments;
    ASSERT_TRUE(DecodeCollisionFile(bytes.data(), bytes.size(), segments));
    float floorY = 0;
    ASSERT_TRUE(FloorUnder(segments, hero->x, hero->y, floorY)) << "no floor under the hero at " << hero->x;

    SetView(kWidth, kHeight, &world, hero->x, hero->y);
    pass.graphics->SetColor(Orvo::Color::Black);
    pass.graphics->FillRect(0, 0, kWidth, kHeight);
    DrawWorld(0, 0, &world);
    const std::vector<uint32_t> frame = pass.Frame();
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight));

    // The view's middle is the hero's point; the floor lies below it.
    const int feet = kHeight / 2 + int(std::lround(floorY - hero->y));
    ASSERT_LT(feet + 40, kHeight);
    int ground = 0, black = 0;
    for (int y = feet + 2; y < feet + 40; y += 4)
        for (int x = kWidth / 2 - 40; x <= kWidth / 2 + 40; x += 8) {
            const Rgb p = At(frame, x, y);
            ground += GroundColoured(p) ? 1 : 0;
            black += p.r + p.g + p.b == 0 ? 1 : 0;
        }
    EXPECT_EQ(black, 0) << GetParam();
    EXPECT_GT(ground, 70) << GetParam();  // of 110 points
    // The sky fills the frame's top corners.
    for (int x : {4, kWidth - 5}) {
        const Rgb p = At(frame, x, 4);
        EXPECT_GT(p.b, 100) << GetParam() << " at " << x;
        EXPECT_GT(p.b, p.r) << GetParam() << " at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(GeneratedLevels, LevelGround,
                         testing::Values("map1-2", "map1-3", "map1-4", "map1-5", "map1-6", "map1-7", "map2-1", "hazards",
                                         "platforms", "rolling_test", "riders_traps", "hero_paths"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
