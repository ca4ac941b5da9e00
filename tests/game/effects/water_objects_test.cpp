#include "game/effects/water_objects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "decor_test_support.hpp"
#include "effects_test_support.hpp"
#include "framework/graphics/graphics.hpp"
#include "tests/support/decor_test_access.hpp"
#include "tests/support/layer_test_access.hpp"
#include "tests/support/water_mesh_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"

using DecorTest::Level;
using DecorTest::SetProperty;
using WorldTest::SizedImage;

namespace {

// Sets gCurrentGraphics to a Graphics over the effects' recording image.
struct EffectsPass {
    EffectsTest::RecordingImage dest;
    Orvo::Graphics graphics{&dest};
    EffectsPass() { Orvo::gCurrentGraphics = &graphics; }
    ~EffectsPass() { Orvo::gCurrentGraphics = nullptr; }
};

// A waterfall flowing down, one repeat of its overlay a second, with the
// two images.
struct Fall {
    cProto proto;
    cWaterfall fall;
    Fall(Level& level, Orvo::Image* base, Orvo::Image* overlay, float x, float y, float w, float h)
    {
        proto.image = base;
        proto.image2 = overlay;
        level.Place(fall, x, y, w, h, &proto);
        FallOf(fall).flowAngle = float(3.141592653589793 / 2);
        FallOf(fall).period = 1000;
        FallOf(fall).uRepeat = FallOf(fall).vRepeat = 1;
    }
};

struct Caustic {
    Level level;
    std::unique_ptr<Orvo::Image> image = SizedImage(128, 64);
    cProto proto;
    cWaterCaustic caustic;
    Caustic()
    {
        proto.image = image.get();
        proto.baseColor = 0x80406080u;
        level.Place(caustic, 100, 50, 200, 100, &proto);
    }
};

}  // namespace

TEST(WaterCaustic, ReadsItsPropertiesWithScalesOfOneByDefault)
{
    cWaterCaustic caustic;
    EXPECT_FLOAT_EQ(CausticOf(caustic).scaleX, 1.0f);
    EXPECT_FLOAT_EQ(CausticOf(caustic).scaleY, 1.0f);
    EXPECT_TRUE(SetProperty(caustic, PROP_WATER_CAUSTIC_START_PHASE, uint32_t(300)));
    EXPECT_TRUE(SetProperty(caustic, PROP_WATER_CAUSTIC_AMPLITUDE, uint16_t(12)));
    EXPECT_TRUE(SetProperty(caustic, PROP_WATER_CAUSTIC_SCALE_X, 0.5f));
    EXPECT_TRUE(SetProperty(caustic, PROP_WATER_CAUSTIC_PERIOD, uint32_t(1000)));
    EXPECT_EQ(CausticOf(caustic).startPhase, 300u);
    EXPECT_EQ(CausticOf(caustic).amplitude, 12);
    EXPECT_FLOAT_EQ(CausticOf(caustic).scaleX, 0.5f);
    EXPECT_EQ(CausticOf(caustic).period, 1000u);
}

TEST(WaterCaustic, WithPeriodZeroItNeitherAnimatesNorDraws)
{
    Caustic c;
    CausticOf(c.caustic).startPhase = 40;
    c.caustic.Init();
    for (int tick = 0; tick < 20; ++tick)
        c.caustic.Update();
    EXPECT_EQ(CausticOf(c.caustic).phase, 40u);
    EffectsPass pass;
    c.caustic.Draw();
    EXPECT_TRUE(pass.dest.draws.empty());
}

TEST(WaterCaustic, AnImageWithoutSizeDrawsNothing)
{
    Caustic c;
    CausticOf(c.caustic).period = 1000;
    c.image->width = 0;
    c.caustic.Init();
    EffectsPass pass;
    c.caustic.Draw();
    EXPECT_TRUE(pass.dest.draws.empty());
}

