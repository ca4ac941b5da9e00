// The hero swimming: air spent and run out, when the water attack may
// start again, the swimming speeds, the dash, the surface band and what
// the hero does near the surface.
#include <gtest/gtest.h>

#include <cmath>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/world_test_access.hpp"

using HeroTest::HeroLevel;

namespace {

// The level's water with the given flags (by default the whole level is
// water, without a surface); the hero has swum out of its spawn phase with
// its air full.
struct Swimming : HeroLevel {
    explicit Swimming(uint8_t flags = LEVEL_HAS_WATER)
    {
        harness.context.SetAirState(harness.context.GetAir(), 40000.0f);
        WorldTestAccess::Settings(harness.World())[SETTING_FLAGS] = flags;
        hero->Reset();
        SkipSpawn();
        harness.context.SetAir(40000.0f);
        EXPECT_EQ(HeroTestAccess::Swim(*hero).swimming, 1);
    }
};

constexpr uint8_t kSurfaceWater = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;

TEST(HeroWater, AirLastsFourThousandTicksThenCostsOneHealthAndRefills)
{
    Swimming level;
    cHero& hero = *level.hero;
    ASSERT_EQ(HeroTestAccess::Swim(hero).swimming, 1);
    level.Tick(3999);
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), 10.0f);
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);
    level.Tick();
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 3.0f);
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), 40000.0f * 0.33f);
    EXPECT_GT(HeroTestAccess::Life(hero).invulnerableTicks, 0);

    // Running out again while invulnerable: no health lost, air still given.
    level.harness.context.SetAir(5.0f);
    level.Tick();
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 3.0f);
    EXPECT_NEAR(level.harness.context.GetAir(), 40000.0f * 0.33f, 10.0f);
}

// The air warning sounds while less than a quarter of the air is left
// (10000 of 40000) when the breath is taken.
TEST(HeroWater, TheAirWarningSoundsBelowAQuarterOfTheAir)
{
    const struct {
        float air;
        bool warns;
    } cases[] = {{12000.0f, false}, {10001.0f, false}, {10000.0f, false}, {9999.0f, true}, {100.0f, true}};
    for (const auto& c : cases) {
        Swimming level;
        level.hero->ForgetAmbientSound(AMBIENT_AIR_WARNING);
        const AmbientSound& warning = level.hero->GetAmbientSound(AMBIENT_AIR_WARNING);
        ASSERT_GE(level.harness.context.GetPlayTimeMs(), uint32_t(warning.period + warning.offset));
        level.harness.context.SetAir(c.air);
        cContext* previous = gPlayScreen;
        gPlayScreen = &level.harness.context;  // ambient sounds run on its play time
        level.Tick();
        gPlayScreen = previous;
        EXPECT_EQ(warning.last != 0, c.warns) << c.air;
        EXPECT_FLOAT_EQ(level.harness.context.GetAir(), c.air - 10.0f) << c.air;
    }
}

TEST(HeroWater, TheAttackRestartsOnlyWithFiftyTicksOrLessLeftAndCostsThirtyAirPerTick)
{
    Swimming level;
    cHero& hero = *level.hero;
    level.Press(CONTROL_SLINK_KEY);
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, 99u);
    const float air = level.harness.context.GetAir();
    level.Tick(48);  // 51 ticks left
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), air - 48 * 30.0f);
    EXPECT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, 51u);
    EXPECT_LT(hero.velocity.y, -1.0f);  // the dash pushes an idle hero up
    level.Release(CONTROL_SLINK_KEY);   // a release counts, but not yet
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, 50u);
    level.Press(CONTROL_SLINK_KEY);
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, 99u);
    EXPECT_EQ(HeroTestAccess::Swim(hero).dashAngle, 90.0f);
    // Released with 50 ticks left, the release starts the next attack.
    level.Tick(49);
    ASSERT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, 50u);
    level.Release(CONTROL_SLINK_KEY);
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, 99u);
}

