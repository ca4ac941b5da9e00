// No level the world map points at has a dead end: a hero who walks off
// either end of it, falls into any of its holes (found from the level's own
// terrain and lose areas: a spiked pit is one) or swims off out of its water loses a life or is stopped by a
// wall within a few seconds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/objects/lose_trigger.hpp"
#include "game/world/proto.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/world_map_levels.hpp"

namespace {

// How long a hero may wander before the level must have caught him.
constexpr int kCatchTicks = 500;
// A hero counts as stopped when he has not moved this far in this many
// ticks, standing.
constexpr int kStillTicks = 50;
constexpr float kStillDistance = 0.5f;
// Terrain is sampled in columns this far apart; a hole must be wider than
// the hero to let him through.
constexpr float kColumnStep = 8;
constexpr float kMinHoleWidth = 48;

class EdgeContext : public TestSupport::TestContext {
public:
    void OnLifeLost() override { lost += 1; }
    void SetLives(int32_t value) override
    {
        if (value < GetLives())
            lost += 1;
        TestContext::SetLives(value);
    }
    int lost = 0;
};

// The surfaces of a level that stop a falling hero: its floors, platforms
// and ceilings, without the walls and the segments of plates and walls that
// may break or fall away, and without the floors under a lose area (a pit's
// spiked floor: the lose area catches the hero first).
struct Terrain {
    struct Area {
        float left, top, right;
    };
    std::vector<cCollisionSegment> surfaces;
    std::vector<Area> loseAreas;
    float halfWidth = 0, halfHeight = 0;

    explicit Terrain(const cWorld& world)
        : halfWidth(float(world.GetLevelWidth()) / 2.0f), halfHeight(float(world.GetLevelHeight()) / 2.0f)
    {
        for (const cCollisionSegment& s : world.GetCollisionGrid().Segments())
            if (s.x0 != s.x1 && (s.flags & (SEGMENT_SWITCHABLE | SEGMENT_OFF)) == 0)
                surfaces.push_back(s);
        for (uint32_t i = 0; i < world.GetObjectList().count; ++i)
            if (auto* lose = dynamic_cast<cLoseTrigger*>(world.GetObjectList().At<cInstance>(i))) {
                const float left = lose->GetX() + InstanceTestAccess::BoxX(*lose);
                loseAreas.push_back({left, lose->GetY() + InstanceTestAccess::BoxY(*lose),
                                     left + InstanceTestAccess::BoxWidth(*lose)});
            }
    }
    // The heights of the surfaces crossing the column at x inside the map
    // above its lose areas, top first.
    std::vector<float> Column(float x) const
    {
        float lowest = halfHeight;
        for (const Area& area : loseAreas)
            if (x >= area.left && x <= area.right)
                lowest = std::min(lowest, area.top);
        std::vector<float> heights;
        for (const cCollisionSegment& s : surfaces) {
            if (x < std::min(s.x0, s.x1) || x > std::max(s.x0, s.x1))
                continue;
            const float y = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
            if (y > -halfHeight && y < lowest)
                heights.push_back(y);
        }
        std::sort(heights.begin(), heights.end());
        return heights;
    }
};

// A stretch of the map with nothing to land on, and the height of the
// ground beside it.
struct Hole {
    float left, right, rimY;
};

std::vector<Hole> FindHoles(const Terrain& terrain)
{
    std::vector<Hole> holes;
    std::optional<float> start, leftRim;
    std::optional<float> lastRim;  // the lowest surface of the last column that has one
    const auto close = [&](float right, std::optional<float> rightRim) {
        // The drop starts level with the lower rim (or the only one).
        const float rim = std::max(leftRim.value_or(-terrain.halfHeight), rightRim.value_or(-terrain.halfHeight));
        if (right - *start >= kMinHoleWidth)
            holes.push_back({*start, right, rim});
        start.reset();
    };
    for (float x = -terrain.halfWidth + kColumnStep / 2.0f; x < terrain.halfWidth; x += kColumnStep) {
        const std::vector<float> column = terrain.Column(x);
        if (column.empty() && !start) {
            start = x - kColumnStep / 2.0f;
            leftRim = lastRim;
        } else if (!column.empty() && start) {
            close(x - kColumnStep / 2.0f, column.back());
        }
        if (!column.empty())
            lastRim = column.back();
    }
    if (start)
        close(terrain.halfWidth, std::nullopt);
    return holes;
}

// The middle of the widest stretch of water at least a hero deep in a level
// whose water lies below y = 0, and the height of a swimmer's feet there.
struct Pool {
    float x, feetY;
};

std::optional<Pool> FindPool(const Terrain& terrain, uint8_t levelFlags)
{
    constexpr float kFeetY = 70, kDepth = 100;
    if ((levelFlags & LEVEL_HAS_WATER) == 0 || (levelFlags & LEVEL_WATER_SURFACE) == 0)
        return std::nullopt;
    std::optional<Pool> best;
    float bestWidth = 0, start = 0;
    bool open = false;
    for (float x = -terrain.halfWidth + kColumnStep / 2.0f; x < terrain.halfWidth; x += kColumnStep) {
        const std::vector<float> column = terrain.Column(x);
        const bool deep = !column.empty() && column.front() > kDepth;
        if (deep && !open)
            start = x;
        open = deep;
        if (deep && x - start > bestWidth) {
            bestWidth = x - start;
            best = Pool{(start + x) / 2.0f, kFeetY};
        }
    }
    return bestWidth >= kMinHoleWidth ? best : std::nullopt;
}

struct LevelEdges : ObjectsTest::LevelFixture {
    EdgeContext run;
    cHero* hero = nullptr;
    LevelEdges() : LevelFixture(false) {}
    void SetUp() override { InitSoundTable(); }
    void TearDown() override
    {
        run.DropLevel();
        DestroySoundTable();
    }

