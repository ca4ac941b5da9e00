#include <gtest/gtest.h>

#include "game/world/kinematic.hpp"
#include "tests/game/world/collision_fixture.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/kinematic_test_access.hpp"

using CollisionTest::Segment;

TEST(KinematicMove, BoxDroppedOnASolidFloorRestsWithAnUpwardNormal)
{
    CollisionTest::World w({Segment(-500, 0, 500, 0, SEGMENT_SOLID)});
    CollisionTest::Body& box = w.Add("box").At(0, -100.5f);
    KinematicTestAccess::Mask(box) = MASK_SOLID_TERRAIN;
    for (int tick = 0; tick < 100; ++tick)
        box.Tick(0.5f);
    EXPECT_NEAR(box.GetY(), 0.0f, 1e-4f);
    EXPECT_EQ(box.velocity.y, 0.0f);
    ASSERT_FALSE(box.collisions.empty());
    const cContact& last = box.collisions.back();
    EXPECT_EQ(last.normal.x, 0.0f);
    EXPECT_EQ(last.normal.y, -1.0f);
    EXPECT_EQ(last.segment, &w.world.GetCollisionGrid().Segments()[0]);
    EXPECT_EQ(last.object, nullptr);
}

TEST(KinematicMove, RestingContactKeepsTheSlidingPartLessFriction)
{
    CollisionTest::World w({Segment(-500, 0, 500, 0, SEGMENT_SOLID)});
    CollisionTest::Body& box = w.Add("box").At(0, 0, 2, 1);
    KinematicTestAccess::Mask(box) = MASK_SOLID_TERRAIN;
    KinematicTestAccess::Friction(box) = 0.25f;
    box.Move();
    ASSERT_EQ(box.collisions.size(), 1u);
    EXPECT_EQ(box.collisions[0].t, 0.0f);
    EXPECT_EQ(box.velocity.x, 1.5f);
    EXPECT_EQ(box.velocity.y, 0.0f);

    // A bounce turns the normal part round.
    box.At(0, 0, 0, 2);
    KinematicTestAccess::Bounce(box) = 0.5f;
    box.Move();
    EXPECT_EQ(box.velocity.y, -1.0f);
}

// A box found sunk into the floor at the start of its move is pushed out
// along the floor's normal by the depth, however small.
TEST(KinematicMove, ABoxSunkIntoTheFloorIsPushedOut)
{
    for (const float depth : {0.25f, 0.5f, 1.0f, 2.0f}) {
        CollisionTest::World w({Segment(-500, 0, 500, 0, SEGMENT_SOLID)});
        CollisionTest::Body& box = w.Add("box").At(0, depth);
        KinematicTestAccess::Mask(box) = MASK_SOLID_TERRAIN;
        box.Move();
        ASSERT_FALSE(box.collisions.empty()) << depth;
        EXPECT_NEAR(box.collisions[0].t, -depth, 1e-5f);
        EXPECT_NEAR(box.GetY(), 0.0f, 1e-5f) << depth;
        EXPECT_EQ(box.GetX(), 0.0f) << depth;
    }
}

TEST(KinematicMove, WallAndFloorAreResolvedInTimeOrder)
{
    CollisionTest::World w({Segment(-500, 0, 500, 0, SEGMENT_SOLID), Segment(18, -500, 18, 0, SEGMENT_SOLID)});
    CollisionTest::Body& box = w.Add("box").At(0, -4, 8, 8);
    KinematicTestAccess::Mask(box) = MASK_SOLID_TERRAIN;
    box.Move();
    ASSERT_EQ(box.collisions.size(), 2u);
    // The floor is reached first, at t 0.5 (the wall at 1.0). From the
    // touching point the box slides on and the wall, queried again, is
    // reached after half of the rest.
    EXPECT_EQ(box.collisions[0].segment, &w.world.GetCollisionGrid().Segments()[0]);
    EXPECT_EQ(box.collisions[0].t, 0.5f);
    EXPECT_EQ(box.collisions[1].segment, &w.world.GetCollisionGrid().Segments()[1]);
    EXPECT_EQ(box.collisions[1].t, 0.5f);
    EXPECT_EQ(box.collisions[1].normal.x, -1.0f);
    EXPECT_EQ(box.GetX(), 8.0f);
    EXPECT_EQ(box.GetY(), 0.0f);
    EXPECT_EQ(box.velocity.x, 0.0f);
    EXPECT_EQ(box.velocity.y, 0.0f);
}