TEST(WaterCaustic, CirclesOnceEveryTwoPeriodsInDoubleMultiplyMode)
{
    Caustic c;
    CausticOf(c.caustic).period = 1000;
    CausticOf(c.caustic).amplitude = 10;
    CausticOf(c.caustic).startPhase = 500;
    c.caustic.Init();
    EffectsPass pass;
    c.caustic.Draw();
    ASSERT_EQ(pass.dest.draws.size(), 1u);
    const EffectsTest::Draw first = pass.dest.draws[0];
    EXPECT_EQ(first.op, "StretchUV");
    EXPECT_EQ(first.mode, Orvo::DRAWMODE_DOUBLE_MULTIPLY);
    EXPECT_EQ(first.color, 0x80406080u);
    // The projected rectangle: the view centre (0, 0) is at the screen's 400, 300.
    EXPECT_FLOAT_EQ(first.x, 500);
    EXPECT_FLOAT_EQ(first.y, 350);
    EXPECT_FLOAT_EQ(first.w, 200);
    EXPECT_FLOAT_EQ(first.h, 100);
    // Phase 500 of 1000: a quarter turn. Parallax 1: no camera term.
    EXPECT_NEAR(first.u0, 10.0f / 128, 1e-5f);
    EXPECT_NEAR(first.v0, 20.0f / 64, 1e-5f);
    EXPECT_NEAR(first.u1 - first.u0, 200.0f / 128, 1e-5f);
    EXPECT_NEAR(first.v1 - first.v0, 100.0f / 64, 1e-5f);
    EXPECT_EQ(pass.graphics.drawMode, Orvo::DRAWMODE_NORMAL);
    EXPECT_FALSE(pass.graphics.GetTintImages());

    for (int tick = 0; tick < 200; ++tick)
        c.caustic.Update();
    EXPECT_EQ(CausticOf(c.caustic).phase, 500u);
    pass.dest.draws.clear();
    c.caustic.Draw();
    ASSERT_EQ(pass.dest.draws.size(), 1u);
    EXPECT_EQ(pass.dest.draws[0].u0, first.u0);
    EXPECT_EQ(pass.dest.draws[0].v0, first.v0);
}

TEST(WaterCaustic, PhaseRunsTenMillisecondsATickAndWrapsAfterTwoPeriods)
{
    // Start phase 500 of a period of 1000: the phase wraps at 2000.
    struct Case {
        int ticks;
        uint32_t phase;
    } cases[] = {{1, 510}, {50, 1000}, {51, 1010}, {149, 1990}, {150, 0}, {151, 10}, {200, 500}};
    for (const Case& k : cases) {
        Caustic c;
        CausticOf(c.caustic).period = 1000;
        CausticOf(c.caustic).startPhase = 500;
        c.caustic.Init();
        for (int tick = 0; tick < k.ticks; ++tick)
            c.caustic.Update();
        EXPECT_EQ(CausticOf(c.caustic).phase, k.phase) << k.ticks << " ticks";
    }
}

TEST(WaterCaustic, FollowsTheCameraAgainstTheLayersParallax)
{
    Caustic c;
    LayerTestAccess::ParallaxX(c.level.layer) = 0.5f;
    c.level.world.PlaceViewCenter(100, c.level.world.GetViewCenterY());
    CausticOf(c.caustic).period = 1000;
    c.caustic.Init();
    EffectsPass pass;
    c.caustic.Draw();
    ASSERT_EQ(pass.dest.draws.size(), 1u);
    // (cos 0 + 1) * 0, plus fmod(4000 + 100, 128) = 4 times (1 - 0.5).
    EXPECT_NEAR(pass.dest.draws[0].u0, 2.0f / 128, 1e-6f);
}

