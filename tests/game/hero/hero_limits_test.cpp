// The hero's caps, thresholds and timers at their bounds: each gait's speed
// cap, the mouse distances that make it run, the blink's wrap, the lava
// line, the spin's direction, where the standing camera looks, the landing
// puff of each stage, the emitters' table, the reset, the spawn in water,
// the airborne count, the double jump's keys and the speed cap.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/kinematic_test_access.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/world_test_access.hpp"

using HeroTest::HeroLevel;

namespace {

// Each gait's acceleration stops at its own cap: the hero runs first, then
// changes its gait and starts the tick just below the cap (after the
// damping of 0.9), so that one step of acceleration would pass it.
TEST(HeroLimits, EachGaitStopsItsAccelerationAtItsCap)
{
    enum class Gait { Run, Walk, Slink, Air };
    const struct {
        Gait gait;
        float belowCap, cap;
    } cases[] = {{Gait::Run, 2.5f, 3.0f}, {Gait::Walk, 1.45f, 1.5f}, {Gait::Slink, 0.7f, 0.75f}, {Gait::Air, 2.5f, 3.0f}};
    for (const auto& c : cases) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        level.Press(CONTROL_RIGHT);
        level.Tick(30);
        ASSERT_FLOAT_EQ(hero.velocity.x, 3.0f);
        switch (c.gait) {
        case Gait::Run: break;
        case Gait::Walk: level.Press(CONTROL_WALK_KEY); break;
        case Gait::Slink: level.Press(CONTROL_SLINK_KEY); break;
        case Gait::Air:
            // Lifted off the floor long enough to count as airborne.
            InstanceFields(hero).y -= 60.0f;
            HeroTestAccess::Land(hero).airtimeTicks = 20;
            break;
        }
        hero.velocity.x = c.belowCap / 0.9f;
        level.Tick();
        EXPECT_FLOAT_EQ(hero.velocity.x, c.cap) << int(c.gait);
        EXPECT_EQ(HeroTestAccess::Land(hero).airborne, c.gait == Gait::Air ? 1 : 0) << int(c.gait);
    }
}

// Steered by the mouse, a walking hero starts running beyond 140 pixels
// sideways, a running one keeps running beyond 100, and either runs with
// the mouse 120 or more above or below it.
TEST(HeroLimits, TheMouseMakesTheHeroRunBeyondItsDistances)
{
    const struct {
        uint8_t wasRunning;
        int16_t offsetX, offsetY;
        uint8_t running;
    } cases[] = {
        {0, 139, 0, 0},  {0, 140, 0, 0},   {0, 141, 0, 1},   {1, 99, 0, 0},    {1, 100, 0, 0},
        {1, 101, 0, 1},  {0, -141, 0, 1},  {0, 50, 119, 0},  {0, 50, 120, 1},  {0, 50, -120, 1},
        {0, 50, -119, 0}, {1, 50, 121, 1},
    };
    for (const auto& c : cases) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        HeroTestAccess::Controls(hero).keyboardMode = 0;
        HeroTestAccess::Controls(hero).steerX = HeroTestAccess::Controls(hero).mouseOffsetX = c.offsetX;
        HeroTestAccess::Controls(hero).mouseOffsetY = c.offsetY;
        HeroTestAccess::Land(hero).running = c.wasRunning;
        level.Tick();
        EXPECT_EQ(HeroTestAccess::Land(hero).running, c.running)
            << c.wasRunning << " " << c.offsetX << " " << c.offsetY;
        EXPECT_EQ(HeroTestAccess::Controls(hero).horizontal, c.offsetX > 0 ? 1 : -1) << c.offsetX;
    }
}

TEST(HeroLimits, TheBlinkPhaseCountsFromFiveDownToMinusFiveAndWraps)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    HeroTestAccess::Life(hero).blinkPhase = 5;
    for (const int expected : {4, 3, 2, 1, 0, -1, -2, -3, -4, -5, 5, 4}) {
        level.Tick();
        EXPECT_EQ(HeroTestAccess::Life(hero).blinkPhase, expected);
    }
}