// A change of slink starts the water attack, pressed or released; in water
// without a surface a new jump press does too, under a surface it swims up
// instead.
TEST(HeroWater, SlinkOrAJumpWithoutASurfaceStartsTheAttack)
{
    enum class Input { SlinkPress, SlinkRelease, JumpPress, JumpHeld, Nothing };
    const struct {
        bool surface;
        Input input;
        bool attacks;
    } cases[] = {
        {false, Input::SlinkPress, true}, {false, Input::SlinkRelease, true}, {false, Input::JumpPress, true},
        {false, Input::JumpHeld, false},  {false, Input::Nothing, false},     {true, Input::SlinkPress, true},
        {true, Input::SlinkRelease, true}, {true, Input::JumpPress, false},   {true, Input::Nothing, false},
    };
    for (const auto& c : cases) {
        Swimming level(c.surface ? kSurfaceWater : uint8_t(LEVEL_HAS_WATER));
        cHero& hero = *level.hero;
        InstanceFields(hero).x = 0.0f;
        InstanceFields(hero).y = 300.0f;  // deep under any surface
        hero.velocity = {0, 0};
        if (c.input == Input::SlinkRelease)
            level.Press(CONTROL_SLINK_KEY);
        if (c.input == Input::JumpHeld)
            level.Press(CONTROL_JUMP_KEY);
        level.Tick();
        // Any attack the set-up started has run out.
        level.Tick(100);
        ASSERT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, 0u);
        switch (c.input) {
        case Input::SlinkPress: level.Press(CONTROL_SLINK_KEY); break;
        case Input::SlinkRelease: level.Release(CONTROL_SLINK_KEY); break;
        case Input::JumpPress: level.Press(CONTROL_JUMP_KEY); break;
        case Input::JumpHeld:
        case Input::Nothing: break;
        }
        level.Tick();
        EXPECT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, c.attacks ? 99u : 0u)
            << c.surface << " " << int(c.input);
        EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, 1);
    }
}

// Along the attack the hero pulses with the timer's share k left and
// s = sin(4 pi k): idling it stretches upwards (x 1 - 0.25 s k, y
// 1 + 0.5 s k), swimming sideways (x 1 + 0.5 s k, y 1 - 0.25 s k).
TEST(HeroWater, TheAttackStretchesTheIdlingHeroUpwardsAndTheSwimmingOneSideways)
{
    constexpr float kPi = 3.14159265f;
    for (const bool swimming : {false, true}) {
        Swimming level;
        cHero& hero = *level.hero;
        if (swimming) {
            level.Press(CONTROL_RIGHT);
            level.Tick(60);
            ASSERT_EQ(hero.GetAction(), HERO_SWIM);
        } else {
            ASSERT_EQ(hero.GetAction(), HERO_SWIM_IDLE);
        }
        level.Press(CONTROL_SLINK_KEY);
        for (int tick = 1; tick <= 100; ++tick) {
            level.Tick();
            const float k = float(HeroTestAccess::Swim(hero).waterAttackTimer) / 100.0f;
            const float s = std::sin(4.0f * kPi * k);
            ASSERT_EQ(HeroTestAccess::Swim(hero).waterAttackTimer, uint32_t(100 - tick));
            ASSERT_EQ(hero.GetAction(), swimming ? HERO_SWIM : HERO_SWIM_IDLE) << tick;
            const float wide = 1.0f + 0.5f * s * k, narrow = 1.0f - 0.25f * s * k;
            EXPECT_NEAR(hero.GetPlayer().GetScaleX(), swimming ? wide : narrow, 1e-5f) << tick;
            EXPECT_NEAR(hero.GetPlayer().GetScaleY(), swimming ? narrow : wide, 1e-5f) << tick;
        }
    }
}

// A swimmer moving sideways faster than 0.1 a tick leaves a trail; a
// slower one gives idle bubbles.
TEST(HeroWater, ASlowSwimmerBubblesAndAFasterOneLeavesATrail)
{
    for (const float vx : {0.0f, 0.09f, 0.11f, -0.11f, 0.15f, 0.25f}) {
        Swimming level;
        cHero& hero = *level.hero;
        const int32_t trail = hero.GetEmitter(EMITTER_SWIM_TRAIL_1).Elapsed();
        const int32_t bubbles = hero.GetEmitter(EMITTER_IDLE_BUBBLES_1).Elapsed();
        hero.velocity = {vx / 0.97f, 0.0f};  // the water damps it by 0.97 first
        level.Tick();
        const bool fast = std::fabs(vx) > 0.1f;
        EXPECT_EQ(hero.GetEmitter(EMITTER_SWIM_TRAIL_1).Elapsed() > trail, fast) << vx;
        EXPECT_EQ(hero.GetEmitter(EMITTER_IDLE_BUBBLES_1).Elapsed() > bubbles, !fast) << vx;
    }
}

