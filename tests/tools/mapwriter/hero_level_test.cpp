/*
 * Checks the terrain that MakeHeroTestLevel builds from a default layout, relying on the segments'
 * order: floor, platform, left wall, right wall.
 */
#include <gtest/gtest.h>

#include "tools/mapwriter/hero_level.hpp"

TEST(HeroLevelMap, TheTestLevelHasAFloorARaisedOneWayPlatformAndTwoWalls)
{
    const MapWriter::HeroLevelLayout layout;
    const MapWriter::Map map = MapWriter::MakeHeroTestLevel(layout);
    ASSERT_EQ(map.segments.size(), 4u);
    EXPECT_EQ(map.segments[0].flags, 1);  // the floor: solid
    EXPECT_EQ(map.segments[0].y0, layout.floorY);
    EXPECT_EQ(map.segments[1].flags, 0);  // the platform: one-way, drawn left to right
    EXPECT_LT(map.segments[1].x0, map.segments[1].x1);
    // Smaller y is higher up, so this is what makes the platform a raised one.
    EXPECT_LT(map.segments[1].y0, layout.floorY);
    EXPECT_EQ(map.segments[2].x0, layout.wallLeftX);
    EXPECT_EQ(map.segments[3].x0, layout.wallRightX);
    int heroes = 0;
    for (const MapWriter::Object& object : map.objects)
        heroes += map.protos[object.proto].type == kTypeHero;
    EXPECT_EQ(heroes, 1);
}
