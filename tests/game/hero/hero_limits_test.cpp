// The hero's caps, thresholds and timers at their bounds: each gait's speed
// cap, the mouse distances that make it run, the blink's wrap, the lava
// line, the spin's direction, where the standing camera looks and the
// landing puff of each stage.
#include <gtest/gtest.h>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "tests/game/hero/hero_fixture.hpp"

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
            hero.y -= 60.0f;
            hero.land.airtimeTicks = 20;
            break;
        }
        hero.velocity.x = c.belowCap / 0.9f;
        level.Tick();
        EXPECT_FLOAT_EQ(hero.velocity.x, c.cap) << int(c.gait);
        EXPECT_EQ(hero.land.airborne, c.gait == Gait::Air ? 1 : 0) << int(c.gait);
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
        hero.keyboardMode = 0;
        hero.steerX = hero.mouseOffsetX = c.offsetX;
        hero.mouseOffsetY = c.offsetY;
        hero.land.running = c.wasRunning;
        level.Tick();
        EXPECT_EQ(hero.land.running, c.running) << c.wasRunning << " " << c.offsetX << " " << c.offsetY;
        EXPECT_EQ(hero.horizontal, c.offsetX > 0 ? 1 : -1) << c.offsetX;
    }
}

TEST(HeroLimits, TheBlinkPhaseCountsFromFiveDownToMinusFiveAndWraps)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    hero.life.blinkPhase = 5;
    for (const int expected : {4, 3, 2, 1, 0, -1, -2, -3, -4, -5, 5, 4}) {
        level.Tick();
        EXPECT_EQ(hero.life.blinkPhase, expected);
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
        level.harness.World().settings[SETTING_FLAGS] = LEVEL_LAVA;
        level.SkipSpawn();
        ASSERT_NEAR(level.Bottom(), floorY, 0.01f);
        const bool burns = floorY > -1.0f;
        level.Tick();
        EXPECT_FLOAT_EQ(level.harness.context.health, burns ? 3.75f : 4.0f) << floorY;
        level.Tick(99);
        EXPECT_FLOAT_EQ(level.harness.context.health, burns ? 3.75f : 4.0f) << floorY;
        level.Tick();
        EXPECT_FLOAT_EQ(level.harness.context.health, burns ? 3.5f : 4.0f) << floorY;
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
        ASSERT_EQ(hero.action, HERO_JUMP_DOUBLE) << key;
        const float sign = key == CONTROL_LEFT ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(hero.rotation, 8.0f * sign) << key;
        level.Tick(2);
        EXPECT_FLOAT_EQ(hero.rotation, 24.0f * sign) << key;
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
        hero.keyboardMode = c.mouse ? 0 : 1;
        hero.view.screenMouseY = c.mouseY;
        if (c.downKey)
            level.Press(CONTROL_DOWN);
        level.Tick();
        EXPECT_EQ(hero.land.airborne, 0);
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
        level.harness.context.stage = c.stage;
        auto* system = dynamic_cast<cParticleSystem*>(level.harness.World().particles.get());
        ASSERT_NE(system, nullptr);
        const auto puffs = [&] {
            int found = 0;
            for (int i = 0; i < system->emitterCount; ++i) {
                const cParticleEmitter& e = system->emitters[i];
                found += e.duration == 0 && e.presetCount == 1 && e.presets[0] == BuiltinPreset(c.preset) &&
                         e.rate == 10.0f && e.lifetimeBase == 250 && e.lifetimeRange == 500;
            }
            return found;
        };
        EXPECT_EQ(puffs(), 0) << int(c.stage);
        hero.y -= 40.0f;
        hero.land.airtimeTicks = 20;
        level.Tick(40);
        ASSERT_EQ(hero.land.airborne, 0) << int(c.stage);
        EXPECT_EQ(puffs(), 1) << int(c.stage);
    }
    DestroyBuiltinParticlePresets();
}

}  // namespace
