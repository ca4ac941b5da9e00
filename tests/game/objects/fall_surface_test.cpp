// Falling plates on the hero's test level: the hero's landing starts the
// shake, the fall switches the plate's edges off, and out of sight it waits,
// fades back in at its place and is solid again.
#include <cmath>
#include <string>
#include <vector>

#include "game/objects/fall_surface.hpp"
#include "tests/game/objects/platforms_fixture.hpp"
#include "tests/support/surface_test_access.hpp"
#include "tests/support/world_draw.hpp"

using PlatformsTest::PlatformLevel;

namespace {

using Strings = std::vector<std::string>;

MapWriter::HeroLevelLayout HeroOverThePlate()
{
    MapWriter::HeroLevelLayout layout;
    layout.heroX = 248;
    layout.heroY = 90;
    return layout;
}

struct FallingPlate : PlatformLevel {
    uint16_t number = 0;

    explicit FallingPlate(uint32_t shakeTime = 1000) : PlatformLevel(HeroOverThePlate())
    {
        const uint16_t proto =
            Proto(kTypeFallSurface, {MapWriter::Byte(PROP_SWITCHABLE_EDGES, 1),
                                     MapWriter::String(PROP_IMAGE, MapWriter::kHeroLevelPlatformImage)});
        number = Add(proto, 200, 100, 96, 24,
                     {MapWriter::I16(PROP_FALL_SURFACE_SHAKE_AMPLITUDE_X, 300),
                      MapWriter::I16(PROP_FALL_SURFACE_SHAKE_AMPLITUDE_Y, 200),
                      MapWriter::U32(PROP_FALL_SURFACE_SHAKE_TIME, shakeTime)});
        AddEdges(200, 100, 96, 24);
        Load();
    }
    cFallSurface* Plate() { return Object<cFallSurface>(number); }
    // The quads of one draw of the plate.
    std::vector<WorldTest::RecordedQuad> Draw()
    {
        // Through one fixed view, wherever the camera followed the hero.
        WorldTest::IdentityView();
        WorldTest::RecordingPass pass;
        Plate()->Draw();
        return pass.dest.quads;
    }
    bool Solid() { return !(Segment(50)->flags & SEGMENT_OFF); }
};

uint32_t Alpha(const WorldTest::RecordedQuad& quad) { return quad.vertices[0].color >> 24; }

}  // namespace

TEST(FallSurface, ALandingShakesThePlateThatFallsAndComesBackFadingIn)
{
    FallingPlate p;
    cFallSurface* plate = p.Plate();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->GetOutOfRangeLimit(), 500);
    for (int i = 0; i < 50 && PlateOf(plate).touched == 0; ++i)
        p.Tick();
    ASSERT_EQ(PlateOf(plate).touched, 1);
    EXPECT_EQ(p.sound.Played(), (Strings{"SHAKE_PLATE"}));
    const std::vector<WorldTest::RecordedQuad> rest = [&] {
        PlateOf(plate).touched = 0;
        auto quads = p.Draw();
        PlateOf(plate).touched = 1;
        return quads;
    }();
    ASSERT_EQ(rest.size(), 1u);

    // The timer of the touch's tick starts with the next update.
    while (PlateOf(plate).falling == 0 && PlateOf(plate).timer < 2000) {
        EXPECT_TRUE(p.Solid());
        p.Tick();
    }
    EXPECT_EQ(PlateOf(plate).timer, 1010u);
    EXPECT_EQ(p.sound.Played(), (Strings{"SHAKE_PLATE", "FALL_PLATE"}));
    EXPECT_FALSE(p.Solid());
    EXPECT_FLOAT_EQ(plate->GetY(), 100.0f);
    p.Tick();
    EXPECT_FLOAT_EQ(plate->velocity.y, 0.3f);
    EXPECT_FLOAT_EQ(plate->GetY(), 100.3f);

    for (int i = 0; i < 200 && PlateOf(plate).gone == 0; ++i)
        p.Tick();
    ASSERT_EQ(PlateOf(plate).gone, 1);
    EXPECT_EQ(PlateOf(plate).timer, 0u);
    p.Tick(400);
    EXPECT_EQ(PlateOf(plate).timer, 4000u);
    EXPECT_TRUE(p.Draw().empty());
    p.Tick();
    std::vector<WorldTest::RecordedQuad> fading = p.Draw();
    ASSERT_EQ(fading.size(), 1u);
    EXPECT_EQ(Alpha(fading[0]), 2u);
    // At its place, whatever depth it fell to.
    for (int v = 0; v < 6; ++v) {
        EXPECT_FLOAT_EQ(fading[0].vertices[v].x, rest[0].vertices[v].x);
        EXPECT_FLOAT_EQ(fading[0].vertices[v].y, rest[0].vertices[v].y);
    }
    p.Tick(99);
    EXPECT_EQ(PlateOf(plate).timer, 5000u);
    EXPECT_EQ(Alpha(p.Draw()[0]), 255u);
    EXPECT_FALSE(p.Solid());
    p.Tick();
    EXPECT_EQ(PlateOf(plate).touched, 0);
    EXPECT_EQ(PlateOf(plate).gone, 0);
    EXPECT_FLOAT_EQ(plate->GetY(), 100.0f);
    EXPECT_TRUE(p.Solid());
    // Whole again: a second touch shakes it again.
    EXPECT_TRUE(plate->OnImpact(0.0f, &p.Hero(), vec2{0, 0}, 1));
    EXPECT_EQ(p.sound.Played(), (Strings{"SHAKE_PLATE", "FALL_PLATE", "SHAKE_PLATE"}));
    EXPECT_TRUE(plate->OnImpact(0.0f, &p.Hero(), vec2{0, 0}, 1));
    EXPECT_EQ(p.sound.Played().size(), 3u);
}