// Under a surface idle bubbles rise only from a hero whose box top is at or
// below the effects' water line (y 32), from the middle of that top; in
// water without a surface they rise anywhere.
TEST(HeroWater, IdleBubblesRiseOnlyWithTheBoxTopUnderTheWaterLine)
{
    const struct {
        uint8_t flags;
        float top;
        bool bubbles;
    } cases[] = {
        {kSurfaceWater, 20.0f, false}, {kSurfaceWater, 31.0f, false},  {kSurfaceWater, 32.0f, true},
        {kSurfaceWater, 33.0f, true},  {kSurfaceWater, 200.0f, true},  {LEVEL_HAS_WATER, 20.0f, true},
    };
    for (const auto& c : cases) {
        Swimming level(c.flags);
        cHero& hero = *level.hero;
        InstanceFields(hero).x = 10.0f;
        InstanceFields(hero).y = c.top - InstanceTestAccess::BoxY(hero);
        const int32_t before = hero.GetEmitter(EMITTER_IDLE_BUBBLES_1).Elapsed();
        hero.EmitIdleBubbles();
        const cParticleEmitter& bubbles = hero.GetEmitter(EMITTER_IDLE_BUBBLES_1);
        EXPECT_EQ(bubbles.Elapsed() > before, c.bubbles) << int(c.flags) << " " << c.top;
        if (c.bubbles) {
            EXPECT_FLOAT_EQ(AreaOf(bubbles.PositionArea()).x, 10.0f + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero) / 2) << c.top;
            EXPECT_FLOAT_EQ(AreaOf(bubbles.PositionArea()).y, c.top) << c.top;
        }
    }
}

// The swim trail rises from the hero's box; under a surface the box's top
// is lowered to the effects' water line (y 32) when it lies above it, and a
// box wholly above the line leaves no trail. Without a surface the box is
// taken whole.
TEST(HeroWater, TheTrailRisesFromTheBoxBelowTheWaterLine)
{
    constexpr float kNone = -1.0f;
    const struct {
        uint8_t flags;
        float top;     // of the hero's box; its bottom when `atBottom`
        bool atBottom;
        float trailTop;
    } cases[] = {
        {kSurfaceWater, 20.0f, false, 32.0f},   {kSurfaceWater, 31.0f, false, 32.0f},
        {kSurfaceWater, 32.0f, false, 32.0f},   {kSurfaceWater, 33.0f, false, 33.0f},
        {kSurfaceWater, 150.0f, false, 150.0f}, {kSurfaceWater, 31.0f, true, kNone},
        {kSurfaceWater, 32.0f, true, 32.0f},    {kSurfaceWater, 33.0f, true, 32.0f},
        {LEVEL_HAS_WATER, 20.0f, false, 20.0f}, {LEVEL_HAS_WATER, -50.0f, false, -50.0f},
    };
    for (const auto& c : cases) {
        Swimming level(c.flags);
        cHero& hero = *level.hero;
        InstanceFields(hero).x = 10.0f;
        const float top = c.atBottom ? c.top - InstanceTestAccess::BoxHeight(hero) : c.top;
        InstanceFields(hero).y = top - InstanceTestAccess::BoxY(hero);
        const int32_t before = hero.GetEmitter(EMITTER_SWIM_TRAIL_1).Elapsed();
        hero.EmitSwimTrail();
        const cParticleEmitter& trail = hero.GetEmitter(EMITTER_SWIM_TRAIL_1);
        const bool expected = c.trailTop != kNone;
        EXPECT_EQ(trail.Elapsed() > before, expected) << int(c.flags) << " " << c.top << " " << c.atBottom;
        if (!expected)
            continue;
        EXPECT_EQ(AreaOf(trail.PositionArea()).kind, kAreaRect);
        EXPECT_FLOAT_EQ(AreaOf(trail.PositionArea()).y, c.trailTop) << c.top << " " << c.atBottom;
        EXPECT_FLOAT_EQ(AreaOf(trail.PositionArea()).dy, top + InstanceTestAccess::BoxHeight(hero)) << c.top << " " << c.atBottom;
        EXPECT_FLOAT_EQ(AreaOf(trail.PositionArea()).x, 10.0f + InstanceTestAccess::BoxX(hero)) << c.top;
        EXPECT_FLOAT_EQ(AreaOf(trail.PositionArea()).dx, 10.0f + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero)) << c.top;
    }
}

