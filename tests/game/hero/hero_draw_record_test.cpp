// What the hero's own draw sends to the Graphics: the spawn and win fades,
// the blink, the wave ring and the ground shadow's pieces and alphas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/hero/hero_shadow.hpp"
#include "game/world/collision_grid.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"

using HeroTest::HeroLevel;

namespace {

// The recording destination, also keeping the image-part blits the flat
// shadow pieces use.
struct PartBlit {
    Orvo::Image* image;
    float x, y;
    Orvo::Rect source;
    uint32_t color;
};

class ShadowRecordingImage : public WorldTest::RecordingImage {
public:
    void BltF(Orvo::Image* source, float x, float y, const Orvo::Rect& srcRect, const Orvo::Rect&,
              const Orvo::Color& color, int) override
    {
        blits.push_back({source, x, y, srcRect, color.ToInt()});
    }
    std::vector<PartBlit> blits;
};

struct ShadowPass {
    ShadowRecordingImage dest;
    Orvo::Graphics graphics{&dest};
    ShadowPass() { Orvo::gCurrentGraphics = &graphics; }
    ~ShadowPass() { Orvo::gCurrentGraphics = nullptr; }
};

// A standing hero on the test level, out of its spawn phase, with sized
// shadow and wave images of its own.
struct DrawnHero : HeroLevel {
    DrawnHero()
    {
        SkipSpawn();
        Tick(5);
        hero->SetGroundImages(shadow.get(), wave.get());
    }
    ~DrawnHero()
    {
        hero->SetGroundImages(nullptr, nullptr);
    }
    std::unique_ptr<Orvo::Image> shadow = WorldTest::SizedImage(64, 16);
    std::unique_ptr<Orvo::Image> wave = WorldTest::SizedImage(40, 20);
};

int Alpha(uint32_t argb)
{
    return int(argb >> 24);
}

// The alphas of a quad's top and bottom corners (by screen y).
std::pair<int, int> TopAndBottomAlpha(const WorldTest::RecordedQuad& quad)
{
    float top = quad.vertices[0].y;
    for (const auto& v : quad.vertices)
        top = std::min(top, v.y);
    int topAlpha = -1, bottomAlpha = -1;
    for (const auto& v : quad.vertices)
        (v.y == top ? topAlpha : bottomAlpha) = Alpha(v.color);
    return {topAlpha, bottomAlpha};
}

TEST(HeroDrawRecord, SpawnAndWinFadesGrowFromTheFeetAndVanishFromTheHead)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    struct Case {
        int spawning, winState, ticks, top, bottom;
    };
    const Case cases[] = {
        {1, WIN_NONE, 0, 0, 0},         {1, WIN_NONE, 30, 0, 102},       {1, WIN_NONE, 75, 0, 255},
        {1, WIN_NONE, 100, 85, 255},    {1, WIN_NONE, 150, 255, 255},    {0, WIN_CHEERING, 0, 255, 255},
        {0, WIN_CHEERING, 30, 153, 255}, {0, WIN_CHEERING, 75, 0, 255},  {0, WIN_CHEERING, 149, 0, 4},
        // Both sides of the half-way tick.
        {1, WIN_NONE, 74, 0, 251},      {1, WIN_NONE, 76, 3, 255},       {0, WIN_CHEERING, 74, 4, 255},
        {0, WIN_CHEERING, 76, 0, 252},
        // The win fade wins over the spawn fade (which would give 0 and 102
        // at tick 30, 153 and 255 at tick 120).
        {1, WIN_CHEERING, 75, 0, 255},  {1, WIN_CHEERING, 30, 153, 255}, {1, WIN_CHEERING, 120, 0, 102},
    };
    HeroTestAccess::Swim(hero).swimming = 1;
    HeroTestAccess::Swim(hero).waterAttackTimer = 90;  // no ring during a fade
    for (const Case& c : cases) {
        ShadowPass pass;
        HeroTestAccess::Life(hero).spawning = c.spawning;
        HeroTestAccess::Life(hero).winState = c.winState;
        HeroTestAccess::Life(hero).stateTicks = c.ticks;
        hero.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u) << c.ticks;
        EXPECT_TRUE(pass.dest.blits.empty());
        EXPECT_EQ(TopAndBottomAlpha(pass.dest.quads[0]), std::make_pair(c.top, c.bottom)) << c.ticks;
    }
    ShadowPass pass;
    HeroTestAccess::Life(hero).winState = WIN_REPORTED;
    hero.Draw();
    EXPECT_TRUE(pass.dest.quads.empty());
    EXPECT_TRUE(pass.dest.blits.empty());
}