// Lava lies below y = -1: a hero standing with its feet above that line
// is safe, one below it loses a quarter point at once and then only every
// 100 ticks.
TEST(HeroLimits, LavaBelowMinusOneBurnsAQuarterPointEveryHundredTicks)
{
    for (const float floorY : {-1.5f, -0.5f, 0.5f}) {
        MapWriter::HeroLevelLayout layout;
        layout.floorY = floorY;
        layout.heroY = floorY - 4.0f;
        layout.wallTopY = floorY - 400.0f;
        HeroLevel level(layout);
        WorldTestAccess::Settings(level.harness.World())[SETTING_FLAGS] = LEVEL_LAVA;
        level.SkipSpawn();
        ASSERT_NEAR(level.Bottom(), floorY, 0.01f);
        const bool burns = floorY > -1.0f;
        level.Tick();
        EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), burns ? 3.75f : 4.0f) << floorY;
        level.Tick(99);
        EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), burns ? 3.75f : 4.0f) << floorY;
        level.Tick();
        EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), burns ? 3.5f : 4.0f) << floorY;
    }
}

// The double jump spins the hero 8 degrees a tick: forwards, so the sign
// follows the way it faces.
TEST(HeroLimits, TheDoubleJumpSpinsForwardsTheWayTheHeroFaces)
{
    for (const int key : {CONTROL_RIGHT, CONTROL_LEFT}) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        level.Press(key);
        level.Tick();
        level.Release(key);
        level.Tick(5);
        level.Press(CONTROL_JUMP_KEY);
        level.Tick();
        level.Release(CONTROL_JUMP_KEY);
        level.Tick(12);
        level.Press(CONTROL_JUMP_KEY);
        level.Tick();
        ASSERT_EQ(hero.GetAction(), HERO_JUMP_DOUBLE) << key;
        const float sign = key == CONTROL_LEFT ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(hero.GetRotation(), 8.0f * sign) << key;
        level.Tick(2);
        EXPECT_FLOAT_EQ(hero.GetRotation(), 24.0f * sign) << key;
    }
}

// A standing hero looks down while down is held; steered by the mouse it
// looks the way the pointer lies more than 150 pixels from the screen's
// middle line (300).
TEST(HeroLimits, TheStandingHeroLooksDownWithTheKeyOrTowardsAFarPointer)
{
    const struct {
        bool mouse;
        int16_t mouseY;
        bool downKey;
        int32_t lookY;
    } cases[] = {
        {false, 300, true, 1}, {false, 0, false, 0},  {true, 450, false, 0}, {true, 451, false, 1},
        {true, 150, false, 0}, {true, 149, false, -1}, {true, 300, false, 0},
    };
    for (const auto& c : cases) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        HeroTestAccess::Controls(hero).keyboardMode = c.mouse ? 0 : 1;
        hero.SetPointerScreenY(c.mouseY);
        if (c.downKey)
            level.Press(CONTROL_DOWN);
        level.Tick();
        EXPECT_EQ(HeroTestAccess::Land(hero).airborne, 0);
        EXPECT_EQ(hero.GetCameraLook().y, float(c.lookY)) << c.mouse << " " << c.mouseY << " " << c.downKey;
        EXPECT_EQ(hero.GetCameraLook().x, 1.0f);  // facing right
    }
}

// A landing out of the water puffs one burst of ten dust particles whose
// preset follows the level's stage.
TEST(HeroLimits, TheLandingPuffTakesTheDustOfTheStage)
{
    const struct {
        uint8_t stage;
        int preset;
    } cases[] = {{0, 41}, {1, 44}, {2, 44}, {3, 47}, {4, 41}, {7, 41}};
    // The presets exist only once created; without them every slot is null.
    CreateBuiltinParticlePresets(nullptr);
    for (const auto& c : cases) {
        ASSERT_NE(BuiltinPreset(c.preset), nullptr);
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        level.harness.context.SetStage(c.stage);
        const auto puffs = [&] { return level.LandingPuffs(c.preset); };
        EXPECT_EQ(puffs(), 0) << int(c.stage);
        InstanceFields(hero).y -= 40.0f;
        HeroTestAccess::Land(hero).airtimeTicks = 20;
        level.Tick(40);
        ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 0) << int(c.stage);
        EXPECT_EQ(puffs(), 1) << int(c.stage);
    }
    DestroyBuiltinParticlePresets();
}

