// The generated paths level: its rope, ladder and bridge load as chains of
// stair links with their kinds, images and straight-chain slopes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/stair.hpp"
#include "game/world/folder.hpp"
#include "game/world/map_file.hpp"
#include "game/world/world.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_harness.hpp"

// Takes every folder with children in the world's object list as one chain, checks that all its
// children are stair links, and then compares the chains, in list order, with the three the level
// should hold.
TEST(SampleData, ThePathsLevelHoldsARopeALadderAndABridge)
{
    TestSupport::LevelHarness harness;
    cWorld& world = harness.World();
    std::string error;
    ASSERT_TRUE(LoadMap(&world, std::string(TestSupport::GameDataDir()) + "/data/maps/hero_paths.map", &error)) << error;
    EXPECT_NE(FindHero(&world), nullptr);

    struct Chain {
        uint32_t links;
        uint16_t flags;
        float slope;
    };
    std::vector<Chain> chains;
    for (uint32_t i = 0; i < world.GetObjectList().count; ++i) {
        cFolder* folder = world.GetObjectList().At<cInstance>(i)->AsFolder();
        // Objects that are not folders give null, and an empty folder has no first link to read
        // the flags and slope from.
        if (folder == nullptr || folder->GetChildren().count == 0)
            continue;
        auto* first = dynamic_cast<cStair*>(folder->GetChildren().At<cInstance>(0));
        ASSERT_NE(first, nullptr);
        for (uint32_t k = 0; k < folder->GetChildren().count; ++k) {
            auto* link = dynamic_cast<cStair*>(folder->GetChildren().At<cInstance>(k));
            ASSERT_NE(link, nullptr);
            // A link's own record of its place must agree with its index in the folder.
            EXPECT_EQ(link->GetFolderPosition(), k);
            ASSERT_NE(link->GetProto(), nullptr);
            EXPECT_EQ(link->GetProto()->type, kTypeStair);
        }
        // The first link's flags and slope stand for the whole chain.
        chains.push_back({folder->GetChildren().count, first->GetPathFlags(), first->GetPathSlope()});
    }
    // Fatal, because the checks below index chains 0 to 2.
    ASSERT_EQ(chains.size(), 3u);
    EXPECT_EQ(chains[0].links, 7u);  // the hanging rope
    EXPECT_EQ(chains[0].flags, STAIR_SWINGING);
    EXPECT_EQ(chains[0].slope, 1.0f);
    EXPECT_EQ(chains[1].links, 11u);  // the ladder
    // The ladder differs from the rope by the added static flag; its slope is not checked.
    EXPECT_EQ(chains[1].flags, STAIR_SWINGING | STAIR_STATIC);
    EXPECT_EQ(chains[2].links, 9u);  // the bridge, level
    EXPECT_EQ(chains[2].flags, 0);
    EXPECT_EQ(chains[2].slope, 0.0f);
}