TEST(HeroDrawRecord, AnInvulnerableHeroBlinksButItsWaveRingStays)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    HeroTestAccess::Life(hero).invulnerableTicks = 50;
    std::vector<int> shown;
    for (int phase = 5; phase >= -5; --phase) {
        ShadowPass pass;
        HeroTestAccess::Life(hero).blinkPhase = phase;
        hero.Draw();
        EXPECT_EQ(pass.dest.quads.size(), pass.dest.blits.size()) << phase;  // body and shadow together
        if (!pass.dest.quads.empty())
            shown.push_back(phase);
    }
    EXPECT_EQ(shown, (std::vector<int>{-1, -2, -3, -4, -5}));

    // Hidden, in the dash of a water attack: the ring alone, additive, in
    // the ring's blue-white at full strength on the attack's first tick.
    ShadowPass pass;
    HeroTestAccess::Life(hero).blinkPhase = 3;
    HeroTestAccess::Swim(hero).swimming = 1;
    HeroTestAccess::Swim(hero).waterAttackTimer = 100;
    hero.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    EXPECT_EQ(pass.dest.quads[0].image, level.wave.get());
    EXPECT_EQ(pass.dest.quads[0].vertices[0].color, 0xFFC8C8FFu);
    EXPECT_TRUE(pass.dest.blits.empty());
}

TEST(HeroDrawRecord, TheWaveRingWidensAndFadesAlongTheDash)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    HeroTestAccess::Swim(hero).swimming = 1;
    HeroTestAccess::Swim(hero).dashAngle = 0;
    struct Case {
        uint32_t timer;
        float width, height;
        int alpha;
    };
    // k = (50 - t) / 50 with t = timer - 50; width 40 (1 + 1.5 k), height 20 (0.7 + 1.2 k).
    for (const Case c : {Case{100, 40, 14, 255}, Case{75, 70, 26, 127}, Case{51, 98.8f, 37.52f, 5}}) {
        ShadowPass pass;
        HeroTestAccess::Swim(hero).waterAttackTimer = c.timer;
        hero.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 2u);  // the body, then the ring
        const auto& ring = pass.dest.quads[1];
        float minX = ring.vertices[0].x, maxX = minX, minY = ring.vertices[0].y, maxY = minY;
        for (const auto& v : ring.vertices) {
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
        EXPECT_NEAR(maxX - minX, c.width, 1e-3f) << c.timer;
        EXPECT_NEAR(maxY - minY, c.height, 1e-3f) << c.timer;
        EXPECT_EQ(Alpha(ring.vertices[0].color), c.alpha) << c.timer;
    }
    ShadowPass pass;
    HeroTestAccess::Swim(hero).waterAttackTimer = 50;  // the dash is over
    hero.Draw();
    EXPECT_EQ(pass.dest.quads.size(), 1u);
}

