#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "game/world/kinematic.hpp"
#include "tests/game/world/collision_fixture.hpp"
#include "tests/support/grid_test_access.hpp"

using CollisionTest::Segment;

namespace {

// A terrain grid over a 1000 x 600 map.
struct Terrain {
    explicit Terrain(const std::vector<cCollisionSegment>& segments)
    {
        InitCollisionGrid(kCollisionCellSize, 1000, 600, grid);
        CollisionGridTestAccess::Segments(grid) = segments;
        FillCollisionCells(grid);
    }
    cCollisionGrid grid;
};

// A 20 x 20 box standing on its position (local box (-10, -20) to (10, 0))
// swept through the terrain; the contacts found.
cContactList SweepBox(cCollisionGrid& grid, vec2 position, vec2 velocity,
                      uint16_t mask = MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN)
{
    const float corners[10] = {-10, -20, -10, 0, 10, 0, 10, -20, 10, -20};
    cContactList list;
    cMoveSweep sweep;
    BuildMoveSweep(sweep, corners, {-10, -20}, {20, 20}, position, velocity, mask, &list);
    QueryMoveContacts(grid, sweep);
    return list;
}

}  // namespace

TEST(KinematicTerrain, MoveSweepSpansTheBoxAndItsFeet)
{
    const float corners[10] = {-10, -20, -10, 0, 10, 0, 10, -20, 10, -20};
    cContactList list;
    cMoveSweep sweep;
    BuildMoveSweep(sweep, corners, {-10, -20}, {20, 20}, {100, 50}, {-3, 4}, 0x62, &list);
    EXPECT_EQ(sweep.swept.left, 87.0f);
    EXPECT_EQ(sweep.swept.right, 110.0f);
    EXPECT_EQ(sweep.swept.top, 30.0f);
    EXPECT_EQ(sweep.swept.bottom, 54.0f);
    EXPECT_EQ(sweep.terrainMask, 0x60);
    EXPECT_EQ(sweep.feet[0].y, -8.0f);
    EXPECT_EQ(sweep.feet[1].y, 0.0f);
    EXPECT_EQ(sweep.feet[3].x, 10.0f);
}

TEST(KinematicTerrain, BoxOnASolidFloorTouchesWithAnUpwardNormal)
{
    Terrain terrain({Segment(-100, 0, 100, 0, SEGMENT_SOLID)});
    const cContactList list = SweepBox(terrain.grid, {0, 0}, {2, 1});
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].t, 0.0f);
    EXPECT_EQ(list.entries[0].normal.x, 0.0f);
    EXPECT_EQ(list.entries[0].normal.y, -1.0f);
    EXPECT_EQ(list.entries[0].segment, &terrain.grid.Segments()[0]);
    EXPECT_EQ(list.entries[0].object, nullptr);

    // Falling from above, the contact comes at the time of impact.
    const cContactList falling = SweepBox(terrain.grid, {0, -6}, {0, 8});
    ASSERT_EQ(falling.count, 1);
    EXPECT_EQ(falling.entries[0].t, 0.75f);
}

TEST(KinematicTerrain, MasksSelectTheKindsOfSegment)
{
    Terrain terrain({Segment(-100, 0, 100, 0, SEGMENT_SOLID), Segment(-100, 2, 100, 2, 0)});
    EXPECT_EQ(SweepBox(terrain.grid, {0, 0}, {0, 4}, MASK_SOLID_TERRAIN).count, 1);
    EXPECT_EQ(SweepBox(terrain.grid, {0, 0}, {0, 4}, MASK_ONE_WAY_TERRAIN).count, 1);
    EXPECT_EQ(SweepBox(terrain.grid, {0, 0}, {0, 4}, MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN).count, 2);
    EXPECT_EQ(SweepBox(terrain.grid, {0, 0}, {0, 4}, 0x02).count, 0);

    // A switched-off segment is skipped; touching the swept rectangle's edge
    // does not count.
    CollisionGridTestAccess::Segments(terrain.grid)[0].flags |= SEGMENT_OFF;
    EXPECT_EQ(SweepBox(terrain.grid, {0, 0}, {0, 4}, MASK_SOLID_TERRAIN).count, 0);
    EXPECT_EQ(SweepBox(terrain.grid, {0, 2}, {0, 0}, MASK_ONE_WAY_TERRAIN).count, 0);
}