// With amplitude 0 the texture window starts at the map's size plus the
// view centre times the scale, wrapped to the image and taken against the
// parallax, on each axis with its own map size, view centre, scale and
// parallax; it spans the object's size over the image's times the scale.
TEST(WaterCaustic, TheTextureWindowFollowsTheMapAndViewOnEachAxisTimesItsScale)
{
    const struct {
        float parallaxX, parallaxY, viewX, viewY, scaleX, scaleY;
    } cases[] = {
        {0.5f, 0.5f, 100, 30, 1, 1},
        {0.25f, 0.75f, -50, -20, 2, 0.5f},
        {1, 1, 300, 200, 0.5f, 3},
        {0, 0, 0, 0, 1.5f, 1.5f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.parallaxX << " " << k.parallaxY << " " << k.viewX << " " << k.viewY
                                        << " " << k.scaleX << " " << k.scaleY);
        Caustic c;
        ASSERT_EQ(c.level.world.GetLevelWidth(), 4000);
        ASSERT_EQ(c.level.world.GetLevelHeight(), 2000);
        LayerTestAccess::ParallaxX(c.level.layer) = k.parallaxX;
        LayerTestAccess::ParallaxY(c.level.layer) = k.parallaxY;
        c.level.world.PlaceViewCenter(k.viewX, k.viewY);
        CausticOf(c.caustic).period = 1000;
        CausticOf(c.caustic).scaleX = k.scaleX;
        CausticOf(c.caustic).scaleY = k.scaleY;
        c.caustic.Init();
        EffectsPass pass;
        c.caustic.Draw();
        ASSERT_EQ(pass.dest.draws.size(), 1u);
        const EffectsTest::Draw& d = pass.dest.draws[0];
        const float u0 = std::fmod((4000 + k.viewX) * k.scaleX, 128.0f) * (1 - k.parallaxX) / 128;
        const float v0 = std::fmod((2000 + k.viewY) * k.scaleY, 64.0f) * (1 - k.parallaxY) / 64;
        EXPECT_NEAR(d.u0, u0, 1e-5f);
        EXPECT_NEAR(d.v0, v0, 1e-5f);
        EXPECT_NEAR(d.u1 - d.u0, 200.0f / 128 * k.scaleX, 1e-5f);
        EXPECT_NEAR(d.v1 - d.v0, 100.0f / 64 * k.scaleY, 1e-5f);
    }
}

TEST(Waterfall, ScrollsAlongItsFlowOnly)
{
    struct Case {
        float degrees;
        float u, v;  // offsets at 250 ms with a period of 1000
    };
    // A component of 0.001 or less gives no flow on its axis: at 89.95
    // degrees the cosine is 0.00087, at 89.9 0.00175.
    for (const Case& c : {Case{0, 0.25f, 0}, Case{90, 0, 0.25f}, Case{180, -0.25f, 0}, Case{87, 0.013084f, 0.249657f},
                          Case{89.9f, 0.000436f, 0.25f}, Case{89.95f, 0, 0.25f}}) {
        cWaterfall fall;
        EXPECT_TRUE(SetProperty(fall, PROP_WATERFALL_FLOW_ANGLE, c.degrees));
        EXPECT_TRUE(SetProperty(fall, PROP_WATERFALL_PERIOD, uint16_t(1000)));
        fall.Setup(nullptr, nullptr);
        fall.AfterLoad();
        fall.Init();
        for (int tick = 0; tick < 25; ++tick)
            fall.Update();
        const vec2 flow = fall.FlowOffset();
        EXPECT_NEAR(flow.x, c.u, 1e-5f) << c.degrees;
        EXPECT_NEAR(flow.y, c.v, 1e-5f) << c.degrees;
    }
}

TEST(Waterfall, TheOverlayScrollsTheSecondImageOverTheFirst)
{
    Level level;
    auto base = SizedImage(64, 64);
    auto overlay = SizedImage(32, 16);
    Fall f(level, base.get(), overlay.get(), 0, 0, 64, 48);
    cWaterfall& fall = f.fall;
    FallOf(fall).vRepeat = 2;
    FallOf(fall).overlayAlpha = 0x80;
    FallOf(fall).timer = 250;
    WorldTest::RecordingPass pass;
    fall.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 1u);  // the base image
    ASSERT_EQ(pass.dest.dual.size(), 6u);
    EXPECT_EQ(pass.dest.dualSecond, overlay.get());
    // u counts 1 * 64 / 32 = 2 repeats (over the width) from 2 to 4, v
    // 2 * 48 / 16 = 6 (over the height) from 6.25 to 12.25.
    float minU2 = 1e9f, maxU2 = -1e9f, minV2 = 1e9f, maxV2 = -1e9f;
    for (const DualSpriteVertex& v : pass.dest.dual) {
        minU2 = std::min(minU2, v.u2);
        maxU2 = std::max(maxU2, v.u2);
        minV2 = std::min(minV2, v.v2);
        maxV2 = std::max(maxV2, v.v2);
        // White at the overlay alpha; nothing added.
        EXPECT_EQ(v.color, 0x80FFFFFFu);
        EXPECT_EQ(v.specular, 0u);
    }
    EXPECT_NEAR(minU2, 2, 1e-5f);
    EXPECT_NEAR(maxU2, 4, 1e-5f);
    EXPECT_NEAR(minV2, 6.25f, 1e-5f);
    EXPECT_NEAR(maxV2, 12.25f, 1e-5f);
}