// The hero's nine emitters: rate, preset and lifetime of each, the bubble
// and trail presets by whether the level's water has a surface, the dust
// presets by the stage.
TEST(HeroLimits, TheNineEmittersTakeTheirRatesPresetsAndLifetimes)
{
    CreateBuiltinParticlePresets(nullptr);
    const struct {
        uint8_t flags, stage;
        int presets[kHeroEmitterCount];
    } levels[] = {
        {0, 0, {42, 40, 25, 26, 25, 26, 25, 26, 38}},
        {LEVEL_HAS_WATER, 1, {45, 43, 25, 26, 25, 26, 25, 26, 38}},
        {LEVEL_WATER_SURFACE, 2, {45, 43, 25, 26, 25, 26, 25, 26, 38}},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 3, {48, 46, 0, 1, 0, 1, 0, 1, 39}},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 4, {42, 40, 0, 1, 0, 1, 0, 1, 39}},
    };
    const float rates[kHeroEmitterCount] = {20, 35, 10, 30, 3, 5, 50, 50, 100};
    for (const auto& l : levels) {
        HeroLevel level;
        cHero& hero = *level.hero;
        WorldTestAccess::Settings(level.harness.World())[SETTING_FLAGS] = l.flags;
        level.harness.context.SetStage(l.stage);
        hero.Init();
        for (int i = 0; i < kHeroEmitterCount; ++i) {
            const cParticleEmitter& e = hero.GetEmitter(HeroEmitter(i));
            ASSERT_NE(BuiltinPreset(l.presets[i]), nullptr);
            EXPECT_EQ(e.Preset(0), BuiltinPreset(l.presets[i])) << int(l.flags) << " " << int(l.stage) << " " << i;
            EXPECT_EQ(e.Rate(), rates[i]) << i;
            // 1000 +- 500 ms for the run dust, 500 +- 500 for the others.
            EXPECT_EQ(e.LifetimeBase(), i == EMITTER_RUN_DUST ? 500 : 0) << i;
            EXPECT_EQ(e.LifetimeRange(), 1000) << i;
            EXPECT_EQ(e.Duration(), -1) << i;
            EXPECT_EQ(AreaOf(e.VelocityArea()).kind, kAreaRing) << i;
            EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).y, i == EMITTER_RUN_DUST ? -1.0f : -0.5f) << i;
            EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).outerRadius, i == EMITTER_RUN_DUST ? 0.5f : 0.25f) << i;
        }
    }
    DestroyBuiltinParticlePresets();
}

// A reset restores both collision masks and sparkles the hero in over the
// 32 pixels above its feet.
TEST(HeroLimits, AResetRestoresTheMasksAndSparklesOverTheFeet)
{
    CreateBuiltinParticlePresets(nullptr);
    HeroLevel level;
    cHero& hero = *level.hero;
    level.Tick(80);  // the sparkle of the level's own reset has ended
    KinematicTestAccess::Mask(hero) = KinematicTestAccess::ResponseMask(hero) = 0;
    hero.Reset();
    EXPECT_EQ(hero.GetMask(), 0xFFFF);
    EXPECT_EQ(hero.GetResponseMask(), 0x0B72);
    auto* system = dynamic_cast<cParticleSystem*>(level.harness.World().GetParticles());
    ASSERT_NE(system, nullptr);
    int sparkles = 0;
    for (int i = 0; i < ParticleTestAccess::EmitterCount(*system); ++i) {
        const cParticleEmitter& e = ParticleTestAccess::Emitters(*system)[i];
        if (!e.IsActive() || (e.Preset(0) != BuiltinPreset(55) && e.Preset(0) != BuiltinPreset(56)))
            continue;
        ++sparkles;
        EXPECT_EQ(e.Duration(), 700);
        EXPECT_EQ(e.Rate(), 100.0f);
        EXPECT_EQ(AreaOf(e.PositionArea()).kind, kAreaRect);
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).y, level.Bottom() - 32.0f);
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).dy, level.Bottom());
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).x, hero.GetX() + InstanceTestAccess::BoxX(hero));
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).dx, hero.GetX() + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero));
    }
    EXPECT_EQ(sparkles, 2);
    DestroyBuiltinParticlePresets();
}