TEST(KinematicTerrain, OneWaySegmentsFollowTheFeetStripRule)
{
    Terrain terrain({Segment(-100, 0, 100, 0, 0)});
    // Rising through the platform: never stopped.
    EXPECT_EQ(SweepBox(terrain.grid, {0, 5}, {0, -6}).count, 0);
    EXPECT_EQ(SweepBox(terrain.grid, {0, 3}, {0, -0.001f}).count, 0);

    // Falling with the bottom 3 below the platform: the strip overlaps it
    // more widely than in height, so it is pushed back up.
    cContactList list = SweepBox(terrain.grid, {0, 3}, {0, 1});
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].normal.y, -1.0f);
    EXPECT_EQ(list.entries[0].t, -3.0f);

    // Standing still counts as not rising.
    EXPECT_EQ(SweepBox(terrain.grid, {0, 3}, {0, 0}).count, 1);

    // The bottom more than 8 below: it falls on through.
    EXPECT_EQ(SweepBox(terrain.grid, {0, 9}, {0, 1}).count, 0);

    // Overlapping the platform's end by less than in height: the push is
    // sideways, off the end.
    list = SweepBox(terrain.grid, {108, 5}, {0, 1});
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].normal.x, 1.0f);
    EXPECT_EQ(list.entries[0].t, -2.0f);
}

TEST(KinematicTerrain, OneWaySegmentStoredRightToLeftStopsFromBelow)
{
    Terrain terrain({Segment(100, 0, -100, 0, 0)});
    const cContactList list = SweepBox(terrain.grid, {0, -4}, {0, 8});
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].normal.y, 1.0f);
}

TEST(KinematicTerrain, SegmentSweepRecordsTheNearestHitFacingIt)
{
    Terrain terrain({Segment(-100, 0, 100, 0, SEGMENT_SOLID), Segment(-100, 10, 100, 10, SEGMENT_SOLID),
                     Segment(-100, -20, 100, -20, 0)});
    // A horizontal edge 40 above the floor swept down by 80.
    cContact result{{}, 1.01f, nullptr, nullptr};
    cSegmentSweep sweep;
    BuildSegmentSweep(sweep, {-5, -40}, {5, -40}, {0, 80}, &result, nullptr, false, false);
    EXPECT_EQ(sweep.swept.left, -5.0f);
    EXPECT_EQ(sweep.swept.right, 5.0f);
    EXPECT_EQ(sweep.swept.top, -40.0f);
    EXPECT_EQ(sweep.swept.bottom, 40.0f);
    QuerySegmentSweep(terrain.grid, sweep);
    EXPECT_EQ(result.segment, &terrain.grid.Segments()[2]);
    EXPECT_EQ(result.t, 0.25f);
    EXPECT_EQ(result.normal.y, -1.0f);

    // With the skip flag the one-way segment is passed over.
    result = {{}, 1.01f, nullptr, nullptr};
    BuildSegmentSweep(sweep, {-5, -40}, {5, -40}, {0, 80}, &result, nullptr, true, false);
    QuerySegmentSweep(terrain.grid, sweep);
    EXPECT_EQ(result.segment, &terrain.grid.Segments()[0]);
    EXPECT_EQ(result.t, 0.5f);

    // Sweeping up, the floors face away: nothing is recorded.
    result = {{}, 1.01f, nullptr, nullptr};
    BuildSegmentSweep(sweep, {-5, 40}, {5, 40}, {0, -80}, &result, nullptr, false, false);
    QuerySegmentSweep(terrain.grid, sweep);
    EXPECT_EQ(result.segment, nullptr);
    EXPECT_EQ(result.t, 1.01f);

    // Asked for everything, a segment under the sweep that is not reached is
    // still reported, with its upper normal, at the end of the movement.
    result = {{}, 1.01f, nullptr, nullptr};
    BuildSegmentSweep(sweep, {-5, -40}, {5, -40}, {0, 19}, &result, nullptr, true, true);
    QuerySegmentSweep(terrain.grid, sweep);
    EXPECT_EQ(result.segment, nullptr);
    // A slope beside the path: its box meets the swept rectangle, the edge
    // passes under it.
    Terrain slope({Segment(-30, -10, -4, -45, SEGMENT_SOLID)});
    BuildSegmentSweep(sweep, {-5, -40}, {5, -40}, {0, 41}, &result, nullptr, true, true);
    QuerySegmentSweep(slope.grid, sweep);
    EXPECT_EQ(result.segment, &slope.grid.Segments()[0]);
    EXPECT_NEAR(result.normal.x, -35 / std::sqrt(1901.0f), 1e-6f);
    EXPECT_NEAR(result.normal.y, -26 / std::sqrt(1901.0f), 1e-6f);
    EXPECT_EQ(result.t, 1.0f);
}