TEST(Waterfall, ATurnedOverlayTurnsItsCornersAboutThePosition)
{
    // A 64 x 48 waterfall at (100, 100); the view centre (0, 0) is at the
    // screen's (400, 300). Turned by r degrees a corner (dx, dy) lies at
    // (x + dx cos r + dy sin r, y - dx sin r + dy cos r).
    struct Case {
        float degrees;
        float left, top, right, bottom;  // the overlay's screen box
    } cases[] = {
        {0, 500, 400, 564, 448},
        {90, 500, 336, 548, 400},   // (dx, dy) to (dy, -dx)
        {-90, 452, 400, 500, 464},  // (dx, dy) to (-dy, dx)
        {180, 436, 352, 500, 400},
    };
    for (const Case& c : cases) {
        Level level;
        auto base = SizedImage(64, 64);
        auto overlay = SizedImage(32, 16);
        Fall f(level, base.get(), overlay.get(), 100, 100, 64, 48);
        InstanceFields(f.fall).rotation = c.degrees;
        WorldTest::RecordingPass pass;
        f.fall.Draw();
        ASSERT_EQ(pass.dest.dual.size(), 6u);
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const DualSpriteVertex& v : pass.dest.dual) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
        EXPECT_NEAR(left, c.left, 1e-3f) << c.degrees;
        EXPECT_NEAR(top, c.top, 1e-3f) << c.degrees;
        EXPECT_NEAR(right, c.right, 1e-3f) << c.degrees;
        EXPECT_NEAR(bottom, c.bottom, 1e-3f) << c.degrees;
    }
}

TEST(Waterfall, TheOverlayIsTranslucentOverTheBaseOnTheSoftwareDevice)
{
    WorldTest::SoftwarePass screen;
    Level level;
    gViewHalfWidth = gViewHalfHeight = 0;  // world points are screen pixels
    auto base = screen.Texture(std::vector<uint32_t>(16 * 16, 0xFF0000FFu), 16, 16);
    auto overlay = screen.Texture(std::vector<uint32_t>(16 * 16, 0xFFFFFFFFu), 16, 16);
    Fall f(level, base.get(), overlay.get(), 8, 8, 32, 24);
    FallOf(f.fall).timer = 300;
    // Overlay alpha 0 leaves the blue base as it is; 128 takes the
    // overlay's white about half way; 255 covers the base.
    struct Case {
        uint8_t alpha;
        int lowRed, highRed;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{128, 120, 136}, Case{255, 255, 255}}) {
        screen.graphics->SetColor(Orvo::Color::Black);
        screen.graphics->FillRect(0, 0, screen.width, screen.height);
        FallOf(f.fall).overlayAlpha = c.alpha;
        f.fall.Draw();
        const std::vector<uint32_t> frame = screen.Frame();
        const auto at = [&](int x, int y) { return frame[size_t(y * screen.width + x)] & 0xFFFFFFu; };
        for (const auto& [x, y] : {std::pair{12, 12}, std::pair{24, 20}, std::pair{36, 28}}) {
            const uint32_t p = at(x, y);
            const int red = int(p >> 16), green = int(p >> 8 & 255), blue = int(p & 255);
            EXPECT_GE(red, c.lowRed) << int(c.alpha) << " at " << x << "," << y;
            EXPECT_LE(red, c.highRed) << int(c.alpha) << " at " << x << "," << y;
            EXPECT_EQ(green, red);
            EXPECT_EQ(blue, 255);
        }
        EXPECT_EQ(at(44, 20), 0u);  // beside the waterfall
    }
    gViewHalfWidth = 400;
    gViewHalfHeight = 300;
}

