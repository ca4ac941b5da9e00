/*
 * Checks a drifting cloud sprite: how its speeds are loaded, the band it travels in, how it
 * re-enters at the far end, and the sway added when it is drawn. Movement tests place a cloud in a
 * level, write its fields directly and call Update. Drawing tests record the quads and compare
 * screen corners, because the sway shows only there and not in the position.
 */
#include "game/effects/cloud.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "decor_test_support.hpp"
#include "tests/support/layer_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/decor_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

using DecorTest::Level;
using DecorTest::SetProperty;

namespace {

// The leftmost and topmost screen point of a recorded quad.
vec2 TopLeft(const WorldTest::RecordedQuad& quad)
{
    // Starting from a real corner and taking minima makes the result independent of the order in
    // which the quad's vertices are stored.
    vec2 p{quad.vertices[0].x, quad.vertices[0].y};
    for (const SpriteVertex& v : quad.vertices) {
        p.x = std::min(p.x, v.x);
        p.y = std::min(p.y, v.y);
    }
    return p;
}

}  // namespace

TEST(Cloud, SpeedPropertiesAreHundredthsOfAUnitPerTick)
{
    cCloud cloud;
    EXPECT_TRUE(SetProperty(cloud, PROP_CLOUD_SPEED_X, 150.0f));
    EXPECT_TRUE(SetProperty(cloud, PROP_CLOUD_SPEED_Y, -25.0f));
    EXPECT_TRUE(SetProperty(cloud, PROP_CLOUD_SWAY_HALF_PERIOD_X, int32_t(1000)));
    EXPECT_TRUE(SetProperty(cloud, PROP_CLOUD_SWAY_AMPLITUDE_Y, 7.5f));
    // Setup and AfterLoad both run after the properties are read, as the expected values describe
    // the loaded cloud. Only the speeds are scaled, 150 becoming 1.5; the half period and the
    // amplitude come through unchanged.
    cloud.Setup(nullptr, nullptr);
    cloud.AfterLoad();
    EXPECT_FLOAT_EQ(CloudOf(cloud).speedX, 1.5f);
    EXPECT_FLOAT_EQ(CloudOf(cloud).speedY, -0.25f);
    EXPECT_EQ(CloudOf(cloud).swayPeriodX, 1000);
    EXPECT_FLOAT_EQ(CloudOf(cloud).swayAmplitudeY, 7.5f);
    EXPECT_EQ(cloud.GetCollisionCategory(), 0);
}

// The band's half size runs linearly from half the view to half the map. At parallax 0.5 that is
// 400 + 0.5 * (2000 - 400) = 1200 across and 300 + 0.5 * (1000 - 300) = 650 down.
TEST(Cloud, BandIsTheMapAtParallaxOneAndOneViewAtParallaxZero)
{
    struct Case {
        float parallax;
        float left, top, right, bottom;
    };
    // Map 4000 x 2000, view 800 x 600.
    for (const Case& c : {Case{1.0f, -2000, -1000, 2000, 1000}, Case{0.0f, -400, -300, 400, 300},
                          Case{0.5f, -1200, -650, 1200, 650}}) {
        Level level;
        LayerTestAccess::ParallaxX(level.layer) = LayerTestAccess::ParallaxY(level.layer) = c.parallax;
        cCloud cloud;
        level.Place(cloud, 0, 0, 100, 50);
        float left, top, right, bottom;
        cloud.GetBand(left, top, right, bottom);
        EXPECT_FLOAT_EQ(left, c.left) << c.parallax;
        EXPECT_FLOAT_EQ(top, c.top) << c.parallax;
        EXPECT_FLOAT_EQ(right, c.right) << c.parallax;
        EXPECT_FLOAT_EQ(bottom, c.bottom) << c.parallax;
    }
}