    bool LoadLevel(const std::string& level)
    {
        run.ResetLevel();
        run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/" + level).c_str());
        hero = dynamic_cast<cHero*>(run.GetHero());
        return hero != nullptr;
    }

    // The level files the world map's points open, read from the map.
    std::vector<std::string> WorldMapLevels()
    {
        run.ResetLevel();
        run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/map.map").c_str());
        std::vector<std::string> levels;
        if (run.GetWorld() != nullptr)
            for (const std::string& level : TestSupport::WorldMapLevels(*run.GetWorld()))
                levels.push_back(level + ".map");
        return levels;
    }

    // Whether a hero standing at x would touch an exit gate, which lets him
    // win instead.
    bool NearGate(float x) const
    {
        for (uint32_t i = 0; i < run.GetWorld()->GetObjectList().count; ++i) {
            const cInstance* object = run.GetWorld()->GetObjectList().At<cInstance>(i);
            if (object == nullptr || object->GetProto() == nullptr || object->GetProto()->type != kTypeEntrance)
                continue;
            if (x + 40.0f > object->GetX() && x - 40.0f < object->GetX() + object->GetWidth())
                return true;
        }
        return false;
    }

    // Puts the hero, ready to move, with his feet at (x, feetY), the camera
    // on him and no key held.
    void PlaceHero(float x, float feetY)
    {
        hero->SetSpawn({x, feetY});
        hero->Reset();
        HeroTestAccess::Life(*hero).spawning = 0;
        run.SetPlayEnded(false);
        run.SetLivesLeft(3);
        run.lost = 0;
        InitCamera(run.HeroCameraPoint(), &run, &run.GetCamera());
    }

    // Whether the hero's feet are on one of the terrain's surfaces.
    bool OnSurface(const Terrain& terrain) const
    {
        for (float y : terrain.Column(hero->GetX()))
            if (std::fabs(y - hero->GetY()) < 4.0f)
                return true;
        return false;
    }

    // What became of a wandering hero.
    struct Outcome {
        bool lost = false;     // he lost a life
        bool stopped = false;  // he stands still on the ground
        bool outside = false;  // he has left the map's box
        std::string text;
    };