TEST(Waterfall, WithoutASecondImageOrAPeriodOnlyTheBaseIsDrawn)
{
    struct Case {
        bool second;
        int secondWidth;
        uint16_t period;
    };
    for (const Case& c : {Case{false, 32, 1000}, Case{true, 32, 0}, Case{true, 0, 1000}}) {
        Level level;
        auto base = SizedImage(64, 64);
        auto overlay = SizedImage(c.secondWidth, 16);
        cProto proto;
        proto.image = base.get();
        proto.image2 = c.second ? overlay.get() : nullptr;
        cWaterfall fall;
        level.Place(fall, 0, 0, 64, 64, &proto);
        FallOf(fall).period = c.period;
        FallOf(fall).uRepeat = FallOf(fall).vRepeat = 1;
        FallOf(fall).flowAngle = 0.5f;
        FallOf(fall).timer = 120;
        WorldTest::RecordingPass pass;
        fall.Draw();
        EXPECT_EQ(pass.dest.quads.size(), 1u);
        EXPECT_TRUE(pass.dest.dual.empty()) << c.second << " " << c.secondWidth << " " << c.period;
    }
}

TEST(WaterPlane, ItsHeightIsTheParallaxDifferenceTimesTheViewCentre)
{
    struct Case {
        float layerParallax, nearParallax;
        float height;
    };
    // The view centre is at (80, 200): the near edge moves down by the
    // difference and not across at all, so the rectangle spans both edges'
    // x ranges.
    for (const Case& c : {Case{1, 1, 0}, Case{1, 1.5f, 100}, Case{0.5f, 1, 100}}) {
        Level level;
        LayerTestAccess::ParallaxX(level.layer) = LayerTestAccess::ParallaxY(level.layer) = c.layerParallax;
        gViewCenterX = 80;
        gViewCenterY = 200;
        cWaterPlane plane;
        level.Place(plane, 0, 300, 400, 50);
        PlaneOf(plane).nearParallax = c.nearParallax;
        const sScreenRect r = WaterPlaneRect(plane, PlaneOf(plane).nearParallax);
        EXPECT_FLOAT_EQ(r.height, c.height) << c.layerParallax << " " << c.nearParallax;
        EXPECT_FLOAT_EQ(r.y, std::min(300 - c.layerParallax * 200, 300 - c.nearParallax * 200) + 300);
        EXPECT_FLOAT_EQ(r.x, -c.layerParallax * 80 + gViewHalfWidth + gViewOriginX) << c.layerParallax;
        EXPECT_FLOAT_EQ(r.width, 400 + c.layerParallax * 80) << c.layerParallax;
    }
}

namespace {

// A plane (near parallax 1.25), a mirror and a border on one rectangle
// (0, 300, 400 x 50) with a 64 x 64 image, built with the view centre at
// (0, 100).
struct WaterSet {
    Level level;
    std::unique_ptr<Orvo::Image> image = SizedImage(64, 64);
    cProto proto;
    cWaterPlane plane;
    cWaterMirror mirror;
    cWaterBorder border;
    WaterSet()
    {
        proto.image = image.get();
        EXPECT_TRUE(SetProperty(plane, PROP_WATER_PLANE_NEAR_PARALLAX, 1.25f));
        gViewCenterX = 0;
        gViewCenterY = 100;
        for (cInstance* water : All())
            level.Place(*water, 0, 300, 400, 50, &proto);
        plane.Init();
        mirror.Init();
        border.Init();
    }
    std::array<cInstance*, 3> All() { return {&plane, &mirror, &border}; }
};

}  // namespace