TEST(KinematicMove, OneWayPlatformsStopOnlyFromAbove)
{
    CollisionTest::World w({Segment(-500, 0, 500, 0, 0)});
    CollisionTest::Body& box = w.Add("box").At(0, 30, 0, -10);
    KinematicTestAccess::Mask(box) = MASK_ONE_WAY_TERRAIN;
    // Rising through it: never stopped.
    for (int tick = 0; tick < 6; ++tick)
        box.Tick(0.0f);
    EXPECT_EQ(box.GetY(), -30.0f);
    EXPECT_TRUE(box.collisions.empty());
    // Falling back: it lands on it.
    box.velocity = {0, 0};
    for (int tick = 0; tick < 40; ++tick)
        box.Tick(0.5f);
    EXPECT_NEAR(box.GetY(), 0.0f, 1e-4f);
    EXPECT_EQ(box.velocity.y, 0.0f);
    ASSERT_FALSE(box.collisions.empty());
    EXPECT_EQ(box.collisions.back().normal.y, -1.0f);

    // Without a terrain bit in the mask Move does nothing.
    KinematicTestAccess::Mask(box) = 0x02;
    box.At(0, -1, 0, 5);
    box.Move();
    EXPECT_EQ(box.GetY(), -1.0f);
    EXPECT_EQ(box.velocity.y, 5.0f);
}

TEST(KinematicMove, ASwitchedOffPlateLetsTheBoxFallThrough)
{
    const uint8_t plate = SEGMENT_SOLID | SEGMENT_SWITCHABLE;
    CollisionTest::World w({Segment(-32, 0, 32, 0, plate), Segment(-500, 200, 500, 200, SEGMENT_SOLID)});
    ObjectQuad quad;
    quad.left = -32;
    quad.top = 0;
    quad.right = 32;
    quad.bottom = 16;
    const vec2 outline[5] = {{-32, 0}, {-32, 16}, {32, 16}, {32, 0}, {32, 0}};
    std::copy(outline, outline + 5, quad.points);
    DisableSegmentsOnQuad(quad, w.world.GetCollisionGrid());

    CollisionTest::Body& box = w.Add("box").At(0, -10);
    KinematicTestAccess::Mask(box) = MASK_SOLID_TERRAIN;
    for (int tick = 0; tick < 60; ++tick)
        box.Tick(0.5f);
    EXPECT_NEAR(box.GetY(), 200.0f, 1e-4f);
}

TEST(SweepAndCollide, NothingInTheWayLeavesTheResultAtItsStart)
{
    CollisionTest::World w({Segment(-500, 100, 500, 100, SEGMENT_SOLID)});
    cContact result;
    EXPECT_FALSE(SweepAndCollide(result, {-5, 0}, {5, 0}, {0, 50}, 0x62, nullptr, false, w.world, false));
    EXPECT_EQ(result.t, 1.01f);
    EXPECT_EQ(result.segment, nullptr);
    EXPECT_EQ(result.object, nullptr);

    EXPECT_TRUE(SweepAndCollide(result, {-5, 0}, {5, 0}, {0, 200}, 0x62, nullptr, false, w.world, false));
    EXPECT_EQ(result.t, 0.5f);
    EXPECT_EQ(result.segment, &w.world.GetCollisionGrid().Segments()[0]);
    // The terrain is left out without a terrain bit.
    EXPECT_FALSE(SweepAndCollide(result, {-5, 0}, {5, 0}, {0, 200}, 0x02, nullptr, false, w.world, false));
}

