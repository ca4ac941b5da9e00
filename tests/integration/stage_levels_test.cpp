// The generated stage: its levels together hold every kind of level object
// a map places (those spawned at run time and the world map's own aside),
// each level holds a hero and an exit gate, and the coast's pond lies in the
// level's water.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/world/folder.hpp"
#include "game/world/map_file.hpp"
#include "game/world/world.hpp"
#include "tests/support/level_harness.hpp"

namespace {

// The proto types of a level's objects, folders' children included.
std::set<int16_t> KindsOf(const std::string& level)
{
    TestSupport::LevelHarness harness;
    cWorld& world = harness.World();
    std::string error;
    EXPECT_TRUE(LoadMap(&world, std::string(ORVO_GAMEDATA_DIR) + "/data/maps/" + level, &error)) << error;
    std::set<int16_t> kinds;
    std::vector<cInstance*> pending;
    for (uint32_t i = 0; i < world.objectList.count; ++i)
        pending.push_back(world.objectList.At<cInstance>(i));
    while (!pending.empty()) {
        cInstance* object = pending.back();
        pending.pop_back();
        if (object == nullptr || object->proto == nullptr)
            continue;
        kinds.insert(object->proto->type);
        if (cFolder* folder = object->AsFolder())
            for (uint32_t k = 0; k < folder->children.count; ++k)
                pending.push_back(folder->children.At<cInstance>(k));
    }
    if (level == "map2-1.map") {
        EXPECT_EQ(world.settings[SETTING_FLAGS], LEVEL_HAS_WATER | LEVEL_WATER_SURFACE);
    }
    // The bonus level runs against the clock (its HUD shows the time left).
    if (level == "map1-4.map") {
        EXPECT_EQ(world.settings[SETTING_TIME_LIMIT] | world.settings[SETTING_TIME_LIMIT + 1] << 8, 90);
    }
    return kinds;
}

TEST(StageLevels, TogetherTheyHoldEveryKindOfLevelObject)
{
    std::set<int16_t> all;
    for (const char* level : {"map1-1.map", "map1-2.map", "map1-3.map", "map1-4.map", "map1-5.map", "map2-1.map"}) {
        const std::set<int16_t> kinds = KindsOf(level);
        EXPECT_EQ(kinds.count(1001), 1u) << level << " has no hero";
        EXPECT_EQ(kinds.count(1105), 1u) << level << " has no exit gate";
        all.insert(kinds.begin(), kinds.end());
    }
    // Every type the factory makes from a map, but for the bullets, thrown
    // stones and dropped coins the objects spawn and the world map's points
    // and token.
    const int16_t placed[] = {100,  200,  201,  202,  203,  204,  205,  206,  207,  208,  209,  210,  212,
                              213,  214,  1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111,
                              1112, 1113, 1115, 1116, 1117, 1119, 1120, 1121, 1122, 1124, 1126, 1127};
    for (int16_t type : placed)
        EXPECT_EQ(all.count(type), 1u) << "no level holds an object of type " << type;
}

}  // namespace