TEST(FallSurface, TheShakeGrowsWithTheTimerAndDrawsTwoRandomValues)
{
    FallingPlate p;
    cFallSurface* plate = p.Plate();
    PlateOf(plate).touched = 1;
    PlateOf(plate).timer = 500;
    // Half way through the shake: at most half the amplitudes (3 and 2).
    for (int i = 0; i < 20; ++i) {
        const int32_t before = gRandomState;
        const vec2 shake = plate->ShakeOffset();
        int32_t expected = before;
        for (int step = 0; step < 2; ++step)
            expected = int32_t(uint32_t(expected) * 214013u + 2531011u);
        EXPECT_EQ(gRandomState, expected);
        EXPECT_LE(std::fabs(shake.x), 1.5f);
        EXPECT_LE(std::fabs(shake.y), 1.0f);
        // dy comes from the first value, dx from the second.
        EXPECT_FLOAT_EQ(shake.y, float(int32_t(uint32_t(before) * 214013u + 2531011u) >> 16) / 32768.0f * 2.0f * 0.5f);
    }
}

TEST(FallSurface, AShakeTimeOfZeroShakesNothingAndFallsAtOnce)
{
    FallingPlate p(0);
    cFallSurface* plate = p.Plate();
    plate->OnImpact(0.0f, &p.Hero(), vec2{0, 0}, 1);
    // The frame between the touch and the fall: the plate at rest.
    EXPECT_FLOAT_EQ(plate->ShakeOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(plate->ShakeOffset().y, 0.0f);
    const std::vector<WorldTest::RecordedQuad> quads = p.Draw();
    ASSERT_EQ(quads.size(), 1u);
    for (const SpriteVertex& v : quads[0].vertices) {
        EXPECT_TRUE(std::isfinite(v.x));
        EXPECT_TRUE(std::isfinite(v.y));
    }
    p.Tick();
    EXPECT_EQ(PlateOf(plate).falling, 1);
}

TEST(FallSurface, LeavingTheRangeMakesThePlateWholeAgain)
{
    FallingPlate p;
    cFallSurface* plate = p.Plate();
    plate->OnImpact(0.0f, &p.Hero(), vec2{0, 0}, 1);
    p.Tick(120);
    ASSERT_EQ(PlateOf(plate).falling, 1);
    plate->Deactivate();
    EXPECT_EQ(PlateOf(plate).touched, 0);
    EXPECT_EQ(PlateOf(plate).falling, 0);
    EXPECT_FLOAT_EQ(plate->GetY(), 100.0f);
    EXPECT_FLOAT_EQ(plate->velocity.y, 0.0f);
    EXPECT_TRUE(p.Solid());
}