TEST(WaterPlane, MeshesAreBuiltOnTheirScreenRectanglesAndDrawn)
{
    WaterSet set;
    cWaterPlane& plane = set.plane;
    cWaterMirror& mirror = set.mirror;
    cWaterBorder& border = set.border;
    EXPECT_FLOAT_EQ(PlaneOf(mirror).nearParallax, 1.0f);
    for (cWaterMesh* mesh : {&MeshOf(plane), &MeshOf(mirror), &MeshOf(border)})
        EXPECT_EQ(WaterMeshTestAccess::DivisionsX(*mesh), 5);
    EXPECT_EQ(WaterMeshTestAccess::DivisionsY(MeshOf(plane)), 5);
    EXPECT_EQ(WaterMeshTestAccess::DivisionsY(MeshOf(mirror)), 2);
    EXPECT_EQ(WaterMeshTestAccess::DivisionsY(MeshOf(border)), 2);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::Height(MeshOf(plane)), 25);  // (1.25 - 1) * 100
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::Height(MeshOf(mirror)), 50);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::OriginY(MeshOf(border)), 500);
    EXPECT_EQ(plane.GetSpawn().y, 300);

    EffectsPass pass;
    // An additive sprite drawn before leaves its mode behind.
    pass.graphics.SetDrawMode(Orvo::DRAWMODE_ADDITIVE);
    pass.graphics.SetTintImages(true);
    // The plane's and the border's textures scroll across with the world's
    // view centre (90 is 26 into the 64 pixels of the image); the mirror's
    // stands.
    set.level.world.PlaceViewCenter(90, set.level.world.GetViewCenterY());
    for (cInstance* water : set.All())
        water->Update();
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(MeshOf(plane)), 26.0f);
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(MeshOf(border)), 26.0f);
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(MeshOf(mirror)), 0.0f);
    for (cInstance* water : set.All())
        water->Draw();
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(MeshOf(plane)), 26.0f);
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(MeshOf(border)), 26.0f);
    EXPECT_EQ(WaterMeshTestAccess::ScrollU(MeshOf(mirror)), 0.0f);
    ASSERT_EQ(pass.dest.draws.size(), 3u);
    for (const EffectsTest::Draw& d : pass.dest.draws) {
        EXPECT_EQ(d.op, "Triangles");
        EXPECT_EQ(d.source, set.image.get());
        EXPECT_EQ(d.mode, Orvo::DRAWMODE_NORMAL);
        EXPECT_EQ(d.color, 0xFFFFFFFFu);
        EXPECT_FALSE(d.vertices.empty());
    }
}

TEST(WaterPlane, MeshesDrawnAfterTheViewMovedLieOnTheNewRectangleWithTheirWavesHeld)
{
    // Far from the view the meshes are not updated, yet a view that comes
    // near draws them: each is laid on the rectangle of the view it is
    // drawn in, without a tick of its waves.
    WaterSet set;
    cWaterPlane& plane = set.plane;
    cWaterMirror& mirror = set.mirror;
    cWaterBorder& border = set.border;
    const int32_t times[3] = {WaterMeshTestAccess::Time(MeshOf(plane)), WaterMeshTestAccess::Time(MeshOf(mirror)), WaterMeshTestAccess::Time(MeshOf(border))};

    gViewCenterX = -900;
    gViewCenterY = 250;
    EffectsPass pass;
    for (cInstance* water : set.All())
        water->Draw();
    const sScreenRect planeRect = WaterPlaneRect(plane, PlaneOf(plane).nearParallax);
    const sScreenRect mirrorRect = WaterProjectedRect(mirror), borderRect = WaterProjectedRect(border);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::OriginX(MeshOf(plane)), planeRect.x);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::OriginY(MeshOf(plane)), planeRect.y);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::Height(MeshOf(plane)), planeRect.height);  // (1.25 - 1) * 250
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::OriginX(MeshOf(mirror)), mirrorRect.x);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::OriginY(MeshOf(mirror)), mirrorRect.y);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::OriginX(MeshOf(border)), borderRect.x);
    EXPECT_FLOAT_EQ(WaterMeshTestAccess::OriginY(MeshOf(border)), 350);  // 300 - 250 + 300
    EXPECT_EQ(WaterMeshTestAccess::Time(MeshOf(plane)), times[0]);
    EXPECT_EQ(WaterMeshTestAccess::Time(MeshOf(mirror)), times[1]);
    EXPECT_EQ(WaterMeshTestAccess::Time(MeshOf(border)), times[2]);
    // The mirror's corners (its top row and side columns stand still) are
    // drawn where the new rectangle puts them.
    ASSERT_EQ(pass.dest.draws.size(), 3u);
    float left = 1e9f, top = 1e9f;
    for (const auto& v : pass.dest.draws[1].vertices) {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
    }
    EXPECT_FLOAT_EQ(left, mirrorRect.x);
    EXPECT_FLOAT_EQ(top, mirrorRect.y);
}
