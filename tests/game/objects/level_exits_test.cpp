// Each generated level of the first stage is won by running right from the
// hero's start until the exit gate lets it through; every level the world
// map points at exists and is won that way, jumping at set places where
// beasts bar the way.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tools/datagen/content/world_map_data.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/world_map_levels.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

constexpr uint8_t kDogKind = 0, kArcherKind = 3;

// A step over a gap that wants a jump: once the hero passes `fromX`, he
// is put down at (toX, toY).
struct Leap {
    float fromX = 1e9f, toX = 0, toY = 0;
};

class WinContext : public TestSupport::TestContext {
public:
    void OnLevelWon() override { won += 1; }
    void OnLifeLost() override { lost += 1; }
    int won = 0, lost = 0;
};

struct LevelExits : ObjectsTest::LevelFixture {
    WinContext run;
    LevelExits() : LevelFixture(false) {}
    void SetUp() override { InitSoundTable(); }
    void TearDown() override
    {
        run.DropLevel();
        DestroySoundTable();
    }
    // Ticks until the level is won; the number of ticks, -1 when it is not
    // within the limit. The jump key is held for 0.4 s as the hero passes
    // each of the places in `jumps` (left to right).
    // With `beforeWarriors` the hero also jumps 200 pixels before each
    // beast's start (the dog and the archer of the hazards' run are passed
    // running, as on the hill).
    int RunRight(const std::string& level, int limit = 3000, Leap leap = {}, std::vector<float> jumps = {},
                 bool beforeWarriors = false)
    {
        run.ResetLevel();
        run.SetHealthState(4.0f, 5.0f);
        run.SetLivesLeft(3);
        run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/" + level).c_str());
        auto* hero = dynamic_cast<cHero*>(run.GetHero());
        EXPECT_NE(hero, nullptr) << level;
        if (hero == nullptr)
            return -1;
        for (uint32_t i = 0; beforeWarriors && i < run.GetWorld()->GetObjectList().count; ++i)
            if (auto* warrior = dynamic_cast<cWarrior*>(run.GetWorld()->GetObjectList().At<cInstance>(i)))
                if (warrior->Kind() != kDogKind && warrior->Kind() != kArcherKind)
                    jumps.push_back(warrior->GetX() - 200.0f);
        std::sort(jumps.begin(), jumps.end());
        size_t nextJump = 0;
        int releaseAt = -1;
        for (int i = 0; i < limit && run.won == 0; ++i) {
            if (HeroTestAccess::Life(*hero).spawning == 0 && i % 50 == 0)
                run.SetHeroControl(CONTROL_RIGHT, true, run.GetPlayTimeMs() + 1);
            if (nextJump < jumps.size() && hero->GetX() > jumps[nextJump]) {
                run.SetHeroControl(CONTROL_JUMP_KEY, true, run.GetPlayTimeMs() + 1);
                releaseAt = i + 40;
                ++nextJump;
            }
            if (i == releaseAt)
                run.SetHeroControl(CONTROL_JUMP_KEY, false, run.GetPlayTimeMs() + 1);
            if (hero->GetX() > leap.fromX) {
                InstanceFields(hero).x = leap.toX;
                InstanceFields(hero).y = leap.toY;
                leap.fromX = 1e9f;
            }
            run.AddPlayTime(10);
            run.UpdateLevel();
            if (run.won != 0)
                return i + 1;
        }
        return -1;
    }
    // The level files the world map's points open ("map<stage>-<level>.map",
    // both from 1), read from the generated map itself.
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
};

// The jumps of the first level as it was before the editor ("first_test"):
// over its first ditch, up onto the step and over its second ditch.
const std::vector<float> kFirstLevelJumps{-510, -100, 890};
// The meadow's: onto the step, over the ditch, onto the dog, up the planks
// to the lucky star, onto the hill's dog, into the cave's lucky star, over
// the wide ditch, onto the plank over the two dogs, up the blocks and the
// plank to the high lucky star, over the last ditch, onto the boxes'
// plank, onto the last dog and over the low wall.
const std::vector<float> kMeadowJumps{-5060, -4260, -3680, -3310, -3040, -2790, -2540, -1920, -10, 1060,
                                      1490,  2440,  2640,  2800,  2900,  3420,  4040,  4520,  5040};

TEST_F(LevelExits, TheFirstLevelIsWonByRunningRight)
{
    EXPECT_GT(RunRight("first_test.map", 3000, {}, kFirstLevelJumps), 0)
        << "hero at " << run.GetHero()->GetX() << ", " << run.GetHero()->GetY();
    EXPECT_EQ(run.lost, 0);
    // The first level's row of coins lies at the running hero's height,
    // and so do the three on its step.
    EXPECT_EQ(run.GetCoinsTotal(), 9);
    EXPECT_EQ(run.GetCoinsTaken(), 9);
    EXPECT_GT(run.GetScore(), 0);
}

