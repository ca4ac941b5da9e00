/*
 * Checks the glow drawn behind a pickup, first through the pure functions for pulse, angle and
 * colour, then through the quads that DrawBonusGlow emits. The expected colours follow base +
 * pulse x delta in each channel, with the pulse between 0 and 1. Layer 1 runs half a pulse and a
 * quarter turn apart from layer 0. Times are in ticks and angles in degrees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/objects/bonus_glow.hpp"
#include "game/world/world.hpp"
#include "tests/support/bonus_test_access.hpp"
#include "tests/support/world_draw.hpp"

namespace {

// All four channels get the same base and delta, so one Gray value checks the whole colour.
cBonusGlow Glow(int32_t base, int32_t delta, int32_t colorPeriod, int32_t rotatePeriod)
{
    using Access = BonusTestAccess;
    cBonusGlow glow;
    Access::BaseRed(glow) = Access::BaseGreen(glow) = Access::BaseBlue(glow) = Access::BaseAlpha(glow) = base;
    Access::DeltaRed(glow) = Access::DeltaGreen(glow) = Access::DeltaBlue(glow) = Access::DeltaAlpha(glow) = delta;
    Access::ColorPeriod(glow) = colorPeriod;
    Access::RotatePeriod(glow) = rotatePeriod;
    return glow;
}

// Repeats v in all four bytes, alpha included; v must stay within 255 or its high bits spill into
// the next channel.
uint32_t Gray(uint32_t v) { return v << 24 | v << 16 | v << 8 | v; }

}  // namespace

TEST(BonusGlow, AtTimeZeroLayerZeroIsFullAndUnturnedLayerOneHalfAndAQuarterTurned)
{
    const cBonusGlow glow = Glow(100, 80, 50, 100);
    EXPECT_FLOAT_EQ(BonusGlowPulse(glow, 0, 0), 1.0f);
    EXPECT_NEAR(BonusGlowPulse(glow, 1, 0), 0.5f, 1e-6f);
    EXPECT_EQ(BonusGlowAngle(glow, 0, 0), 0);
    EXPECT_EQ(BonusGlowAngle(glow, 1, 0), 90);
    EXPECT_EQ(BonusGlowColor(glow, 0, 0), Gray(180));
    // Half a pulse: 100 + 0.5 x 80 = 140.
    EXPECT_EQ(BonusGlowColor(glow, 1, 0), Gray(140));
}

TEST(BonusGlow, OnePulseLastsTwiceTheColourPeriod)
{
    const cBonusGlow glow = Glow(100, 80, 50, 100);
    EXPECT_EQ(BonusGlowColor(glow, 0, 50), Gray(100));
    EXPECT_EQ(BonusGlowColor(glow, 0, 100), Gray(180));
    EXPECT_EQ(BonusGlowColor(glow, 0, 25), Gray(140));
    // 100 ticks per turn: a quarter turn after 25 ticks, whole degrees only.
    EXPECT_EQ(BonusGlowAngle(glow, 0, 25), 90);
    // 360 / 100 is 3.6 degrees a tick, cut to 3.
    EXPECT_EQ(BonusGlowAngle(glow, 0, 1), 3);
    // A full turn plus the layer's 90: the angle is not reduced below 360.
    EXPECT_EQ(BonusGlowAngle(glow, 1, 100), 450);
}

TEST(BonusGlow, ChannelsStayWithinTheByte)
{
    // 200 + 100 = 300 is held at 255.
    EXPECT_EQ(BonusGlowColor(Glow(200, 100, 50, 100), 0, 0), Gray(255));
    // A negative delta beyond the base stops at 0 instead of wrapping.
    EXPECT_EQ(BonusGlowColor(Glow(40, -100, 50, 100), 0, 0), Gray(0));
}

TEST(BonusGlow, AZeroPeriodNeitherTurnsNorPulsesNorDividesByZero)
{
    // Periods under one tick (a rotate period of 5 ms reads as 0 ticks).
    const cBonusGlow glow = Glow(100, 80, 0, 0);
    for (uint32_t t : {0u, 7u, 50u, 1000u}) {
        EXPECT_EQ(BonusGlowAngle(glow, 0, t), 0) << t;
        EXPECT_EQ(BonusGlowAngle(glow, 1, t), 90) << t;
        EXPECT_EQ(BonusGlowColor(glow, 0, t), Gray(180)) << t;
        EXPECT_EQ(BonusGlowColor(glow, 1, t), Gray(140)) << t;
    }
    // A negative rotate period counts as no turning too.
    EXPECT_EQ(BonusGlowAngle(Glow(0, 0, 0, -3), 0, 40), 0);
}

TEST(BonusGlow, IsDrawnAsATurnedSquareCentredOnThePickupInItsColour)
{
    WorldTest::RecordingPass pass;
    // With this view the pickup's world position (100, 50) is also its position in the recorded
    // quads.
    gViewCenterX = 400;
    gViewCenterY = 300;
    gViewHalfWidth = 400;
    gViewHalfHeight = 300;
    gViewOriginX = gViewOriginY = 0;
    auto image = WorldTest::SizedImage(16, 16);
    cBonusGlow glow = Glow(100, 80, 50, 100);
    // The side comes from this size, not from the 16 x 16 image: 100 - 20 = 80 to 100 + 20 = 120
    // across.
    BonusTestAccess::Size(glow) = 40.0f;
    // Drawn before an image is set, so this call must add no quad.
    DrawBonusGlow(0, glow, vec2{100, 50}, 0, vec2{1, 1});
    BonusTestAccess::Image(glow) = image.get();
    DrawBonusGlow(0, glow, vec2{100, 50}, 0, vec2{1, 1});
    DrawBonusGlow(1, glow, vec2{100, 50}, 0, vec2{1, 1});
    ASSERT_EQ(pass.dest.quads.size(), 2u);  // nothing without an image
    const WorldTest::RecordedQuad& flat = pass.dest.quads[0];
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const SpriteVertex& v : flat.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.color, Gray(180));
        EXPECT_EQ(v.specular, 0u);
    }
    EXPECT_FLOAT_EQ(minX, 80.0f);
    EXPECT_FLOAT_EQ(maxX, 120.0f);
    EXPECT_FLOAT_EQ(minY, 30.0f);
    EXPECT_FLOAT_EQ(maxY, 70.0f);
    EXPECT_EQ(flat.drawMode, 1);  // added onto what lies behind
    // Layer 1 is a quarter turn ahead: the first vertex is no longer the
    // top-left corner of the unturned square.
    const SpriteVertex& turned = pass.dest.quads[1].vertices[0];
    // A quarter turn maps the square onto itself, so its bounds would not show the turn; the
    // position of a single vertex does.
    EXPECT_FALSE(std::fabs(turned.x - flat.vertices[0].x) < 0.01f && std::fabs(turned.y - flat.vertices[0].y) < 0.01f);
    EXPECT_EQ(turned.color, Gray(140));
}