// After swimming the hero settles in its next move: its box's bottom edge
// swept up by the box's top offset (box y) meets the solid terrain above it
// at fraction t, and the hero moves down by (1 - t) of that reach, out of
// the terrain; nothing within the reach, it stays.
TEST(HeroWater, SettlingMovesTheHeroDownOutOfTheTerrainAboveItsFeet)
{
    constexpr float kCeiling = 100.0f;
    const struct {
        bool fromReach;  // the depth counts from the reach
        float depth;     // of the box's bottom under the ceiling
        bool moves;
    } cases[] = {
        {false, -1.0f, false}, {false, 1.0f, true}, {false, 10.0f, true},
        {true, -1.0f, true},   {true, 0.0f, false}, {true, 1.0f, false},
    };
    for (const auto& c : cases) {
        HeroLevel level;
        // A solid ceiling drawn right to left, so that it faces down.
        MapWriter::Map map = MapWriter::MakeHeroTestLevel();
        map.segments.push_back({300.0f, kCeiling, -300.0f, kCeiling, 4, SEGMENT_SOLID, 0});
        level.Load(map);
        cHero& hero = *level.hero;
        const float reach = -InstanceTestAccess::BoxY(hero);
        ASSERT_GT(reach, 12.0f);
        ASSERT_LE(reach, InstanceTestAccess::BoxHeight(hero));
        const float depth = c.fromReach ? reach + c.depth : c.depth;
        InstanceFields(hero).x = 0.0f;
        InstanceFields(hero).y = kCeiling + depth - InstanceTestAccess::BoxY(hero) - InstanceTestAccess::BoxHeight(hero);
        hero.velocity = {0, 0};
        HeroTestAccess::Land(hero).settlePending = 1;
        const float y = hero.GetY();
        hero.Move();
        EXPECT_EQ(HeroTestAccess::Land(hero).settlePending, 0);
        EXPECT_NEAR(hero.GetY() - y, c.moves ? reach - depth : 0.0f, 1e-3f) << c.fromReach << " " << c.depth;
    }
}

TEST(HeroWater, JumpingNearTheSurfaceLeavesTheWater)
{
    Swimming level(kSurfaceWater);
    cHero& hero = *level.hero;
    InstanceFields(hero).y = 10.0f;
    hero.velocity = {0, 0};
    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, 0);
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), 0.0f);
    EXPECT_LT(hero.velocity.y, 0.0f);
}

// Emitters of the world's particle system running from the effects'
// water line.
int SplashEmitters(cWorld& world)
{
    auto* system = dynamic_cast<cParticleSystem*>(world.GetParticles());
    int n = 0;
    for (int32_t i = 0; system != nullptr && i < ParticleTestAccess::EmitterCount(*system); ++i)
        n += ParticleTestAccess::Emitters(*system)[i].IsActive() && AreaOf(ParticleTestAccess::Emitters(*system)[i].PositionArea()).y == 32.0f;
    return n;
}

