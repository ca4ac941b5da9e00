#include "tools/mapwriter/level_edges.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/mapwriter/property_values.hpp"

namespace {

using namespace MapWriter;

using MapWriterTest::FloatOf;

// A level 2000 x 1000 (its bottom at 500) whose lowest terrain lies at the
// given depth.
struct EdgeCase {
    const char* what;
    float lowest;
    int32_t height;  // the map's height afterwards
};

TEST(LevelEdges, WallsCloseBothEndsAndATriggerUnderTheBottomReachesIntoTheView)
{
    const EdgeCase cases[] = {
        {"shallow terrain keeps the size", 300, 1000},
        {"terrain just clear of the trigger", 500 - kLoseTriggerRise - kLoseTriggerClearance, 1000},
        {"a pit floor near the bottom makes the map taller", 480, 2 * (480 + 140)},
        {"terrain below the map makes it taller", 900, 2 * (900 + 140)},
    };
    for (const EdgeCase& c : cases) {
        LevelStart start = StartLevel(2000, 1000);
        Map& map = start.map;
        map.segments.push_back({-1000, 0, 1000, 0, 0, SEGMENT_SOLID, 0});
        map.segments.push_back({-100, c.lowest, 100, c.lowest, 1, SEGMENT_SOLID, 0});
        const size_t objects = map.objects.size();
        AddLevelEdges(map);

        EXPECT_EQ(map.width, 2000) << c.what;
        EXPECT_EQ(map.height, c.height) << c.what;
        const float bottom = float(map.height) / 2.0f;
        // The walls stand just inside the map's ends, from beyond its top to
        // beyond the trigger's bottom.
        ASSERT_EQ(map.segments.size(), 4u) << c.what;
        for (int i = 0; i < 2; ++i) {
            const cCollisionSegment& wall = map.segments[size_t(2 + i)];
            EXPECT_EQ(wall.x0, i == 0 ? -1000.0f + kEndWallInset : 1000.0f - kEndWallInset) << c.what;
            EXPECT_EQ(wall.x1, wall.x0) << c.what;
            EXPECT_TRUE(wall.flags & SEGMENT_SOLID) << c.what;
            EXPECT_LE(std::min(wall.y0, wall.y1), -bottom - kEdgeOverreach) << c.what;
            EXPECT_GE(std::max(wall.y0, wall.y1), bottom + kEdgeOverreach) << c.what;
        }
        // One lose trigger in the layer "player", across the whole width and
        // beyond, its top inside the map's bottom edge and clear of the
        // terrain.
        ASSERT_EQ(map.objects.size(), objects + 1) << c.what;
        const Object& trigger = map.objects.back();
        EXPECT_EQ(map.protos[trigger.proto].type, kTypeLoseTrigger) << c.what;
        EXPECT_EQ(trigger.layer, start.player) << c.what;
        const float top = FloatOf(trigger, PROP_Y);
        EXPECT_FLOAT_EQ(top, bottom - kLoseTriggerRise) << c.what;
        EXPECT_GE(top - c.lowest, kLoseTriggerClearance) << c.what;
        EXPECT_LE(FloatOf(trigger, PROP_X), -1000.0f - kEdgeOverreach) << c.what;
        EXPECT_GE(FloatOf(trigger, PROP_X) + FloatOf(trigger, PROP_WIDTH), 1000.0f + kEdgeOverreach) << c.what;
        EXPECT_GE(FloatOf(trigger, PROP_HEIGHT), kEdgeOverreach) << c.what;
    }
}

}  // namespace
