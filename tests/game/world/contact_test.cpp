#include <gtest/gtest.h>

#include "game/world/collision_grid.hpp"
#include "game/world/contact.hpp"

namespace {

// A 20 x 10 box with its top-left corner at the origin (points top-left,
// bottom-left, bottom-right, top-right) and a segment.
const vec2 kBox[4] = {{0, 0}, {0, 10}, {20, 10}, {20, 0}};
const vec2 kFloor[2] = {{0, 0}, {100, 0}};

}  // namespace

TEST(SeparatingAxis, AxisTestGivesTimeOfImpactOrPenetration)
{
    const vec2 up{0, -1};
    struct Case {
        const char* name;
        vec2 offset, velocity;
        bool hit;
        float value;
    } cases[] = {
        // Box bottom 5 above the floor, falling 10 a tick: touches at 0.5.
        {"falls onto", {0, -15}, {0, 10}, true, 0.5f},
        {"falls short", {0, -15}, {0, 4}, false, 0},
        {"moves away", {0, -15}, {0, -3}, false, 0},
        {"no motion along the axis", {0, -15}, {5, 0}, false, 0},
        // A 256th above, falling a 128th a tick: slow motion still counts.
        {"falls slowly onto", {0, -10.00390625f}, {0, 0.0078125f}, true, 0.5f},
        {"touching", {0, -10}, {0, 1}, true, 0},
        {"overlapping by 3", {0, -7}, {0, 1}, true, -3},
        {"already past, moving back", {0, 20}, {0, -40}, true, 0.5f},
    };
    for (const Case& c : cases) {
        float value = 99;
        EXPECT_EQ(SatAxisTest(up, kBox, 4, kFloor, 2, c.offset, c.velocity, 1.0f, value), c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(value, c.value) << c.name;
        }
    }
}

TEST(SeparatingAxis, ChooseContactAxisPrefersLatestImpactThenShallowestPenetration)
{
    vec2 normal;
    float t = 0;
    // Positive values: the largest wins, scaled to a unit normal, t unscaled.
    const vec2 axes[3] = {{0, -2}, {3, 0}, {0, 0}};
    const float times[3] = {0.25f, 0.5f, -1.0f};
    ASSERT_TRUE(ChooseContactAxis(axes, times, 3, normal, t));
    EXPECT_EQ(normal.x, 1.0f);
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_EQ(t, 0.5f);

    // Penetrations are compared per unit of axis length: -4 over length 2
    // beats -9 over length 3.
    const float depths[2] = {-4.0f, -9.0f};
    ASSERT_TRUE(ChooseContactAxis(axes, depths, 2, normal, t));
    EXPECT_EQ(normal.y, -1.0f);
    EXPECT_EQ(t, -2.0f);

    // An axis of zero length keeps its raw value and can win.
    const float zeroWins[3] = {-4.0f, -9.0f, -0.5f};
    ASSERT_TRUE(ChooseContactAxis(axes, zeroWins, 3, normal, t));
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_EQ(t, -0.5f);

    // A later equal value replaces the current one only when both of its
    // components are non-zero.
    const vec2 tied[3] = {{0, 1}, {1, 0}, {3, 4}};
    const float equal[3] = {-1.0f, -1.0f, -5.0f};
    ASSERT_TRUE(ChooseContactAxis(tied, equal, 3, normal, t));
    EXPECT_EQ(normal.x, 0.6f);
    EXPECT_EQ(normal.y, 0.8f);
    const float firstStays[2] = {-1.0f, -1.0f};
    ASSERT_TRUE(ChooseContactAxis(tied, firstStays, 2, normal, t));
    EXPECT_EQ(normal.y, 1.0f);
}