TEST(Cloud, WrapsAroundItsBandInTheDirectionOfTravel)
{
    Level level;
    cCloud right;
    // The band ends at x 2000 and the test for leaving it is strict, so 2000 stays and 2000.5
    // wraps to -2000 - 100, one cloud width outside.
    level.Place(right, 1999.5f, 0, 100, 50);
    CloudOf(right).speedX = 0.5f;
    right.Update();  // its left edge reaches 2000: still inside
    EXPECT_FLOAT_EQ(right.GetX(), 2000.0f);
    right.Update();  // past the right end: in again from the left, just outside
    EXPECT_FLOAT_EQ(right.GetX(), -2100.0f);
    // Two updates give 20, so the sway clock advances by 10 per Update.
    EXPECT_EQ(CloudOf(right).clock, 20);

    // Standing still with its right edge left of the band: to the right end.
    cCloud still;
    level.Place(still, -2200, 0, 100, 50);
    // The offset counts towards the edges: the right edge is at -2200 - 50 + 100 = -2150, left of
    // -2000. Wrapping puts the left edge on 2000, which makes x 2000 + 50.
    InstanceFields(still).offsetX = -50;
    still.Update();
    EXPECT_FLOAT_EQ(still.GetX(), 2050.0f);

    // Downwards and upwards the same with the band's top and bottom.
    cCloud down;
    level.Place(down, 0, 1000.5f, 100, 50);
    CloudOf(down).speedY = 1;
    down.Update();
    EXPECT_FLOAT_EQ(down.GetY(), -1050.0f);
    // One step leads to -1051, where the bottom edge is -1001 and just above the band, so the top
    // goes to 1000.
    cCloud up;
    level.Place(up, 0, -1049, 100, 50);
    CloudOf(up).speedY = -2;
    up.Update();
    EXPECT_FLOAT_EQ(up.GetY(), 1000.0f);
}

TEST(Cloud, SwaysOnACosineOfItsHalfPeriod)
{
    Level level;
    auto image = WorldTest::SizedImage(64, 32);
    cProto proto;
    proto.image = image.get();
    // The first cloud keeps its default sway and gives the resting corner that the second is
    // measured against.
    cCloud still, swaying;
    level.Place(still, 100, 50, 64, 32, &proto);
    level.Place(swaying, 100, 50, 64, 32, &proto);
    InstanceTestAccess::ProtoCopy(swaying).image = image.get();
    InstanceTestAccess::ProtoCopy(still).image = image.get();
    CloudOf(swaying).swayPeriodX = 1000;
    CloudOf(swaying).swayAmplitudeX = 20;
    CloudOf(swaying).swayPeriodY = 500;
    CloudOf(swaying).swayAmplitudeY = 4;

    WorldTest::RecordingPass pass;
    still.Draw();
    const vec2 rest = TopLeft(pass.dest.quads.at(0));
    struct Case {
        int32_t clock;
        float dx, dy;
    };
    // The shift is amplitude * cos(pi * clock / half period), separately per axis. At clock 500 x
    // is a quarter turn in, 20 * 0, while y with its half period of 500 is half a turn in, 4 * -1.
    for (const Case& c : {Case{0, 20, 4}, Case{500, 0, -4}, Case{1000, -20, 4}, Case{2000, 20, 4}}) {
        CloudOf(swaying).clock = c.clock;
        // Cleared before each draw so that quad 0 is the one just drawn.
        pass.dest.quads.clear();
        swaying.Draw();
        const vec2 at = TopLeft(pass.dest.quads.at(0));
        EXPECT_NEAR(at.x - rest.x, c.dx, 1e-3f) << c.clock;
        EXPECT_NEAR(at.y - rest.y, c.dy, 1e-3f) << c.clock;
    }
    // The drift position itself never moves by the sway.
    EXPECT_FLOAT_EQ(swaying.GetX(), 100.0f);

    // A half period whose full period is 0 in 32 bits draws without dividing by it.
    CloudOf(swaying).swayPeriodX = INT32_MIN;
    CloudOf(swaying).clock = 30;
    pass.dest.quads.clear();
    swaying.Draw();
    // Doubling INT32_MIN wraps to 0, yet the cloud must still produce its one quad.
    EXPECT_EQ(pass.dest.quads.size(), 1u);
}

TEST(Cloud, DrawsNothingWithoutAnImage)
{
    Level level;
    cCloud cloud;
    // No proto is passed, so the cloud has no image to draw.
    level.Place(cloud, 0, 0, 64, 32);
    WorldTest::RecordingPass pass;
    cloud.Draw();
    EXPECT_TRUE(pass.dest.quads.empty());
}