TEST(HeroWater, WadingInStartsSwimmingWithOneSplash)
{
    CreateBuiltinParticlePresets(nullptr);
    ASSERT_NE(BuiltinPreset(2), BuiltinPreset(3));
    HeroLevel level;
    cHero& hero = *level.hero;
    level.harness.context.SetAirState(level.harness.context.GetAir(), 40000.0f);
    level.SkipSpawn();
    level.Tick(5);
    ASSERT_EQ(HeroTestAccess::Swim(hero).swimming, 0);
    // The water rises over the standing hero.
    WorldTestAccess::Settings(level.harness.World())[SETTING_FLAGS] = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, 1);
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), 40000.0f);
    EXPECT_EQ(SplashEmitters(level.harness.World()), 2);
    // Its drops live 200 to 799 ms: preset 2 at 40 a second and preset 3
    // at 50.
    auto* system = dynamic_cast<cParticleSystem*>(level.harness.World().GetParticles());
    int presetTwoAtForty = 0, presetThreeAtFifty = 0;
    for (int32_t i = 0; i < ParticleTestAccess::EmitterCount(*system); ++i) {
        const cParticleEmitter& emitter = ParticleTestAccess::Emitters(*system)[i];
        if (emitter.IsActive() && AreaOf(emitter.PositionArea()).y == 32.0f) {
            EXPECT_EQ(emitter.LifetimeBase(), 200);
            EXPECT_EQ(emitter.LifetimeRange(), 600);
            // The drops spray around (0, -3).
            EXPECT_EQ(AreaOf(emitter.VelocityArea()).kind, kAreaRing);
            EXPECT_FLOAT_EQ(AreaOf(emitter.VelocityArea()).x, 0.0f);
            EXPECT_FLOAT_EQ(AreaOf(emitter.VelocityArea()).y, -3.0f);
            EXPECT_FLOAT_EQ(AreaOf(emitter.VelocityArea()).outerRadius, 1.5f);
            presetTwoAtForty += emitter.Preset(0) == BuiltinPreset(2) && emitter.Rate() == 40.0f;
            presetThreeAtFifty += emitter.Preset(0) == BuiltinPreset(3) && emitter.Rate() == 50.0f;
        }
    }
    EXPECT_EQ(presetTwoAtForty, 1);
    EXPECT_EQ(presetThreeAtFifty, 1);
    level.Tick(30);  // 300 ms: the splash is over and none follows
    EXPECT_EQ(SplashEmitters(level.harness.World()), 0);
    DestroyBuiltinParticlePresets();
}

// Open water away from the terrain: each key accelerates by 0.1 on its
// axis, the hero sinks by 0.001 a tick, and water damps by 0.97 after both;
// held long enough the speed rests at its cap (2 sideways, 1.5 up and
// down) times the damping.
TEST(HeroWater, SwimmingAcceleratesToItsCapsAndSinksSlowly)
{
    const struct {
        int key;  // -1: none
        bool vertical;
        float firstTick, settled;
    } cases[] = {
        {CONTROL_RIGHT, false, 0.1f * 0.97f, 2.0f * 0.97f},
        {CONTROL_LEFT, false, -0.1f * 0.97f, -2.0f * 0.97f},
        {CONTROL_DOWN, true, 0.101f * 0.97f, 1.501f * 0.97f},
        {CONTROL_UP, true, -0.099f * 0.97f, -1.499f * 0.97f},
        {-1, true, 0.001f * 0.97f, 0.0f},
    };
    for (const auto& c : cases) {
        Swimming level;
        cHero& hero = *level.hero;
        InstanceFields(hero).x = 0.0f;
        InstanceFields(hero).y = 0.0f;
        hero.velocity = {0, 0};
        if (c.key >= 0)
            level.Press(c.key);
        level.Tick();
        EXPECT_FLOAT_EQ(c.vertical ? hero.velocity.y : hero.velocity.x, c.firstTick) << c.key;
        if (c.key < 0)
            continue;
        level.Tick(40);
        EXPECT_NEAR(c.vertical ? hero.velocity.y : hero.velocity.x, c.settled, 1e-4f) << c.key;
    }
}