TEST(SeparatingAxis, PolygonsGiveNormalsFromBTowardsA)
{
    vec2 normal;
    float t = 1.0f;
    // The box resting on the floor: t 0, normal up.
    ASSERT_TRUE(SatPolygons(kBox, 4, kFloor, 2, {10, -10}, {2, 1}, normal, t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, -1.0f);

    // The box under the floor rising into it: normal down.
    t = 1.0f;
    ASSERT_TRUE(SatPolygons(kBox, 4, kFloor, 2, {10, 5}, {0, -10}, normal, t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(normal.y, 1.0f);

    // Two boxes side by side, A pushed into B by 2 from the right.
    const vec2 right[4] = {{0, 0}, {0, 10}, {20, 10}, {20, 0}};
    t = 1.0f;
    ASSERT_TRUE(SatPolygons(kBox, 4, right, 4, {18, 0}, {0, 0}, normal, t));
    EXPECT_EQ(t, -2.0f);
    EXPECT_EQ(normal.x, 1.0f);

    // Too many points are refused rather than overrun.
    vec2 many[kMaxSatPoints + 1] = {};
    t = 1.0f;
    EXPECT_FALSE(SatPolygons(many, kMaxSatPoints + 1, kFloor, 2, {}, {}, normal, t));
}

TEST(SeparatingAxis, OneWayNormalsFaceTheSegmentsLeftSide)
{
    const vec2 feet[4] = {{0, 2}, {0, 10}, {20, 10}, {20, 2}};
    const vec2 reversed[2] = {{0, 0}, {-100, 0}};
    vec2 normal;
    float t = 1.0f;
    ASSERT_TRUE(SatPolygonOneWay(feet, kFloor, {10, -7}, {0, 1}, normal, t));
    EXPECT_EQ(normal.y, -1.0f);
    EXPECT_EQ(t, -3.0f);
    // Stored from right to left, the stopping side faces down.
    t = 1.0f;
    ASSERT_TRUE(SatPolygonOneWay(feet, reversed, {-50, -7}, {0, 1}, normal, t));
    EXPECT_EQ(normal.y, 1.0f);

    const vec2 edge[2] = {{0, 0}, {20, 0}};
    t = 1.0f;
    ASSERT_TRUE(SatSegmentSegment(edge, kFloor, {10, -8}, {0, 16}, normal, t));
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(normal.y, -1.0f);
}

TEST(ContactResponse, ImpulseRemovesNormalPartAndFrictionOfTheRest)
{
    struct Case {
        vec2 v, n;
        float bounce, friction;
        vec2 after;  // v + impulse
    } cases[] = {
        {{2, 1}, {0, -1}, 0, 0.25f, {1.5f, 0}},
        {{2, 1}, {0, -1}, 0.5f, 0, {2, -0.5f}},
        {{-3, 0}, {1, 0}, 1, 1, {3, 0}},
        {{4, 4}, {0.6f, 0.8f}, 0, 0, {0.64f, -0.48f}},
    };
    for (const Case& c : cases) {
        vec2 impulse = c.v;
        ContactImpulse(impulse, c.n, c.bounce, c.friction);
        EXPECT_NEAR(c.v.x + impulse.x, c.after.x, 1e-5f);
        EXPECT_NEAR(c.v.y + impulse.y, c.after.y, 1e-5f);
    }
    vec2 p{1, 1};
    PushAlongNormal(p, {0, -1}, -3);
    EXPECT_EQ(p.y, -2.0f);
}

TEST(ContactList, KeepsTimeOrderRefusesDuplicatesAndThe65th)
{
    cContactList list;
    cCollisionSegment segments[cContactList::kCapacity + 1];
    const float ts[5] = {0.5f, -1.0f, 0.5f, 0.25f, 0.0f};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(AddContact({{0, -1}, ts[i], nullptr, &segments[i]}, list));
    const int order[5] = {1, 4, 3, 0, 2};  // equal t keeps insertion order
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.entries[i].segment, &segments[order[i]]) << i;

    // The same segment again is refused, whatever its t.
    EXPECT_FALSE(AddContact({{0, -1}, -5.0f, nullptr, &segments[3]}, list));
    EXPECT_EQ(list.count, 5);
    EXPECT_TRUE(ContactListHas({{}, 0, nullptr, &segments[0]}, list));

    for (int i = 5; i < cContactList::kCapacity; ++i)
        ASSERT_TRUE(AddContact({{0, -1}, 0.9f, nullptr, &segments[i]}, list));
    EXPECT_EQ(list.count, 64);
    EXPECT_FALSE(AddContact({{0, -1}, -10.0f, nullptr, &segments[cContactList::kCapacity]}, list));
    EXPECT_EQ(list.count, 64);
    EXPECT_EQ(list.entries[0].segment, &segments[1]);
}