TEST(HeroDrawRecord, TheShadowFadesWithTheHeightAboveTheFloor)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    ASSERT_EQ(hero.GetAction(), HERO_STAND);
    const float floorY = MapWriter::HeroLevelLayout{}.floorY;
    struct Case {
        float height;
        int alpha;
    };
    // 255 x (100 - d) / 100 to the nearest, halves to even.
    for (const Case c : {Case{0, 255}, Case{1, 252}, Case{50, 128}, Case{99, 3}}) {
        ShadowPass pass;
        InstanceFields(hero).y = floorY - c.height - InstanceTestAccess::BoxY(hero) - InstanceTestAccess::BoxHeight(hero);
        hero.Draw();
        ASSERT_EQ(pass.dest.blits.size(), 1u) << c.height;
        const PartBlit& blit = pass.dest.blits[0];
        EXPECT_EQ(blit.image, level.shadow.get());
        EXPECT_EQ(Alpha(blit.color), c.alpha) << c.height;
        EXPECT_EQ(blit.color & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(blit.source, Orvo::Rect(0, 0, 64, 16));
        // Centred on the hero and on the floor line.
        const vec2 at = hero.ToScreen(hero.GetX() + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero) / 2 - 32, floorY);
        EXPECT_FLOAT_EQ(blit.x, at.x);
        EXPECT_FLOAT_EQ(blit.y, at.y - 8);
        EXPECT_FALSE(pass.graphics.GetTintImages());
    }
    for (float height : {100.0f, 150.0f}) {
        ShadowPass pass;
        InstanceFields(hero).y = floorY - height - InstanceTestAccess::BoxY(hero) - InstanceTestAccess::BoxHeight(hero);
        hero.Draw();
        EXPECT_TRUE(pass.dest.blits.empty()) << height;
        EXPECT_EQ(pass.dest.quads.size(), 1u);
    }
}

// Whether one of the quad's vertices lies at the screen point.
bool HasVertex(const WorldTest::RecordedQuad& quad, vec2 at)
{
    for (const auto& v : quad.vertices)
        if (std::fabs(v.x - at.x) < 1e-3f && std::fabs(v.y - at.y) < 1e-3f)
            return true;
    return false;
}

// A running hero rises by |8 cos(2 pi position / end)| twice a cycle, its
// body and its shadow's foot point alike (the shadow, drawn on the floor,
// fades as for that height); other actions do not bob.
TEST(HeroDrawRecord, TheRunningHeroAndItsShadowBobTwiceACycle)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    ASSERT_EQ(hero.GetAction(), HERO_STAND);
    const struct {
        int action;
        int32_t position;  // of an animation 40 long
        float bob;
        int shadowAlpha;
    } cases[] = {
        {HERO_RUN, 0, 8.0f, 235},       {HERO_RUN, 5, 5.656854f, 241}, {HERO_RUN, 10, 0.0f, 255},
        {HERO_RUN, 15, 5.656854f, 241}, {HERO_RUN, 20, 8.0f, 235},     {HERO_RUN, 30, 0.0f, 255},
        {HERO_STAND, 0, 0.0f, 255},
    };
    const vec2 topLeft = hero.ToScreen(hero.GetX() + hero.GetOffsetX(), hero.GetY() + hero.GetOffsetY());
    for (const auto& c : cases) {
        ShadowPass pass;
        AnimTestAccess::Action(hero) = c.action;
        AnimTestAccess::Position(AnimTestAccess::Player(hero)) = c.position;
        AnimTestAccess::End(AnimTestAccess::Player(hero)) = 40;
        hero.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u) << c.position;
        EXPECT_TRUE(HasVertex(pass.dest.quads[0], {topLeft.x, topLeft.y - c.bob})) << c.action << " " << c.position;
        ASSERT_EQ(pass.dest.blits.size(), 1u) << c.position;
        EXPECT_EQ(Alpha(pass.dest.blits[0].color), c.shadowAlpha) << c.action << " " << c.position;
    }
}

