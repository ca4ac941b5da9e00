/*
 * Tests of the blinking light: its properties, the pulse it takes from its clock, and the corner
 * colours an update makes from that pulse. The colour tests write the light's fields through
 * LightOf, call Update and read the colours back. An update moves the clock on before it computes
 * the colours, so a test that wants the colours of a given time has to start 10 ms before it.
 */
#include "game/effects/blink_light.hpp"

#include <gtest/gtest.h>

#include "decor_test_support.hpp"
#include "tests/support/decor_test_access.hpp"

using DecorTest::Level;
using DecorTest::SetProperty;

namespace {

// Place takes the prototype by address, so proto lives beside the light; light is declared last
// and is therefore destroyed before proto and level.
struct Light {
    Level level;
    cProto proto;
    cBlinkLight light;
    explicit Light(uint32_t base = 0xFF808080u, uint32_t second = 0)
    {
        proto.baseColor = base;
        proto.secondColor = second;
        level.Place(light, 0, 0, 32, 32, &proto);
    }
};

}  // namespace

TEST(BlinkLight, ReadsItsProperties)
{
    cBlinkLight light;
    EXPECT_TRUE(SetProperty(light, PROP_BLINK_LIGHT_PHASE_OFFSET, uint32_t(250)));
    EXPECT_TRUE(SetProperty(light, PROP_BLINK_LIGHT_PERIOD, uint32_t(1000)));
    EXPECT_TRUE(SetProperty(light, PROP_BLINK_LIGHT_DARKENING_DEPTH, uint8_t(200)));
    EXPECT_TRUE(SetProperty(light, PROP_BLINK_LIGHT_GREEN_AMPLITUDE, int32_t(-40)));
    EXPECT_TRUE(SetProperty(light, PROP_BLINK_LIGHT_SECOND_BLUE_AMPLITUDE, int32_t(90)));
    EXPECT_EQ(LightOf(light).phaseOffset, 250u);
    EXPECT_EQ(LightOf(light).period, 1000u);
    EXPECT_EQ(LightOf(light).depth, 200);
    EXPECT_EQ(LightOf(light).amplitude[1], -40);
    // Only green was set, so red still has the full amplitude of a new light.
    EXPECT_EQ(LightOf(light).amplitude[0], 255);
    EXPECT_EQ(LightOf(light).secondAmplitude[2], 90);
}

TEST(BlinkLight, PhaseOffsetAndTimeWrapWithThePeriod)
{
    Light l;
    LightOf(l.light).period = 1000;
    LightOf(l.light).phaseOffset = 250;
    struct Case {
        int32_t time;
        float k;
    };
    // The offset is added before the wrap: time 3250 plus 250 is 3500, which leaves 500 of 1000,
    // half a turn, where the sine is 0 and the pulse 0.5.
    for (const Case& c : {Case{0, 1}, Case{250, 0.5f}, Case{500, 0}, Case{1000, 1}, Case{3250, 0.5f}}) {
        LightOf(l.light).time = c.time;
        EXPECT_NEAR(l.light.Pulse(), c.k, 1e-6f) << c.time;
    }
    // Without a period there is nothing to wrap by, and the pulse stays at its top.
    LightOf(l.light).period = 0;
    EXPECT_EQ(l.light.Pulse(), 1.0f);
}

TEST(BlinkLight, DepthDarkensAtThePulsesTop)
{
    struct Case {
        uint8_t depth;
        uint32_t corner;  // every corner at k = 1 (corner alpha 255 turns 255 into 254)
        uint32_t second;
    };
    // Base grey 128 plus the full amplitudes (383, alpha 510); the second
    // colour 10, 20, 30 plus 0, 100, 250. Darkening comes before the clamp.
    const Case cases[] = {
        {0, 0xFEFFFFFFu, 0x000A78FFu},
        {255, 0x00000000u, 0x00000000u},
        {128, 0xFDBEBEBEu, 0x00043B8Bu},  // 127 * c / 255, alpha 254 * 255 >> 8
    };
    for (const Case& c : cases) {
        Light l(0xFF808080u, 0x000A141Eu);
        LightOf(l.light).depth = c.depth;
        LightOf(l.light).secondAmplitude[1] = 100;
        LightOf(l.light).secondAmplitude[2] = 250;
        l.light.Update();
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(l.light.GetCornerColor(corner), c.corner) << int(c.depth);
            EXPECT_EQ(l.light.GetSecondColor(corner) & 0x00FFFFFFu, c.second) << int(c.depth);
        }
    }
}

TEST(BlinkLight, CornerAlphasScaleTheAlphaChannel)
{
    Light l(0x40102030u);
    l.proto.cornerAlpha[2] = 128;
    // The fixture has placed the light already; it is placed again now that the corner alpha
    // differs.
    l.level.Place(l.light, 0, 0, 32, 32, &l.proto);
    LightOf(l.light).period = 1000;
    LightOf(l.light).phaseOffset = 750;  // k = 0 at time 0
    // The update adds 10 first, so k is 0 and the base colour shows without the amplitudes.
    LightOf(l.light).time = -10;
    l.light.Update();
    EXPECT_EQ(l.light.GetCornerColor(0), 0x3F102030u);  // 0x40 * 255 >> 8
    EXPECT_EQ(l.light.GetCornerColor(2), 0x20102030u);  // 0x40 * 128 >> 8
}

// Each update moves the light's clock on by 10 ms: over a period of 1000 ms
// the red channel (base 128, amplitude 100) runs through the sine's top
// after 25 updates, its middle at 50 and 100, and its bottom at 75.
TEST(BlinkLight, EachUpdateMovesThePulseOnTenMilliseconds)
{
    Light l;
    LightOf(l.light).period = 1000;
    LightOf(l.light).amplitude[0] = 100;
    LightOf(l.light).amplitude[1] = LightOf(l.light).amplitude[2] = LightOf(l.light).amplitude[3] = 0;
    struct Case {
        int updates;
        uint32_t red;
    };
    int done = 0;
    for (const Case& c : {Case{1, 181}, Case{25, 228}, Case{50, 178}, Case{75, 128}, Case{100, 178}, Case{125, 228}}) {
        // done runs on from case to case, so the cases must stay in rising order. After one update
        // red is 128 + 100 * 0.531 = 181.
        for (; done < c.updates; ++done)
            l.light.Update();
        EXPECT_EQ(LightOf(l.light).time, 10 * c.updates);
        EXPECT_EQ((l.light.GetCornerColor(0) >> 16) & 0xFFu, c.red) << c.updates;
    }
}
