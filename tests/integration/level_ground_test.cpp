// Every generated level, loaded from the build's data folder and drawn by
// the software 3D device with the view on the hero's start: the ground
// shows under the hero's feet and a sky behind (the frame is cleared to
// black first, so nothing undrawn passes). Walls and ceilings show rock on
// their solid side and the sky on their open one. Each stage's levels show
// a ground or sky of their own, and every level's start a picture of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "game/world/instance.hpp"
#include "game/world/proto.hpp"
#include "game/world/map_file.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/integration/gamedata_scene.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/world_draw.hpp"
#include "tools/mapwriter/level_edges.hpp"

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

// Rock: a grey (its darker face too), its channels close together (a
// level's time of day tints it a little).
bool RockColoured(const Rgb& p)
{
    return p.r + p.g + p.b > 100 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) <= 24;
}

// The sky: blue over red and green.
bool SkyColoured(const Rgb& p) { return p.b > p.r + 40 && p.b > p.g + 20; }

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

// The level of the build's data folder loaded into the harness's world.
void LoadLevel(TestSupport::LevelHarness& harness, const std::string& name)
{
    cWorld& world = harness.World();
    std::string error;
    ASSERT_TRUE(LoadMap(&world, std::string(TestSupport::GameDataDir()) + "/data/maps/" + name + ".map", &error)) << error;
    EnableAllObjects(&world);
}

// The level loaded and drawn by the scene's software device with the view's
// middle on (cx, cy), already while it loads: objects laid out on the screen
// when they start (a pond's water plane) lie where that view puts them.
void DrawLevelAt(TestSupport::LevelHarness& harness, IntegrationTest::GameDataScene& scene, const std::string& name,
                 float cx, float cy, std::vector<uint32_t>& frame)
{
    gViewCenterX = cx;
    gViewCenterY = cy;
    gViewOriginX = gViewOriginY = 0;
    gViewHalfWidth = kWidth / 2;
    gViewHalfHeight = kHeight / 2;
    ASSERT_NO_FATAL_FAILURE(LoadLevel(harness, name));
    cWorld& world = harness.World();
    SetView(kWidth, kHeight, &world, cx, cy);
    WorldTest::SoftwarePass& pass = *scene.display;
    pass.graphics->SetColor(Orvo::Color::Black);
    pass.graphics->FillRect(0, 0, kWidth, kHeight);
    DrawWorld(0, 0, &world);
    frame = pass.Frame();
}

class LevelGround : public testing::TestWithParam<const char*> {};