// A positive rotation turns the standing sprite counter-clockwise on the
// screen about the hero's position: a corner (cx, cy) from it goes to
// (cx cos a + cy sin a, cy cos a - cx sin a).
TEST(HeroDrawRecord, ARotationTurnsTheSpriteCounterClockwise)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    ASSERT_EQ(hero.GetAction(), HERO_STAND);
    ASSERT_NE(hero.GetOffsetY(), 0.0f);
    for (const float degrees : {90.0f, -90.0f, 30.0f}) {
        ShadowPass pass;
        InstanceFields(hero).rotation = degrees;
        hero.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u);
        const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
        const float left = hero.GetOffsetX(), top = hero.GetOffsetY();
        const float right = left + float(hero.GetWidth()), bottom = top + float(hero.GetHeight());
        for (const vec2 corner : {vec2{left, top}, vec2{right, top}, vec2{right, bottom}, vec2{left, bottom}}) {
            const vec2 at = hero.ToScreen(hero.GetX() + corner.x * c + corner.y * s, hero.GetY() + corner.y * c - corner.x * s);
            EXPECT_TRUE(HasVertex(pass.dest.quads[0], at)) << degrees << " " << corner.x << " " << corner.y;
        }
    }
}

// The shadow falls on the level's segments under the feet, but not on one
// switched off.
TEST(HeroDrawRecord, ASwitchedOffFloorTakesNoShadow)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    const float floorY = MapWriter::HeroLevelLayout{}.floorY;
    cCollisionSegment* floor = nullptr;
    ForEachSegmentInRect(level.harness.World().GetCollisionGrid(), -10.0f, floorY - 1.0f, 10.0f, floorY + 1.0f,
                         [&](cCollisionSegment& segment) {
                             if (segment.y0 == floorY && segment.y1 == floorY)
                                 floor = &segment;
                         });
    ASSERT_NE(floor, nullptr);
    for (const bool off : {false, true, false}) {
        ShadowPass pass;
        floor->flags = uint8_t(off ? floor->flags | SEGMENT_OFF : floor->flags & ~SEGMENT_OFF);
        hero.Draw();
        EXPECT_EQ(pass.dest.blits.size(), off ? 0u : 1u) << off;
        EXPECT_EQ(pass.dest.quads.size(), 1u);  // the hero
    }
}

// The shadow draws its pieces tinted and turns tinting off again after
// them, whatever was set before.
TEST(HeroDrawRecord, TheShadowLeavesImageTintingOff)
{
    DrawnHero level;
    cHero& hero = *level.hero;
    const float floorY = MapWriter::HeroLevelLayout{}.floorY;
    for (const bool tintedBefore : {false, true}) {
        ShadowPass pass;
        pass.graphics.SetTintImages(tintedBefore);
        const float foot[2] = {hero.GetX(), floorY - 10.0f};
        DrawHeroShadow(&hero, foot, 64.0f, 100.0f, hero.GetWorld(), level.shadow.get());
        EXPECT_EQ(pass.dest.blits.size(), 1u) << tintedBefore;
        EXPECT_FALSE(pass.graphics.GetTintImages()) << tintedBefore;
    }
}

// One segment under a shadow 64 wide with its feet at (0, 0) and a reach
// of 100; its pieces recorded.
struct SegmentShadow : DrawnHero {
    HeroShadow shadow;
    ShadowPass pass;
    SegmentShadow()
    {
        const float foot[2] = {0, 0};
        InitHeroShadow(shadow, foot, hero, 64, 100, level_shadow());
    }
    Orvo::Image* level_shadow() { return shadow_image.get(); }
    std::unique_ptr<Orvo::Image> shadow_image = WorldTest::SizedImage(64, 10);
};

TEST(HeroShadowPieces, WallsUndersidesAndSegmentsBesideGetNoShadow)
{
    SegmentShadow s;
    const cCollisionSegment segments[] = {
        {0, 0, 0, 100},       // a wall
        {20, 50, -20, 50},    // a floor facing down (right to left)
        {100, 10, 200, 10},   // beside the shadow
    };
    for (const cCollisionSegment& segment : segments) {
        DrawShadowOnSegment(s.shadow, segment);
        EXPECT_TRUE(s.pass.dest.blits.empty()) << segment.x0;
        EXPECT_TRUE(s.pass.dest.quads.empty()) << segment.x0;
    }
}

