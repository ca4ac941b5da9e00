#include <gtest/gtest.h>

#include "game/world/object_pairs.hpp"
#include "tests/game/world/collision_fixture.hpp"

namespace {

// Makes the body collide with and respond to category 2, being category 2.
CollisionTest::Body& Responding(CollisionTest::Body& body, float mass = 0)
{
    body.collisionCategory = 0x02;
    body.mask = 0x02;
    body.responseMask = 0x02;
    body.mass = mass;
    return body;
}

}  // namespace

TEST(ObjectPairs, KinematicResponseIsSharedByMass)
{
    CollisionTest::World w;
    CollisionTest::Body& a = w.Add("a");
    CollisionTest::Body& b = w.Add("b");
    struct Case {
        float massA, massB;
        vec2 afterA, afterB;
    } cases[] = {
        {1, 3, {1, 0}, {1, 0}},  // A takes 3/4 of the change, B 1/4
        {3, 1, {3, 0}, {3, 0}},
        {0, 3, {2, 0}, {2, 0}},  // without a mass each takes half
        {1, 0.001f, {2, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        a.mass = c.massA;
        b.mass = c.massB;
        vec2 va{4, 0}, vb{0, 0};
        RespondToKinematics({-1, 0}, 0.5f, a, va, b, vb);
        EXPECT_EQ(va.x, c.afterA.x) << c.massA << ":" << c.massB;
        EXPECT_EQ(vb.x, c.afterB.x) << c.massA << ":" << c.massB;
    }
    // Already moving apart: nothing changes.
    vec2 va{-1, 0}, vb{1, 0};
    RespondToKinematics({-1, 0}, 0.5f, a, va, b, vb);
    EXPECT_EQ(va.x, -1.0f);
    EXPECT_EQ(vb.x, 1.0f);
    // A penetration is pushed out through both velocities, half each.
    va = {0, 0};
    vb = {0, 0};
    PushApartHalf(va, vb, {-1, 0}, -4);
    EXPECT_EQ(va.x, -2.0f);
    EXPECT_EQ(vb.x, 2.0f);
}

TEST(ObjectPairs, RespondingBodiesCollideAndTouchingPairsAreToldOnce)
{
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0, 4, 0), 1);
    CollisionTest::Body& b = Responding(w.Add("b").At(22, 0, 0, 0), 3);
    CollisionTest::Body& far = Responding(w.Add("far").At(500, 0));
    CollideObjectPairs(w.world);
    ASSERT_EQ(a.collisions.size(), 1u);
    ASSERT_EQ(b.collisions.size(), 1u);
    EXPECT_EQ(a.collisions[0].normal.x, -1.0f);
    EXPECT_EQ(a.collisions[0].object, &b);
    EXPECT_EQ(b.collisions[0].normal.x, 1.0f);
    EXPECT_EQ(b.collisions[0].object, &a);
    EXPECT_EQ(a.collisions[0].t, 0.5f);
    EXPECT_EQ(a.velocity.x, 1.0f);
    EXPECT_EQ(b.velocity.x, 1.0f);
    EXPECT_TRUE(far.collisions.empty());
    // The later one in the list first, then the earlier.
    EXPECT_EQ(w.log, (std::vector<std::string>{"b<-a", "a<-b"}));
}

TEST(ObjectPairs, PairsTheMasksDoNotSelectAreNeverTested)
{
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0));
    CollisionTest::Body& b = Responding(w.Add("b").At(5, 0));
    a.mask = b.mask = 0x04;
    CollideObjectPairs(w.world);
    EXPECT_TRUE(w.log.empty());
    // One side's mask is enough; only the side whose response mask selects
    // the other is moved.
    b.mask = 0x02;
    a.responseMask = 0;
    CollideObjectPairs(w.world);
    EXPECT_TRUE(a.collisions.empty());
    ASSERT_EQ(b.collisions.size(), 1u);
    EXPECT_EQ(w.log, (std::vector<std::string>{"b<-a", "a<-b"}));
    // An inactive object is not selected.
    w.log.clear();
    a.flags = INSTANCE_ENABLED;
    CollideObjectPairs(w.world);
    EXPECT_TRUE(w.log.empty());
}

TEST(ObjectPairs, PassiveObjectsCarryFallingBodiesOnTheirTopEdge)
{
    CollisionTest::World w;
    CollisionTest::Body& ledge = Responding(w.Add("ledge").At(0, 100));
    ledge.responseMask = 0;
    ledge.protoCopy.flags &= uint16_t(~PROTO_CONTACT_SHAPE);
    CollisionTest::Body& body = Responding(w.Add("body").At(0, 78, 0, 4));
    CollideObjectPairs(w.world);
    ASSERT_EQ(body.collisions.size(), 1u);
    EXPECT_EQ(body.collisions[0].normal.y, -1.0f);
    EXPECT_EQ(body.collisions[0].object, &ledge);
    EXPECT_EQ(body.velocity.y, 0.0f);
    EXPECT_TRUE(ledge.collisions.empty());
    EXPECT_EQ(w.log, (std::vector<std::string>{"body<-ledge", "ledge<-body"}));

    // Rising through it: not stopped.
    body.collisions.clear();
    body.At(0, 90, 0, -4);
    CollideObjectPairs(w.world);
    EXPECT_TRUE(body.collisions.empty());

    // A moving platform carries the body standing on it along.
    ledge.platform = true;
    ledge.velocity = {3, 0};
    body.At(0, 80, 0, 0.5f);
    CollideObjectPairs(w.world);
    ASSERT_EQ(body.collisions.size(), 1u);
    EXPECT_EQ(body.x, 3.0f);
    EXPECT_EQ(body.velocity.y, 0.0f);
}

TEST(ObjectPairs, PassiveObjectsNeverCollideWithEachOther)
{
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0, 0, 3));
    CollisionTest::Body& b = Responding(w.Add("b").At(0, 10, 0, -3));
    a.protoCopy.flags &= uint16_t(~PROTO_CONTACT_SHAPE);
    b.protoCopy.flags &= uint16_t(~PROTO_CONTACT_SHAPE);
    CollideObjectPairs(w.world);
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(a.collisions.empty());
    EXPECT_TRUE(b.collisions.empty());
}

TEST(ObjectPairs, ObjectsMovedDuringThePassMeetLaterOnes)
{
    // C lies beyond B's reach at first; B, pushed by the heavy A, reaches C
    // afterwards and is tested against it with its new values.
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0, 30, 0), 1000);
    CollisionTest::Body& b = Responding(w.Add("b").At(25, 0, 0, 0), 1);
    CollisionTest::Body& c = Responding(w.Add("c").At(62, 0, 0, 0), 1);
    CollideObjectPairs(w.world);
    ASSERT_EQ(b.collisions.size(), 2u);
    EXPECT_EQ(b.collisions[0].object, &a);
    EXPECT_EQ(b.collisions[1].object, &c);
    ASSERT_EQ(c.collisions.size(), 1u);
    // B passed the push on to C, which has its mass.
    EXPECT_GT(c.velocity.x, 14.0f);
    EXPECT_EQ(b.velocity.x, c.velocity.x);
}
