#include <gtest/gtest.h>

#include "game/objects/bonus_glow.hpp"

namespace {

cBonusGlow Glow(int32_t base, int32_t delta, int32_t colorPeriod, int32_t rotatePeriod)
{
    cBonusGlow glow;
    glow.baseRed = glow.baseGreen = glow.baseBlue = glow.baseAlpha = base;
    glow.deltaRed = glow.deltaGreen = glow.deltaBlue = glow.deltaAlpha = delta;
    glow.colorPeriod = colorPeriod;
    glow.rotatePeriod = rotatePeriod;
    return glow;
}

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
    EXPECT_EQ(BonusGlowAngle(glow, 0, 1), 3);
    EXPECT_EQ(BonusGlowAngle(glow, 1, 100), 450);
}

TEST(BonusGlow, ChannelsStayWithinTheByte)
{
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
    EXPECT_EQ(BonusGlowAngle(Glow(0, 0, 0, -3), 0, 40), 0);
}
