// The world's levels: together they hold every kind of level object a map
// places (those spawned at run time and the world map's own aside), lights,
// every kind of rider, swimmer and ground warrior, every bonus kind and
// every kind of trap; each level holds a hero and an exit gate, half of them
// at least 18 enemies; and the coast's pond and the harbour's sea lie in the
// level's water.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/objects/bomb_bird.hpp"
#include "game/objects/bullet.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/entrance.hpp"
#include "game/objects/fish_warrior.hpp"
#include "game/objects/launch_stone.hpp"
#include "game/objects/level_objects.hpp"
#include "game/objects/map_hero.hpp"
#include "game/objects/map_point.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/trap.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/bonus_type.hpp"
#include "game/world/folder.hpp"
#include "game/world/map_file.hpp"
#include "game/world/proto.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/support/bomb_bird_test_access.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/fish_warrior_test_access.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/world_objects.hpp"

namespace {

// What a level holds: the proto types of its objects (folders' children
// included), the kinds of its riders, swimmers and warriors, how many of
// those enemies it holds and the bonus kinds of its placed coins.
struct LevelKinds {
    std::set<int16_t> types;
    std::set<int> riders, swimmers, warriors;
    int enemies = 0;
    std::set<int> bonuses;
    std::set<int> traps;
};

LevelKinds KindsOf(const std::string& level)
{
    TestSupport::LevelHarness harness;
    cWorld& world = harness.World();
    std::string error;
    EXPECT_TRUE(LoadMap(&world, std::string(TestSupport::GameDataDir()) + "/data/maps/" + level, &error)) << error;
    LevelKinds kinds;
    TestSupport::ForEachWorldObject(world, [&](cInstance* object) {
        kinds.types.insert(object->GetProto()->type);
        if (auto* rider = dynamic_cast<cBombBird*>(object)) {
            kinds.riders.insert(BirdOf(rider).kind);
            ++kinds.enemies;
        }
        if (auto* swimmer = dynamic_cast<cFishWarrior*>(object)) {
            kinds.swimmers.insert(FishOf(swimmer).kind);
            ++kinds.enemies;
        }
        if (auto* warrior = dynamic_cast<cWarrior*>(object)) {
            kinds.warriors.insert(warrior->Kind());
            ++kinds.enemies;
        }
        if (auto* coin = dynamic_cast<cStaticCoin*>(object))
            kinds.bonuses.insert(coin->GetBonusKind());
        if (auto* trap = dynamic_cast<cTrap*>(object))
            kinds.traps.insert(trap->Kind());
    });
    if (level == "coast_test.map" || level == "map1-6.map") {
        EXPECT_EQ(world.GetSettings()[SETTING_FLAGS], LEVEL_HAS_WATER | LEVEL_WATER_SURFACE) << level;
    }
    // The bonus level runs against the clock (its HUD shows the time left).
    if (level == "map1-4.map") {
        EXPECT_EQ(world.GetSettings()[SETTING_TIME_LIMIT] | world.GetSettings()[SETTING_TIME_LIMIT + 1] << 8, 120);
    }
    return kinds;
}

// The world's levels: the data's "map<stage>-<level>.map" files.
std::vector<std::string> WorldLevelFiles()
{
    std::vector<Platform::DirEntry> entries;
    EXPECT_TRUE(Platform::ListDirectory(std::string(TestSupport::GameDataDir()) + "/data/maps", "map*-*.map", entries));
    std::vector<std::string> levels;
    for (const Platform::DirEntry& entry : entries)
        if (!entry.isDirectory)
            levels.push_back(entry.name);
    return levels;
}

// What each world level holds, read once for the tests that look at all of
// them (loading the 39 levels takes some seconds).
const std::vector<std::pair<std::string, LevelKinds>>& EveryWorldLevel()
{
    static const std::vector<std::pair<std::string, LevelKinds>> levels = [] {
        std::vector<std::pair<std::string, LevelKinds>> read;
        for (const std::string& level : WorldLevelFiles())
            read.emplace_back(level, KindsOf(level));
        return read;
    }();
    return levels;
}

// Every kind in 0..count-1 is in the set.
void ExpectEveryKind(const std::set<int>& held, int count, const char* what)
{
    for (int kind = 0; kind < count; ++kind)
        EXPECT_EQ(held.count(kind), 1u) << "no level holds a " << what << " of kind " << kind;
}

TEST(StageLevels, TogetherTheyHoldEveryKindOfLevelObject)
{
    LevelKinds all;
    const auto& levels = EveryWorldLevel();
    // Five stages of several levels each.
    EXPECT_GE(levels.size(), 20u);
    for (const auto& [level, kinds] : levels) {
        EXPECT_EQ(kinds.types.count(kTypeHero), 1u) << level << " has no hero";
        EXPECT_EQ(kinds.types.count(kTypeEntrance), 1u) << level << " has no exit gate";
        all.types.insert(kinds.types.begin(), kinds.types.end());
        all.riders.insert(kinds.riders.begin(), kinds.riders.end());
        all.swimmers.insert(kinds.swimmers.begin(), kinds.swimmers.end());
        all.warriors.insert(kinds.warriors.begin(), kinds.warriors.end());
    }
    // Every type the factory makes from a map, and lights; but for the
    // bullets, thrown stones and dropped coins the objects make while the
    // level runs, and the world map's points and token.
    const std::set<int16_t> madeAtRunTime = {kTypeBullet, kTypeLaunchStone, kTypeDynamicCoin, kTypeMapPoint,
                                             kTypeMapHero};
    std::set<int16_t> placed;
    for (size_t i = 0; i < kObjectKindCount; ++i)
        if (kObjectKinds[i].type != kTypeLayer && madeAtRunTime.count(kObjectKinds[i].type) == 0)
            placed.insert(kObjectKinds[i].type);
    for (int16_t type : placed)
        EXPECT_EQ(all.types.count(type), 1u) << "no level holds an object of type " << type;
    ExpectEveryKind(all.riders, kBirdKindCount, "rider");
    ExpectEveryKind(all.swimmers, kFishKindCount, "swimmer");
    ExpectEveryKind(all.warriors, kWarriorKindCount, "warrior");
}

TEST(StageLevels, HalfTheLevelsHoldAtLeastEighteenEnemies)
{
    std::vector<int> counts;
    for (const auto& [level, kinds] : EveryWorldLevel())
        counts.push_back(kinds.enemies);
    ASSERT_FALSE(counts.empty());
    // The median: the middle count, or the mean of the two middle ones.
    std::sort(counts.begin(), counts.end());
    const size_t half = counts.size() / 2;
    const double median = counts.size() % 2 == 1 ? counts[half] : (counts[half - 1] + counts[half]) / 2.0;
    EXPECT_GE(median, 18.0) << "enemies (warriors, swimmers and riders) a level, by median over " << counts.size()
                            << " levels";
}

TEST(StageLevels, EveryBonusKindIsPlacedSomewhere)
{
    std::set<int> placed;
    for (const auto& [level, kinds] : EveryWorldLevel())
        placed.insert(kinds.bonuses.begin(), kinds.bonuses.end());
    ExpectEveryKind(placed, kBonusKindCount, "placed bonus");
}

TEST(StageLevels, TheCoastsPondLiesInTheLevelsWater)
{
    // KindsOf checks the water's flags of the coast test level.
    const LevelKinds kinds = KindsOf("coast_test.map");
    EXPECT_EQ(kinds.types.count(kTypeHero), 1u);
}

// Drops, cones, volcanoes, icicles, bullets and spines: every kind of trap
// is placed in some level of the world.
TEST(StageLevels, TogetherTheyPlaceEveryKindOfTrap)
{
    std::set<int> traps;
    for (const auto& [level, kinds] : EveryWorldLevel())
        traps.insert(kinds.traps.begin(), kinds.traps.end());
    ExpectEveryKind(traps, kTrapKindCount, "trap");
}

}  // namespace
