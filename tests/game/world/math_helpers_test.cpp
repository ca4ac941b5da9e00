/*
 * Checks the math helpers with fixed inputs and worked results, mostly at the points where a rule
 * changes: wrap points, caps, zero divisors, segment ends. Helpers that write through their
 * arguments get locals, which are compared afterwards. Only the random test reads a global.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/world/math_helpers.hpp"

TEST(MathHelpers, AngleDifferenceWrapsOneTurn)
{
    // 0.1 - 6.2 is -6.1, and adding one turn gives 0.1831853.
    EXPECT_NEAR(AngleDifference(0.1f, 6.2f), 0.1831853f, 1e-5);
    EXPECT_NEAR(AngleDifference(6.2f, 0.1f), -0.1831853f, 1e-5);
    // A difference of half a turn comes out negative, so the upper bound is excluded.
    EXPECT_EQ(AngleDifference(3.1415927f, 0.0f), 3.1415927f - 6.2831855f);
    EXPECT_EQ(AngleDifference(1.0f, 0.5f), 0.5f);
}

TEST(MathHelpers, AccelerateClampedOnlyBelowTheCap)
{
    // A speed at or past the cap stays as it is, even when the acceleration opposes it: -5 with 3
    // stays -5. Below the cap the sum is cut, so -3.5 - 1 gives -4.
    struct Case {
        float speed, acceleration, cap, expected;
    } cases[] = {
        {3, 2, 4, 4}, {5, 2, 4, 5}, {-3.5f, -1, 4, -4}, {1, 1, 4, 2}, {-5, 3, 4, -5}, {4, -1, 4, 4},
    };
    for (const Case& c : cases) {
        float speed = c.speed;
        AccelerateClamped(speed, c.acceleration, c.cap);
        EXPECT_EQ(speed, c.expected) << c.speed << " + " << c.acceleration;
    }
}

TEST(MathHelpers, SweptSpanAndVectors)
{
    float start = 0, end = 0;
    // The resting span is 12 to 17; the movement stretches only the end it heads for.
    SweptSpan(start, end, 10, 3, 2, 5);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 20);
    SweptSpan(start, end, 10, -3, 2, 5);
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 17);

    vec2 v{2, 4};
    // A zero divisor scales by 0.0001 instead of giving infinity.
    Vec2DivScalar(v, 0);
    EXPECT_FLOAT_EQ(v.x, 0.0002f);
    EXPECT_FLOAT_EQ(v.y, 0.0004f);
    vec2 out;
    Vec2DivScalarTo(out, vec2{3, 6}, 3);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 2);

    vec2 n{3, 4};
    EXPECT_EQ(Vec2Length(n), 5.0f);
    Vec2Normalize(n);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    vec2 zero;
    Vec2Normalize(zero);
    EXPECT_EQ(zero.x, 0.0f);

    Matrix23 m;
    Matrix23Set(m, 0, -1, 10, 1, 0, 20, 0, 0, 1);
    vec2 p{2, 3};
    // Source and target are the same point, so y must use the old x: 2 + 20, not 7 + 20.
    TransformPoint(m, p, p);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 22);
}

TEST(MathHelpers, PointToSegmentRelations)
{
    struct Case {
        vec2 p;
        float distance, along;
        int result;
    } cases[] = {
        {{5, 2}, 2, 5, 0},
        {{-1, 0}, 0, -1, -1},
        {{12, -3}, -3, 12, 1},
        // At the segment's ends and just past them.
        {{0, -1}, -1, 0, 0},
        {{-0.5f, 0}, 0, -0.5f, -1},
        {{10, 1}, 1, 10, 0},
        {{10.5f, 0}, 0, 10.5f, 1},
    };
    for (const Case& c : cases) {
        float out[2];
        // The distance is signed, and both ends of the segment still count as 0.
        EXPECT_EQ(PointToSegment({0, 0}, {10, 0}, c.p, out), c.result);
        EXPECT_FLOAT_EQ(out[0], c.distance);
        EXPECT_FLOAT_EQ(out[1], c.along);
    }
}

TEST(MathHelpers, PackColorClampsHighValuesAndKeepsLowBytes)
{
    PackedColor c;
    PackColorClamped(c, 300, 10, 20, 255);
    EXPECT_EQ(c.blue, 20);
    EXPECT_EQ(c.green, 10);
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.alpha, 255);
    // -1 is not raised to 0; its low byte 0xFF stays.
    PackColorClamped(c, -1, 256, 0, 0);
    EXPECT_EQ(c.red, 0xFF);
    EXPECT_EQ(c.green, 255);
    uint32_t packed;
    PackColorClamped(c, 0x12, 0x34, 0x56, 0x78);
    static_assert(sizeof(PackedColor) == 4);
    memcpy(&packed, &c, 4);
    EXPECT_EQ(packed, 0x78123456u);  // 0xAARRGGBB on a little-endian machine
}

TEST(MathHelpers, NextRandomFollowsTheGameSequence)
{
    // Holds only while nothing earlier in the process has changed the global.
    EXPECT_EQ(gRandomState, 125423);
    int32_t state = kRandomSeed;
    // 16401 * 100 / 32768 truncates to 50.
    EXPECT_EQ(NextRandom(state, 100), 50);
    EXPECT_EQ((state >> 16) & 0x7FFF, 16401);
    EXPECT_EQ(uint32_t(state), uint32_t(125423u * 214013u + 2531011u));
    // Reference: the recurrence written out independently.
    uint32_t s = 125423;
    state = kRandomSeed;
    for (int i = 0; i < 1000; ++i) {
        // Unsigned, because the product must wrap at 32 bits.
        s = s * 214013u + 2531011u;
        int expected = int((s >> 16) & 0x7FFF) * 7 / 32768;
        int value = NextRandom(state, 7);
        ASSERT_EQ(value, expected) << i;
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
    }
    EXPECT_EQ(NextRandom(state, 0), 0);
    EXPECT_LE(NextRandom(state, -10), 0);
}

TEST(MathHelpers, TrigonometryRoundsToFloat)
{
    EXPECT_EQ(CosF(0), 1.0f);
    EXPECT_EQ(SinF(0.5f), float(std::sin(double(0.5f))));
    EXPECT_EQ(SqrtF(2.0f), float(std::sqrt(2.0)));
    EXPECT_EQ(AbsF(-2.5f), 2.5f);
}