// The first 50 ticks of an attack dash the way the keys point: 0.3 more
// a tick on that axis, the dash angle along it, the animation at 0.3.
TEST(HeroWater, TheDashPushesAlongTheKeys)
{
    const struct {
        int key;
        bool vertical;
        float firstTick;
        float angle;
    } cases[] = {
        {CONTROL_RIGHT, false, 0.1f * 0.97f + 0.3f, 0.0f},
        {CONTROL_LEFT, false, -0.1f * 0.97f - 0.3f, 180.0f},
        {CONTROL_DOWN, true, 0.101f * 0.97f + 0.3f, 270.0f},
        {CONTROL_UP, true, -0.099f * 0.97f - 0.3f, 90.0f},
    };
    for (const auto& c : cases) {
        Swimming level;
        cHero& hero = *level.hero;
        InstanceFields(hero).x = 0.0f;
        InstanceFields(hero).y = 0.0f;
        hero.velocity = {0, 0};
        level.Press(c.key);
        level.Press(CONTROL_SLINK_KEY);
        level.Tick();
        EXPECT_FLOAT_EQ(c.vertical ? hero.velocity.y : hero.velocity.x, c.firstTick) << c.key;
        EXPECT_EQ(HeroTestAccess::Swim(hero).dashAngle, c.angle) << c.key;
        EXPECT_FLOAT_EQ(hero.GetPlayer().GetSpeed(), 0.3f) << c.key;
        level.Tick(48);  // 51 ticks left: still dashing
        EXPECT_EQ(HeroTestAccess::Swim(hero).dashAngle, c.angle) << c.key;
        level.Tick();  // 50 left: the dash is over
        EXPECT_EQ(HeroTestAccess::Swim(hero).dashAngle, 0.0f) << c.key;
        EXPECT_FLOAT_EQ(hero.GetPlayer().GetSpeed(), 1.0f) << c.key;
    }
}

// Under a surface line the water's top band holds the hero in: above
// y = 90 it falls back by 0.6 a tick, down to y = 120 upward motion of 0.1
// or more is cut to 0.4 of itself, deeper it swims freely.
TEST(HeroWater, TheSurfaceBandPullsTheHeroBackIn)
{
    const struct {
        float y, vy, after;
    } cases[] = {
        {89.0f, -0.5f, (-0.5f + 0.6f + 0.001f) * 0.97f},  {90.0f, -0.5f, (-0.5f * 0.4f + 0.001f) * 0.97f},
        {120.0f, -0.5f, (-0.5f * 0.4f + 0.001f) * 0.97f}, {121.0f, -0.5f, (-0.5f + 0.001f) * 0.97f},
        {100.0f, -0.1f, (-0.1f * 0.4f + 0.001f) * 0.97f}, {100.0f, -0.09f, (-0.09f + 0.001f) * 0.97f},
    };
    for (const auto& c : cases) {
        Swimming level(kSurfaceWater);
        cHero& hero = *level.hero;
        InstanceFields(hero).x = 0.0f;
        InstanceFields(hero).y = c.y;
        hero.velocity = {0.0f, c.vy};
        level.Tick();
        EXPECT_FLOAT_EQ(hero.velocity.y, c.after) << c.y << " " << c.vy;
    }
}

// Near the surface means the swim box's top, raised by half its height,
// lies above the line: jump leaves the water there and not below; idling
// there refills the air, swimming there breathes.
TEST(HeroWater, NearTheSurfaceJumpLeavesAndIdlingRefillsTheAir)
{
    for (const int below : {-1, 1}) {
        for (const bool jumps : {true, false}) {
            Swimming level(kSurfaceWater);
            cHero& hero = *level.hero;
            ASSERT_EQ(hero.GetAction(), HERO_SWIM_IDLE);
            const cAnimDesc& swim = hero.GetAnimation(HERO_SWIM);
            InstanceFields(hero).x = 0.0f;
            InstanceFields(hero).y = 1.5f * float(swim.bbys) - float(swim.bby) + float(below);
            hero.velocity = {0, 0};
            level.harness.context.SetAir(1000.0f);
            if (jumps)
                level.Press(CONTROL_JUMP_KEY);
            level.Tick();
            const bool near = below < 0;
            if (jumps) {
                EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, near ? 0 : 1) << below;
            } else {
                EXPECT_FLOAT_EQ(level.harness.context.GetAir(), near ? 40000.0f : 990.0f) << below;
            }
        }
    }
}

}  // namespace