TEST(SweepAndCollide, ObjectsAreHitByTheirBoxOrTheirTopEdge)
{
    CollisionTest::World w;
    CollisionTest::Body& body = w.Add("body").At(0, 100);  // box y 80 to 100
    InstanceFields(body).collisionCategory = 0x02;
    CollisionTest::Body& ledge = w.Add("ledge").At(100, 100);
    InstanceFields(ledge).collisionCategory = 0x02;
    InstanceTestAccess::ProtoCopy(ledge).flags &= uint16_t(~PROTO_CONTACT_SHAPE);

    cContact result;
    ASSERT_TRUE(SweepAndCollide(result, {-5, 0}, {5, 0}, {0, 160}, 0x02, nullptr, false, w.world, false));
    EXPECT_EQ(result.object, &body);
    EXPECT_EQ(result.t, 0.5f);
    EXPECT_EQ(result.normal.y, -1.0f);
    // Ignored, skipped as a body, or not selected by the mask: no hit.
    EXPECT_FALSE(SweepAndCollide(result, {-5, 0}, {5, 0}, {0, 160}, 0x02, &body, false, w.world, false));
    EXPECT_FALSE(SweepAndCollide(result, {-5, 0}, {5, 0}, {0, 160}, 0x02, nullptr, true, w.world, false));
    EXPECT_FALSE(SweepAndCollide(result, {-5, 0}, {5, 0}, {0, 160}, 0x04, nullptr, false, w.world, false));

    // A passive object's top edge stops a falling sweep, not a rising one.
    ASSERT_TRUE(SweepAndCollide(result, {95, 0}, {105, 0}, {0, 160}, 0x02, nullptr, true, w.world, false));
    EXPECT_EQ(result.object, &ledge);
    EXPECT_EQ(result.t, 0.5f);
    EXPECT_FALSE(SweepAndCollide(result, {95, 200}, {105, 200}, {0, -160}, 0x02, nullptr, true, w.world, false));
    // Even when every hit is reported whatever way it faces, a rising sweep
    // passes a passive object's top edge; a falling one still stops on it.
    EXPECT_FALSE(SweepAndCollide(result, {95, 200}, {105, 200}, {0, -160}, 0x02, nullptr, true, w.world, true));
    ASSERT_TRUE(SweepAndCollide(result, {95, 0}, {105, 0}, {0, 160}, 0x02, nullptr, true, w.world, true));
    EXPECT_EQ(result.object, &ledge);
    // A disabled object is not hit.
    InstanceFields(ledge).flags = 0;
    EXPECT_FALSE(SweepAndCollide(result, {95, 0}, {105, 0}, {0, 160}, 0x02, nullptr, true, w.world, false));
}

TEST(SweepUnitVertically, PutsTheBoxOnTheFloorOrUnderTheCeiling)
{
    // A floor at 0 and a ceiling at -200 stored right to left (facing down).
    CollisionTest::World w({Segment(-500, 0, 500, 0, SEGMENT_SOLID), Segment(500, -200, -500, -200, SEGMENT_SOLID)});
    CollisionTest::Body& unit = w.Add("unit").At(0, -30);
    SweepUnitVertically(unit, {0, 50}, MASK_SOLID_TERRAIN);
    EXPECT_NEAR(unit.GetY(), 0.0f, 1e-4f);
    // Not far enough: the position stays.
    InstanceFields(unit).y = -100;
    SweepUnitVertically(unit, {0, 50}, MASK_SOLID_TERRAIN);
    EXPECT_EQ(unit.GetY(), -100.0f);
    // Rising: the box's top comes to rest under the ceiling.
    InstanceFields(unit).y = -150;
    SweepUnitVertically(unit, {0, -100}, MASK_SOLID_TERRAIN);
    EXPECT_NEAR(unit.GetY(), -180.0f, 1e-4f);
}