// A slope takes the shadow only while its upward normal's y is below
// -0.4: a slope across the whole shadow, rising to the right with a normal
// of y -0.45 catches it, one of -0.35 or -0.3 does not.
TEST(HeroShadowPieces, OnlySurfacesFacingUpMoreSteeplyThanTheLimitTakeTheShadow)
{
    const struct {
        float normalY;
        float middleY;  // the slope's height at x 0, below the feet
        bool shadow;
    } cases[] = {{-1.0f, 50.0f, true}, {-0.45f, 80.0f, true}, {-0.35f, 100.0f, false}, {-0.3f, 110.0f, false}};
    for (const auto& c : cases) {
        SegmentShadow s;
        // Rise over run of a normal (rise, -run) / length with y normalY.
        const float rise = 100.0f * std::sqrt(1.0f / (c.normalY * c.normalY) - 1.0f);
        ASSERT_GT(c.middleY - 0.32f * rise, 0.0f) << c.normalY;  // under the feet at x 32
        DrawShadowOnSegment(s.shadow, cCollisionSegment{-100, c.middleY + rise, 100, c.middleY - rise});
        EXPECT_EQ(s.pass.dest.quads.size() + s.pass.dest.blits.size(), c.shadow ? 1u : 0u) << c.normalY;
    }
}

// A slope's end above the feet counts as on them: full alpha there.
TEST(HeroShadowPieces, ASlopeEndAboveTheFeetTakesTheFullAlpha)
{
    SegmentShadow s;
    // Falling to the right: 4 above the feet at x -32, 60 below at x 32.
    DrawShadowOnSegment(s.shadow, cCollisionSegment{-32, -4, 32, 60});
    ASSERT_EQ(s.pass.dest.quads.size(), 1u);
    for (const auto& v : s.pass.dest.quads[0].vertices) {
        const bool left = v.x < s.hero->ToScreen(0, 0).x;
        EXPECT_EQ(Alpha(v.color), left ? 255 : 102) << v.x;
    }
}

TEST(HeroShadowPieces, AFloorPieceIsClippedToTheSegment)
{
    SegmentShadow s;
    DrawShadowOnSegment(s.shadow, cCollisionSegment{-10, 20, 100, 20});
    ASSERT_EQ(s.pass.dest.blits.size(), 1u);
    // Image columns 22 to 64 from world x -10.
    EXPECT_EQ(s.pass.dest.blits[0].source, Orvo::Rect(22, 0, 42, 10));
    EXPECT_FLOAT_EQ(s.pass.dest.blits[0].x, s.hero->ToScreen(-10, 20).x);
    EXPECT_EQ(Alpha(s.pass.dest.blits[0].color), 204);
}

TEST(HeroShadowPieces, ASlopePieceFadesItsTwoEndsApart)
{
    SegmentShadow s;
    // Rising to the left: 40 below the feet at x -32, 8 below at x 32.
    DrawShadowOnSegment(s.shadow, cCollisionSegment{-32, 40, 32, 8});
    ASSERT_EQ(s.pass.dest.quads.size(), 1u);
    const auto& quad = s.pass.dest.quads[0];
    for (const auto& v : quad.vertices) {
        const bool left = v.x < s.hero->ToScreen(0, 0).x;
        EXPECT_EQ(Alpha(v.color), left ? 153 : 235);
        // 0.6 h above the slope line and 0.4 h below it.
        const float line = s.hero->ToScreen(0, left ? 40.0f : 8.0f).y;
        EXPECT_TRUE(std::abs(v.y - (line - 6)) < 1e-3f || std::abs(v.y - (line + 4)) < 1e-3f) << v.y;
    }
}

}  // namespace