TEST_F(LevelExits, RunningIntoTheFirstLevelsDitchCostsALife)
{
    // Without the jumps the hero runs into the first ditch.
    EXPECT_EQ(RunRight("first_test.map", 1500), -1);
    EXPECT_EQ(run.lost, 1);
    EXPECT_EQ(run.won, 0);
    EXPECT_GT(run.GetHero()->GetX(), -450.0f);
    EXPECT_LT(run.GetHero()->GetX(), -330.0f);
}

TEST_F(LevelExits, EveryPointOfTheWorldMapOpensALevelThatExists)
{
    const std::vector<std::string> levels = WorldMapLevels();
    EXPECT_EQ(levels.size(), size_t(DataGen::kSampleMapPoints));
    for (const std::string& level : levels)
        EXPECT_TRUE(Platform::FileExists(std::string(TestSupport::GameDataDir()) + "/data/maps/" + level)) << level;
}

// Each level the world map points at, by the point's number: every one is
// a case of its own, so that they run side by side.
struct EveryLevelExit : LevelExits, ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelExit, IsWonByRunningRight)
{
    const std::vector<std::string> levels = WorldMapLevels();
    ASSERT_LT(size_t(GetParam()), levels.size());
    const std::string& level = levels[size_t(GetParam())];
    ASSERT_TRUE(Platform::FileExists(std::string(TestSupport::GameDataDir()) + "/data/maps/" + level)) << level;
    // In the meadow the hero jumps for the lucky stars.
    struct Script {
        Leap leap;
        std::vector<float> jumps;
    };
    const std::map<std::string, Script> scripts = {
        {"map1-3.map", {{}, kMeadowJumps}},
    };
    // The levels designed in the editor ask for more than running right
    // and hopping (ladders, lifts to wait for, ponds to swim up out of):
    // their recorded runs finish them (WorldMap/EveryLevelRun).
    static const std::set<std::string> designed = {
        "map1-1.map",
        "map1-2.map",
        "map1-4.map",
        "map1-5.map",
        "map1-6.map",
        "map1-7.map",
        "map2-1.map",
        "map2-2.map",
        "map2-3.map",
        "map2-4.map",
        "map2-5.map",
        "map2-6.map",
        "map2-7.map",
        "map2-8.map",
        "map3-1.map",
        "map3-2.map",
        "map3-3.map",
        "map3-4.map",
        "map3-5.map",
        "map3-6.map",
        "map3-7.map",
        "map3-8.map",
        "map3-9.map",
        "map4-1.map",
        "map4-2.map",
        "map4-3.map",
        "map4-4.map",
        "map4-5.map",
        "map4-6.map",
        "map4-7.map",
        "map4-8.map",
        "map5-1.map",
        "map5-2.map",
        "map5-3.map",
        "map5-4.map",
        "map5-5.map",
        "map5-6.map",
        "map5-7.map",
    };
    if (designed.count(level) != 0)
        GTEST_SKIP() << level << " is finished by its recorded run";
    const auto script = scripts.find(level);
    const Script plan = script == scripts.end() ? Script{} : script->second;
    // The composed levels of the later stages put a plank over each
    // beast to hop over it by.
    const bool composed = level >= "map2-2.map";
    EXPECT_GT(RunRight(level, 6000, plan.leap, plan.jumps, composed), 0)
        << level << ": hero at " << run.GetHero()->GetX() << ", " << run.GetHero()->GetY();
    EXPECT_EQ(run.lost, 0) << level;
    // The jumps take the meadow's lucky stars (the second in the cave of
    // its secret).
    if (level == "map1-3.map") {
        EXPECT_EQ(run.GetLuckyStarsTotal(), 3);
        EXPECT_EQ(run.GetSecretsFound(), 1);
        EXPECT_EQ(run.GetLuckyStarsTaken(), run.GetLuckyStarsTotal()) << level;
    }
}

INSTANTIATE_TEST_SUITE_P(WorldMap, EveryLevelExit, ::testing::Range(0, DataGen::kSampleMapPoints));

TEST_F(LevelExits, ThePiersLanternsWarmTheHeroOnlyNearThem)
{
    // The hero starts on the dock far from the lanterns; the first stands
    // at the dock's far end, at -5650.
    RunRight("map1-6.map", 200);
    auto* hero = dynamic_cast<cHero*>(run.GetHero());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetSecondColor(0) & 0xFFFFFFu, 0u);
    const auto red = [](uint32_t color) { return int(color >> 16 & 255); };
    const auto blue = [](uint32_t color) { return int(color & 255); };
    InstanceFields(hero).x = -5650;
    InstanceFields(hero).y = -404;
    run.UpdateLevel();
    EXPECT_GT(red(hero->GetSecondColor(0)), 20);
    EXPECT_GT(red(hero->GetSecondColor(0)), blue(hero->GetSecondColor(0)));
    // Between the lanterns' reach the glow is gone.
    InstanceFields(hero).x = -5000;
    run.UpdateLevel();
    EXPECT_EQ(hero->GetSecondColor(0) & 0xFFFFFFu, 0u);
}

}  // namespace