// Where the hero spawns decides whether it swims (below the surface line
// y = 0, or anywhere without one) and whether gravity pulls it during the
// spawn phase (unless its box top is under water).
TEST(HeroLimits, TheSpawnPointDecidesSwimmingAndFloating)
{
    const struct {
        uint8_t flags;
        float heroY;  // the feet; the box is 44 high
        uint8_t swimming;
        bool falls;
    } cases[] = {
        {0, 196, 0, true},
        {LEVEL_HAS_WATER, -100, 1, false},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, -1, 0, true},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 0, 0, true},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 1, 1, true},    // top at -43: above the line
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 43, 1, true},   // top at -1
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 45, 1, false},  // top at 1
    };
    for (const auto& c : cases) {
        HeroLevel level;
        cHero& hero = *level.hero;
        WorldTestAccess::Settings(level.harness.World())[SETTING_FLAGS] = c.flags;
        hero.SetSpawn({0.0f, c.heroY});
        hero.Reset();
        ASSERT_FLOAT_EQ(InstanceTestAccess::BoxY(hero) + InstanceTestAccess::BoxHeight(hero), 0.0f);
        EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, c.swimming) << int(c.flags) << " " << c.heroY;
        hero.Update();
        EXPECT_FLOAT_EQ(hero.velocity.y, c.falls ? 0.6f : 0.0f) << int(c.flags) << " " << c.heroY;
    }
}

// A hero off the ground counts as airborne once its airtime count (one
// more at the end of every tick since the last floor contact) passes 6:
// the airtime is 7 at the start of its eighth tick in the air.
TEST(HeroLimits, TheHeroIsAirborneAfterSixTicksWithoutAFloor)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    InstanceFields(hero).y -= 300.0f;
    hero.velocity = {0, 0};
    int firstAirborne = 0;
    for (int tick = 1; tick <= 12 && firstAirborne == 0; ++tick) {
        level.Tick();
        if (HeroTestAccess::Land(hero).airborne)
            firstAirborne = tick;
    }
    EXPECT_EQ(firstAirborne, 8);
}

// A new press of jump, up or down doubles a running jump; an impulse
// gives the double jump back.
TEST(HeroLimits, JumpUpOrDownDoublesAJumpAndAnImpulseGivesItBack)
{
    for (const int key : {CONTROL_JUMP_KEY, CONTROL_UP, CONTROL_DOWN}) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        level.Press(CONTROL_JUMP_KEY);
        level.Tick();
        level.Release(CONTROL_JUMP_KEY);
        level.Tick(12);
        ASSERT_EQ(HeroTestAccess::Land(hero).doubleJumpUsed, 0);
        level.Press(key);
        level.Tick();
        EXPECT_EQ(HeroTestAccess::Land(hero).doubleJumpUsed, 1) << key;
        EXPECT_EQ(hero.GetAction(), HERO_JUMP_DOUBLE) << key;
        EXPECT_TRUE(hero.ApplyImpulse(vec2{0, -1}, vec2{0, -1}, 500));
        EXPECT_EQ(HeroTestAccess::Land(hero).doubleJumpUsed, 0) << key;
        EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksLeft, 49u) << key;  // 500 ms: 50 ticks less the impulse's own
    }
}

// However fast it is thrown, the hero moves at most 50 a tick.
TEST(HeroLimits, TheSpeedIsCappedAtFifty)
{
    for (const float thrown : {40.0f, 70.0f}) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        InstanceFields(hero).y -= 300.0f;
        HeroTestAccess::Land(hero).airtimeTicks = 20;
        hero.velocity = {0.0f, -thrown};
        level.Tick();
        // Damped by 0.9, gravity 0.6, then capped.
        EXPECT_FLOAT_EQ(hero.velocity.y, std::max(-thrown * 0.9f + 0.6f, -50.0f)) << thrown;
    }
}

}  // namespace