    // Ticks with the key held (none for -1) until the hero has lost a life
    // or stands still, at most kCatchTicks. With a terrain he stands still
    // only on its surfaces: on a falling plate he waits for it to fall.
    Outcome Wander(int control, const Terrain* steady = nullptr)
    {
        if (control >= 0)
            run.SetHeroControl(control, true, run.GetPlayTimeMs() + 1);
        Outcome outcome;
        std::vector<float> xs;
        for (int tick = 0; tick < kCatchTicks && !outcome.lost && !outcome.stopped; ++tick) {
            run.AddPlayTime(10);
            run.UpdateLevel();
            outcome.lost = run.lost > 0;
            xs.push_back(hero->GetX());
            outcome.stopped = int(xs.size()) > kStillTicks && HeroTestAccess::Land(*hero).airborne == 0 &&
                              !HeroTestAccess::Swim(*hero).swimming &&
                              hero->GetWinState() == WIN_NONE &&
                              std::fabs(xs.back() - xs[xs.size() - 1 - kStillTicks]) < kStillDistance &&
                              (steady == nullptr || OnSurface(*steady));
        }
        if (control >= 0)
            run.SetHeroControl(control, false, run.GetPlayTimeMs() + 1);
        const float halfWidth = float(run.GetWorld()->GetLevelWidth()) / 2.0f;
        const float halfHeight = float(run.GetWorld()->GetLevelHeight()) / 2.0f;
        const float left = hero->GetX() + InstanceTestAccess::BoxX(*hero), right = left + InstanceTestAccess::BoxWidth(*hero);
        outcome.outside = left < -halfWidth || right > halfWidth || hero->GetY() > halfHeight;
        char text[160];
        std::snprintf(text, sizeof text, "%s at (%.0f, %.0f)%s%s", outcome.lost ? "lost a life" : "kept his life",
                      hero->GetX(), hero->GetY(), outcome.stopped ? ", standing still" : "",
                      outcome.outside ? ", outside the map" : "");
        outcome.text = text;
        return outcome;
    }
};

TEST_F(LevelEdges, EveryEndAndHoleOfEveryLevelCostsALifeOrMeetsAWall)
{
    const std::vector<std::string> levels = WorldMapLevels();
    ASSERT_FALSE(levels.empty());
    int holesDropped = 0, poolsSwum = 0;
    for (const std::string& level : levels) {
        ASSERT_TRUE(LoadLevel(level)) << level;
        const Terrain terrain(*run.GetWorld());
        // Where the level starts him the hero is safe: standing still there
        // costs nothing.
        PlaceHero(hero->GetSpawn().x, hero->GetSpawn().y);
        const Outcome start = Wander(-1);
        EXPECT_FALSE(start.lost) << level << ": standing at the start, the hero " << start.text;
        // Off each end: from the top surface a little way in from the map's
        // edge (clear of an exit gate there), walking out.
        for (int side : {-1, 1}) {
            float x = float(side) * (terrain.halfWidth - 150.0f);
            while (NearGate(x) && std::fabs(x) < terrain.halfWidth - 30.0f)
                x += float(side) * kColumnStep;
            std::vector<float> column = terrain.Column(x);
            while (column.empty() && std::fabs(x) > 0)
                column = terrain.Column(x -= float(side) * kColumnStep);
            ASSERT_FALSE(column.empty()) << level << " has no ground";
            PlaceHero(x, column.front() - 1.0f);
            const Outcome walk = Wander(side < 0 ? CONTROL_LEFT : CONTROL_RIGHT);
            EXPECT_TRUE(walk.lost || (walk.stopped && !walk.outside))
                << level << ": walking " << (side < 0 ? "left" : "right") << " from " << x << ", the hero "
                << walk.text;
        }
        // Into every hole, from level with its rim.
        for (const Hole& hole : FindHoles(terrain)) {
            ++holesDropped;
            PlaceHero((hole.left + hole.right) / 2.0f, hole.rimY - 2.0f);
            const Outcome drop = Wander(-1, &terrain);
            EXPECT_TRUE(drop.lost) << level << ": dropped into the hole " << hole.left << " to " << hole.right
                                   << ", the hero " << drop.text;
        }
        // Out of the water: from the middle of its widest pool, swimming
        // off to either side or down, the hero stays in the map or loses a
        // life.
        if (const std::optional<Pool> pool = FindPool(terrain, run.GetWorld()->GetSettings()[SETTING_FLAGS])) {
            ++poolsSwum;
            for (int control : {CONTROL_LEFT, CONTROL_RIGHT, CONTROL_DOWN}) {
                PlaceHero(pool->x, pool->feetY);
                const Outcome swim = Wander(control);
                EXPECT_TRUE(swim.lost || !swim.outside)
                    << level << ": swimming from " << pool->x << " with control " << control << ", the hero "
                    << swim.text;
            }
        }
    }
    // The second level's pit at least is one, and the coast's pond a pool.
    EXPECT_GT(holesDropped, 0);
    EXPECT_GT(poolsSwum, 0);
}

TEST(LevelEdgesHoles, HolesAreTheStretchesWithoutAnythingToLandOn)
{
    // A floor with a pit, a plank over part of it and a gap at the right
    // end; switchable segments (a plate that may fall) do not count.
    cWorld world(nullptr);
    world.SetLevelSize(2000, 1000);
    CollisionGridTestAccess::Segments(world.GetCollisionGrid()) = {
        {-1000, 100, -300, 100, 0, SEGMENT_SOLID, 0},   {-300, 100, -300, 400, 0, SEGMENT_SOLID, 0},
        {-100, 400, -100, 100, 0, SEGMENT_SOLID, 0},     {-100, 100, 800, 120, 0, SEGMENT_SOLID, 0},
        {-280, 60, -200, 60, 0, 0, 0},                   {-200, 100, -120, 100, 0, SEGMENT_SWITCHABLE, 0},
        {800, 900, 1000, 900, 0, SEGMENT_SOLID, 0},
    };
    const std::vector<Hole> holes = FindHoles(Terrain(world));
    ASSERT_EQ(holes.size(), 2u);
    // The pit right of the plank: the plate over it may fall away; the drop
    // starts at the floor beside it, below the plank. The strip left of the
    // plank is narrower than the hero.
    EXPECT_NEAR(holes[0].left, -200.0f, kColumnStep);
    EXPECT_NEAR(holes[0].right, -100.0f, kColumnStep);
    EXPECT_NEAR(holes[0].rimY, 100.0f, 0.5f);
    // The floor below the map's bottom at the right end holds nobody.
    EXPECT_NEAR(holes[1].left, 800.0f, kColumnStep);
    EXPECT_EQ(holes[1].right, 1000.0f);
    EXPECT_NEAR(holes[1].rimY, 120.0f, 0.5f);
}

}  // namespace
