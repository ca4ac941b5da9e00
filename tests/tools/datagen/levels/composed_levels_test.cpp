/*
 * Composes the levels from 2-2 onward and checks them as a set: encoded bytes must repeat from run
 * to run and differ between levels, and each map must hold its required objects. Both tests walk
 * the same range, with zero-based stage and level numbers that are printed one higher. The second
 * also carries the average number of warriors from stage to stage, so the stages must be visited
 * in ascending order.
 */
#include "tools/datagen/levels/composed_levels.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/objects/static_coin.hpp"
#include "tools/datagen/content/world_map_data.hpp"
#include "tools/datagen/levels/stage_levels.hpp"

namespace {

using MapWriter::Map;

// The number of objects of each proto type in the map.
std::map<int16_t, int> TypeCounts(const Map& map)
{
    // An object stores only an index into the map's protos, which hold the type. Types that do not
    // occur get no entry, so callers test count before using at.
    std::map<int16_t, int> counts;
    for (const MapWriter::Object& object : map.objects)
        counts[map.protos[object.proto].type] += 1;
    return counts;
}

TEST(DataGenComposedLevels, EachLevelIsItsOwnAndTheSameOnEveryRun)
{
    std::set<std::vector<uint8_t>> seen;
    int levels = 0;
    // Stage 0 is skipped and stage 1 starts at level 1, because 2-1 is not among the levels
    // checked here.
    for (int stage = 1; stage < DataGen::kStageCount; ++stage)
        for (int level = stage == 1 ? 1 : 0; level < DataGen::kStageLevelCounts[stage]; ++level) {
            const auto bytes = MapWriter::EncodeMap(DataGen::ComposeLevel(stage, level));
            EXPECT_EQ(bytes, MapWriter::EncodeMap(DataGen::ComposeLevel(stage, level))) << stage << "-" << level;
            EXPECT_TRUE(seen.insert(bytes).second) << "level " << stage + 1 << "-" << level + 1 << " repeats one";
            ++levels;
        }
    // With 1-1 to 1-7 and 2-1 they make up the world map's points.
    EXPECT_EQ(levels + 8, DataGen::kSampleMapPoints);
}

TEST(DataGenComposedLevels, EveryLevelHasAHeroCheckpointGateAndLuckyStarAndLaterStagesHaveMoreBeasts)
{
    // Below any possible average, so the first stage passes even without a warrior.
    double previousBeasts = -1;
    for (int stage = 1; stage < DataGen::kStageCount; ++stage) {
        int warriors = 0, levels = 0;
        for (int level = stage == 1 ? 1 : 0; level < DataGen::kStageLevelCounts[stage]; ++level, ++levels) {
            const Map map = DataGen::ComposeLevel(stage, level);
            const auto counts = TypeCounts(map);
            const std::string name = std::to_string(stage + 1) + "-" + std::to_string(level + 1);
            EXPECT_EQ(counts.count(kTypeHero) ? counts.at(kTypeHero) : 0, 1) << name;
            EXPECT_EQ(counts.count(kTypeCheckpoint) ? counts.at(kTypeCheckpoint) : 0, 1) << name;
            EXPECT_EQ(counts.count(kTypeEntrance) ? counts.at(kTypeEntrance) : 0, 1) << name;
            EXPECT_GE(counts.count(kTypeStaticCoin) ? counts.at(kTypeStaticCoin) : 0, 6) << name;
            int stars = 0;
            for (const MapWriter::Object& object : map.objects)
                for (const MapWriter::Property& property : object.properties)
                    stars +=
                        property.id == PROP_STATIC_COIN_KIND && property.value == MapWriter::Bytes{DataGen::kLuckyStar};
            EXPECT_GE(stars, 1) << name;
            warriors += counts.count(kTypeWarrior) ? counts.at(kTypeWarrior) : 0;
        }
        // Stages differ in their number of levels, so averages are compared: 6 warriors in 3
        // levels (2.0) rank below 5 in 2 (2.5).
        const double beasts = double(warriors) / double(levels);
        EXPECT_GT(beasts, previousBeasts) << "stage " << stage + 1;
        previousBeasts = beasts;
    }
}

}  // namespace
