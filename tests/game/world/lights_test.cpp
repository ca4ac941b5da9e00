/*
 * Checks how ApplyLights colours the four corners of an object from the lights listed in its
 * world. A light that reaches a corner dims the corner's first colour and raises its second,
 * depending on distance, falloff and the object's response colour. The fixture builds world,
 * layers, protos and lights by hand instead of loading a map; a test adjusts them, calls
 * ApplyLights and reads the corners back. Tests that try lights one at a time set the count of the
 * world's list to 0 between them. The last two tests check the light sums on their own and the
 * creation of lights by the factory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/world/layer.hpp"
#include "game/world/lights.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/proto.hpp"
#include "game/world/world.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/layer_test_access.hpp"
#include "tests/support/world_test_access.hpp"

namespace {

// Colours are packed as 0xAARRGGBB: 0xFFC86432 has alpha 255 and red 0xC8 = 200.
uint8_t Red(uint32_t c) { return uint8_t(c >> 16); }
uint8_t Alpha(uint32_t c) { return uint8_t(c >> 24); }

// A world with two layers of parallax 1 (index 0 and 1) and one of
// parallax 0.5, an object of 100 x 100 at the origin in layer 1 and room
// for lights.
struct LightsFixture : ::testing::Test {
    cWorld world;
    cLayer layers[3];
    // 200 is the lowest type that ApplyLights colours; type 199 is tested below as left alone.
    cProto objectProto{200};
    cInstance object;
    // The lights and the world's list hold plain pointers, so these two vectors own the objects.
    // Storing unique_ptr keeps the addresses valid when a vector grows, and the lights, declared
    // last, are destroyed before their protos.
    std::vector<std::unique_ptr<cProto>> lightProtos;
    std::vector<std::unique_ptr<cOmni>> lights;

    LightsFixture()
    {
        for (int i = 0; i < 3; ++i)
            LayerTestAccess::Index(layers[i]) = uint8_t(i);
        LayerTestAccess::ParallaxX(layers[2]) = 0.5f;
        objectProto.flags = PROTO_LIGHT_CHANNEL_2;
        objectProto.baseColor = 0xFFC86432;   // red 200
        objectProto.secondColor = 0x00000000;
        // A full response in red, green and blue, so a light acts with its whole strength unless a
        // test lowers this.
        objectProto.lightColor = 0x00FFFFFF;
        InstanceFields(object).proto = &objectProto;
        InstanceFields(object).layer = &layers[1];
        InstanceFields(object).world = &world;
        InstanceFields(object).width = InstanceFields(object).height = 100;
    }
    // A light of the given radius centred on (cx, cy): red first colour,
    // red second colour, the falloff byte as alpha.
    cOmni& AddLight(float cx, float cy, float radius, uint8_t falloff, int layer = 1,
                    uint16_t flags = PROTO_LIGHT_CHANNEL_2)
    {
        auto proto = std::make_unique<cProto>(kTypeOmni);
        proto->flags = flags;
        proto->baseColor = uint32_t(falloff) << 24 | 0x00FF0000u;
        proto->secondColor = 0x00FF0000u;
        auto light = std::make_unique<cOmni>();
        InstanceFields(light).proto = proto.get();
        InstanceFields(light).layer = &layers[layer];
        InstanceFields(light).x = cx;
        InstanceFields(light).y = cy;
        // Only the width carries the radius. AfterLoad makes the height equal to it and centres
        // the square on the position, so it has to run after these fields are set; the height of 1
        // is overwritten.
        InstanceFields(light).width = 2 * radius;
        InstanceFields(light).height = 1;
        light->AfterLoad();
        PushObject(WorldTestAccess::Lights(world), light.get());
        lightProtos.push_back(std::move(proto));
        lights.push_back(std::move(light));
        return *lights.back();
    }
};

using Lights = LightsFixture;

}  // namespace

TEST_F(Lights, OmniIsASquareAroundItsPosition)
{
    cOmni& light = AddLight(10, 20, 50, 0);
    EXPECT_EQ(light.GetHeight(), 100.0f);
    EXPECT_EQ(light.GetOffsetX(), -50.0f);
    EXPECT_EQ(light.GetOffsetY(), -50.0f);
    EXPECT_EQ(light.AsLight(), &light);
    EXPECT_EQ(object.AsLight(), nullptr);
}

TEST_F(Lights, UnlitObjectTakesItsProtoColoursWithScaledAlpha)
{
    // Alpha is no part of the response: with red, green and blue at 0 the object counts as unlit,
    // although the light below covers its top-left corner.
    objectProto.lightColor = 0xFF000000;  // black response: not lit
    objectProto.secondColor = 0x80102030;
    AddLight(0, 0, 50, 0);
    // A leftover value that must be overwritten, which shows that each corner is set anew from the
    // proto.
    InstanceFields(object).cornerColor[2] = 0x12345678;
    ApplyLights(&object);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(object.GetCornerColor(i), 0xFEC86432u) << i;  // 255 * 255 >> 8 = 254
        EXPECT_EQ(object.GetSecondColor(i), 0x80102030u) << i;
    }
    // Types below 200 are left alone.
    cProto plain(199);
    InstanceFields(object).proto = &plain;
    InstanceFields(object).cornerColor[0] = 0x01020304;
    ApplyLights(&object);
    EXPECT_EQ(object.GetCornerColor(0), 0x01020304u);
}

TEST_F(Lights, LightWithoutFalloffReachesOnlyTheCornersInsideItsCircle)
{
    // The top-left corner is at distance 0 and the nearest others at 100, twice the radius.
    AddLight(0, 0, 50, 0);  // only the top-left corner lies inside
    ApplyLights(&object);
    EXPECT_EQ(Red(object.GetCornerColor(0)), 0);  // fully dimmed by red 255
    EXPECT_EQ(Red(object.GetSecondColor(0)), 255);
    EXPECT_EQ(Alpha(object.GetCornerColor(0)), 254);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(object.GetCornerColor(i), 0xFEC86432u) << i;
        EXPECT_EQ(object.GetSecondColor(i), 0u) << i;
    }
    // A half response dims half: round((1 - 128/255) * 200) = 100.
    objectProto.lightColor = 0x00800000;
    // Starts again from the proto's colours: the result is half of 200, not half of the 0 left by
    // the first call.
    ApplyLights(&object);
    EXPECT_EQ(Red(object.GetCornerColor(0)), 100);
    EXPECT_EQ(Red(object.GetSecondColor(0)), 128);  // 0 + (1 - 0) * 128
}

TEST_F(Lights, FalloffRaisesTheDistanceTermToItsPower)
{
    // Top-left corner at squared distance r2 / 2 from the centre (25, 25).
    struct Case {
        uint8_t falloff;
        uint8_t red;  // 200 dimmed by the intensity
    };
    // The squared distance is 25 * 25 * 2 = 1250 and the squared radius 2500, so the distance term
    // is 1 - 0.5 = 0.5. The expected reds fit a power of falloff / 8: 16 gives 0.25 and leaves
    // 150, 8 gives 0.5 and leaves 100, 0 gives 1 and leaves nothing.
    for (const Case& c : {Case{16, 150}, Case{8, 100}, Case{0, 0}}) {
        // Takes the earlier lights off the world's list only; the fixture goes on owning them.
        WorldTestAccess::Lights(world).count = 0;
        AddLight(25, 25, 50, c.falloff);
        ApplyLights(&object);
        EXPECT_EQ(Red(object.GetCornerColor(0)), c.red) << int(c.falloff);
        EXPECT_EQ(object.GetCornerColor(1), 0xFEC86432u);
    }
}

TEST_F(Lights, LightsOfEarlierLayersOtherParallaxOrChannelsDoNothing)
{
    AddLight(0, 0, 50, 0, 0);                          // drawn before the object
    AddLight(0, 0, 50, 0, 2);                          // another parallax
    AddLight(0, 0, 50, 0, 1, PROTO_LIGHT_CHANNEL_1);   // another channel
    AddLight(300, 300, 50, 0, 1);                      // out of reach
    ApplyLights(&object);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(object.GetCornerColor(i), 0xFEC86432u) << i;
    // A light of a later layer does reach.
    AddLight(0, 0, 50, 0, 2);
    // This also lets in the layer 2 light added at the start of the test. Two full lights still
    // give 0, as the sums are limited to one.
    LayerTestAccess::ParallaxX(layers[2]) = 1.0f;
    ApplyLights(&object);
    EXPECT_EQ(Red(object.GetCornerColor(0)), 0);
}

TEST_F(Lights, TheTopLeftCornerTakesWhatReachesItAtEachBound)
{
    // The object spans (0, 0) to (100, 100); every light below reaches at
    // most its top-left corner. Its base red is 200.
    struct Case {
        const char* what;
        float cx, cy, radius;
        uint8_t falloff;
        int layer;
        uint16_t lightFlags, objectFlags;
        uint32_t objectSecond, response, lightSecond;
        int red, secondRed;
    };
    const uint16_t c1 = PROTO_LIGHT_CHANNEL_1, c2 = PROTO_LIGHT_CHANNEL_2;
    // In the first row 30 * 30 + 40 * 40 equals 50 * 50, so a corner exactly on the circle is lit.
    // In the second the term is 1 - 610 / 625 = 0.024, which takes 200 to 195 and adds 6. The rows
    // with a touching square also have the corner on the circle, but a square that only meets the
    // object's edge does not reach it.
    const Case cases[] = {
        {"corner on the circle", -30, -40, 50, 0, 1, c2, c2, 0, 0x00FFFFFF, 0x00FF0000, 0, 255},
        {"intensity 0.024 still counts", 9, 23, 25, 8, 1, c2, c2, 0, 0x00FFFFFF, 0x00FF0000, 195, 6},
        {"sharing the first channel", 0, 0, 50, 0, 1, c1, c1 | c2, 0, 0x00FFFFFF, 0x00FF0000, 0, 255},
        {"layer of another vertical parallax", 0, 0, 50, 0, 2, c2, c2, 0, 0x00FFFFFF, 0x00FF0000, 200, 0},
        {"square touching the left edge", -50, 0, 50, 0, 1, c2, c2, 0, 0x00FFFFFF, 0x00FF0000, 200, 0},
        {"square touching the top edge", 0, -50, 50, 0, 1, c2, c2, 0, 0x00FFFFFF, 0x00FF0000, 200, 0},
        // (1 - 128/255) * 200 = 99.6; second: 100 + (100/255 + 0.2 - 100/255) * 128 = 125.6.
        {"half response over its own second colour", 0, 0, 50, 0, 1, c2, c2, 0x00640000, 0x00800000, 0x00330000,
         100, 126},
    };
    // The horizontal parallax now equals that of the object's layer, so only the vertical one can
    // keep the light of layer 2 out.
    LayerTestAccess::ParallaxX(layers[2]) = 1.0f;
    LayerTestAccess::ParallaxY(layers[2]) = 0.5f;
    for (const Case& c : cases) {
        WorldTestAccess::Lights(world).count = 0;
        objectProto.flags = c.objectFlags;
        objectProto.secondColor = c.objectSecond;
        objectProto.lightColor = c.response;
        AddLight(c.cx, c.cy, c.radius, c.falloff, c.layer, c.lightFlags);
        // Replaces the red that AddLight put in. It has to happen before ApplyLights, which reads
        // the light's proto.
        lightProtos.back()->secondColor = c.lightSecond;
        ApplyLights(&object);
        EXPECT_EQ(Red(object.GetCornerColor(0)), c.red) << c.what;
        EXPECT_EQ(Red(object.GetSecondColor(0)), c.secondRed) << c.what;
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(object.GetCornerColor(i), 0xFEC86432u) << c.what << " corner " << i;
            EXPECT_EQ(object.GetSecondColor(i), c.objectSecond) << c.what << " corner " << i;
        }
    }
}

TEST_F(Lights, SumsAreLimitedToOne)
{
    LightSum sum;
    // The first channel adds up to 0.5 + 1 = 1.5 and is cut to 1. The second reaches 128 * 1.5 /
    // 255, about 0.75, and stays as it is.
    LightAccumulate(0x00FF8000, sum, 0.5f);
    LightAccumulate(0x00FF8000, sum, 1.0f);
    EXPECT_EQ(sum.count, 2);
    EXPECT_EQ(sum.r, 1.0f);
    EXPECT_FLOAT_EQ(sum.g, 128.0f * 1.5f / 255.0f);
    EXPECT_EQ(sum.b, 0.0f);
    // Without a light nothing changes.
    uint32_t color = 0x80C86432;
    // The response is full here, so only the empty sum can be the reason that the colour stays the
    // same.
    LightDarken(color, LightSum{}, 0x00FFFFFF);
    LightBrighten(color, LightSum{}, 0x00FFFFFF);
    EXPECT_EQ(color, 0x80C86432u);
}

TEST(OmniFactory, TheMapsLightTypeIsMadeAsAnOmni)
{
    std::unique_ptr<cInstance> light(CreateWorldObject(kTypeOmni));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->AsLight(), light.get());
}