TEST_P(LevelGround, TheGroundShowsUnderTheHeroAtTheStartOverASky)
{
    TestSupport::LevelHarness harness;
    IntegrationTest::GameDataScene scene(harness, kWidth, kHeight);
    ASSERT_TRUE(scene.ready);
    WorldTest::SoftwarePass& pass = *scene.display;

    ASSERT_NO_FATAL_FAILURE(LoadLevel(harness, GetParam()));
    cWorld& world = harness.World();
    const cInstance* hero = FindHero(&world);
    ASSERT_NE(hero, nullptr);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Platform::ReadWholeFile(std::string(TestSupport::GameDataDir()) + "/data/maps/" + GetParam() + ".wrf", bytes));
    std::vector<cCollisionSegment> segments;
    ASSERT_TRUE(DecodeCollisionFile(bytes.data(), bytes.size(), segments));
    float floorY = 0;
    ASSERT_TRUE(FloorUnder(segments, hero->GetX(), hero->GetY(), floorY)) << "no floor under the hero at " << hero->GetX();

    SetView(kWidth, kHeight, &world, hero->GetX(), hero->GetY());
    pass.graphics->SetColor(Orvo::Color::Black);
    pass.graphics->FillRect(0, 0, kWidth, kHeight);
    DrawWorld(0, 0, &world);
    const std::vector<uint32_t> frame = pass.Frame();
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight));

    // The view's middle is the hero's point; the floor lies below it.
    const int feet = kHeight / 2 + int(std::lround(floorY - hero->GetY()));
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
    // The sky fills the frame's top corners; where the view reaches past a
    // wall that closes the level's end, a corner shows that wall's rock.
    const float wallX = float(world.GetLevelWidth()) / 2.0f - MapWriter::kEndWallInset;
    for (int x : {4, kWidth - 5}) {
        const Rgb p = At(frame, x, 4);
        const float worldX = hero->GetX() - float(kWidth / 2) + float(x);
        const bool nearEnd = std::fabs(worldX) > wallX - 128.0f;
        if (nearEnd && RockColoured(p))
            continue;
        EXPECT_GT(p.b, 100) << GetParam() << " at " << x;
        EXPECT_GT(p.b, p.r) << GetParam() << " at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(GeneratedLevels, LevelGround,
                         testing::Values("map1-1", "map1-2", "map1-3", "map1-4", "map1-5", "map1-6", "map1-7",
                                         "map2-1", "map2-8", "map3-9", "map4-8", "map5-7", "hazards", "platforms",
                                         "rolling_test", "riders_traps", "hero_paths", "first_test",
                                         "objects_test", "coast_test"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace

namespace {

// A stretch of terrain seen from its open side: a wall (the points run
// along y from `from` to `to` at x = `at`) or a ceiling (along x at
// y = `at`), with its solid side towards `solidSide` (+1 right or below,
// -1 left or above).
struct TerrainCase {
    const char* level;
    const char* what;
    bool wall;
    float at, from, to;
    int solidSide;
};

TEST(LevelWallsAndCeilings, ShowRockOnTheirSolidSideAndTheSkyOnTheirOpenSide)
{
    const TerrainCase cases[] = {
        {"rolling_test", "the room's right wall, drawn downwards", true, 900, -190, 190, 1},
        {"rolling_test", "the room's left wall, drawn upwards", true, -900, -190, 190, -1},
        {"coast_test", "the hanging rock's ceiling", false, -190, 960, 1190, -1},
        {"coast_test", "the hanging rock's left side", true, 950, -590, -300, 1},
    };
    for (const TerrainCase& c : cases) {
        TestSupport::LevelHarness harness;
        IntegrationTest::GameDataScene scene(harness, kWidth, kHeight);
        ASSERT_TRUE(scene.ready);
        // The view's middle on the stretch's middle.
        const float middle = (c.from + c.to) * 0.5f;
        const float cx = c.wall ? c.at : middle, cy = c.wall ? middle : c.at;
        std::vector<uint32_t> frame;
        ASSERT_NO_FATAL_FAILURE(DrawLevelAt(harness, scene, c.level, cx, cy, frame));

        // Points 4 to 36 pixels either side of the stretch, along it.
        int rock = 0, sky = 0, solidRock = 0, openSky = 0, points = 0;
        for (float along = c.from; along <= c.to; along += (c.to - c.from) / 10) {
            for (int away = 4; away <= 36; away += 8) {
                for (int side : {-1, 1}) {
                    const float wx = c.wall ? c.at + float(side * away) : along;
                    const float wy = c.wall ? along : c.at + float(side * away);
                    const Rgb p =
                        At(frame, int(std::lround(wx - cx)) + kWidth / 2, int(std::lround(wy - cy)) + kHeight / 2);
                    rock += RockColoured(p) ? 1 : 0;
                    sky += SkyColoured(p) ? 1 : 0;
                    if (side == c.solidSide)
                        solidRock += RockColoured(p) ? 1 : 0;
                    else
                        openSky += SkyColoured(p) ? 1 : 0;
                }
            }
            ++points;
        }
        const int perSide = points * 5;
        EXPECT_GE(solidRock, perSide * 9 / 10) << c.level << ": " << c.what;
        EXPECT_EQ(rock, solidRock) << c.level << ": " << c.what << " (rock on the open side)";
        EXPECT_GE(openSky, perSide * 9 / 10) << c.level << ": " << c.what;
        EXPECT_EQ(sky, openSky) << c.level << ": " << c.what << " (sky on the solid side)";
    }
}

}  // namespace

namespace {

// Points of the coast level's pond body, away from its surface band, are
// water: a deep blue with less red than even the sky high above the pond
// (the sky lightens towards the horizon); under the bottom lies earth.
TEST(LevelWater, ThePondShowsWaterBetweenItsBanksUnderTheSurface)
{
    TestSupport::LevelHarness harness;
    IntegrationTest::GameDataScene scene(harness, kWidth, kHeight);
    ASSERT_TRUE(scene.ready);
    const float cx = 0, cy = 60;
    std::vector<uint32_t> frame;
    ASSERT_NO_FATAL_FAILURE(DrawLevelAt(harness, scene, "coast_test", cx, cy, frame));
    const auto screen = [&](float wx, float wy) {
        return At(frame, int(std::lround(wx - cx)) + kWidth / 2, int(std::lround(wy - cy)) + kHeight / 2);
    };
    const Rgb sky = screen(0, -200);
    ASSERT_TRUE(SkyColoured(sky));
    int water = 0, points = 0;
    for (float wx = -360; wx <= 360; wx += 40)
        for (float wy = 60; wy <= 180; wy += 30) {
            const Rgb p = screen(wx, wy);
            water += p.r < sky.r - 15 && p.b > p.r + 100 ? 1 : 0;
            ++points;
        }
    // Fish and pickups may hide a few points.
    EXPECT_GE(water, points * 8 / 10);
    EXPECT_TRUE(GroundColoured(screen(-380, 215)));  // under the bottom
}

}  // namespace

namespace {

// The mean colour of a square of the frame.
Rgb Mean(const std::vector<uint32_t>& frame, int left, int top, int size)
{
    Rgb sum{0, 0, 0};
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x) {
            const Rgb p = At(frame, x, y);
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
        }
    const int n = size * size;
    return {sum.r / n, sum.g / n, sum.b / n};
}

bool Differs(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 30;
}

// Draws the level's first view, the view on the hero's start, into `frame`.
void DrawLevelStart(const std::string& level, std::vector<uint32_t>& frame)
{
    TestSupport::LevelHarness harness;
    IntegrationTest::GameDataScene scene(harness, kWidth, kHeight);
    ASSERT_TRUE(scene.ready);
    ASSERT_NO_FATAL_FAILURE(LoadLevel(harness, level));
    cWorld& world = harness.World();
    const cInstance* hero = FindHero(&world);
    ASSERT_NE(hero, nullptr) << level;
    gViewCenterX = hero->GetX();
    gViewCenterY = hero->GetY();
    gViewOriginX = gViewOriginY = 0;
    gViewHalfWidth = kWidth / 2;
    gViewHalfHeight = kHeight / 2;
    SetView(kWidth, kHeight, &world, hero->GetX(), hero->GetY());
    scene.display->graphics->SetColor(Orvo::Color::Black);
    scene.display->graphics->FillRect(0, 0, kWidth, kHeight);
    DrawWorld(0, 0, &world);
    frame = scene.display->Frame();
}

// One level of each stage, drawn with the view on the hero's start: the
// earth under the hero or the sky high above differs from every other
// stage's, so that a player sees the journey go on.
TEST(LevelScenery, EachStageShowsGroundOrSkyOfItsOwn)
{
    const char* const levels[] = {"map1-3", "map2-2", "map3-1", "map4-1", "map5-1"};
    std::vector<Rgb> earth, sky;
    for (const char* level : levels) {
        std::vector<uint32_t> frame;
        ASSERT_NO_FATAL_FAILURE(DrawLevelStart(level, frame));
        // Below the grass strip under the hero's feet, and the top left.
        earth.push_back(Mean(frame, kWidth / 2 - 40, kHeight / 2 + 80, 64));
        sky.push_back(Mean(frame, 8, 8, 32));
    }
    for (size_t a = 0; a < earth.size(); ++a)
        for (size_t b = a + 1; b < earth.size(); ++b)
            EXPECT_TRUE(Differs(earth[a], earth[b]) || Differs(sky[a], sky[b]))
                << levels[a] << " and " << levels[b] << " look alike";
}

}  // namespace

namespace {

// The first view of every level the world map opens, drawn with the view
// on the hero's start, differs from every other level's in at least a tenth
// of its points (sampled every 8 pixels; a point differs when a channel
// does by more than 24): the time of day, the landmark and the scenery's
// tint make each start a picture of its own.
TEST(LevelScenery, NoTwoLevelStartsLookAlike)
{
    std::vector<Platform::DirEntry> entries;
    ASSERT_TRUE(Platform::ListDirectory(std::string(TestSupport::GameDataDir()) + "/data/maps", "map*-*.map", entries));
    std::vector<std::string> levels;
    for (const Platform::DirEntry& e : entries)
        if (!e.isDirectory)
            levels.push_back(e.name.substr(0, e.name.size() - 4));
    std::sort(levels.begin(), levels.end());
    ASSERT_GE(levels.size(), 30u);
    std::vector<std::vector<Rgb>> starts;
    for (const std::string& level : levels) {
        std::vector<uint32_t> frame;
        ASSERT_NO_FATAL_FAILURE(DrawLevelStart(level, frame));
        std::vector<Rgb> points;
        for (int y = 4; y < kHeight; y += 8)
            for (int x = 4; x < kWidth; x += 8)
                points.push_back(At(frame, x, y));
        starts.push_back(std::move(points));
    }
    for (size_t a = 0; a < starts.size(); ++a)
        for (size_t b = a + 1; b < starts.size(); ++b) {
            size_t differ = 0;
            for (size_t i = 0; i < starts[a].size(); ++i) {
                const Rgb& p = starts[a][i];
                const Rgb& q = starts[b][i];
                differ += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 24 ? 1 : 0;
            }
            EXPECT_GE(differ * 10, starts[a].size()) << levels[a] << " and " << levels[b] << " open on one picture";
        }
}

}  // namespace
