// The hero swimming: air spent and run out, and when the water attack may
// start again.
#include <gtest/gtest.h>

#include "game/effects/particle_system.hpp"
#include "tests/game/hero/hero_fixture.hpp"

using HeroTest::HeroLevel;

namespace {

// The whole level is water; the hero has swum out of its spawn phase.
struct Swimming : HeroLevel {
    Swimming()
    {
        harness.context.maxAir = 40000.0f;
        harness.World().settings[SETTING_FLAGS] = LEVEL_HAS_WATER;
        hero->Reset();
        SkipSpawn();
        harness.context.SetAir(40000.0f);
    }
};

TEST(HeroWater, AirLastsFourThousandTicksThenCostsOneHealthAndRefills)
{
    Swimming level;
    cHero& hero = *level.hero;
    ASSERT_EQ(hero.swimming, 1);
    level.Tick(3999);
    EXPECT_FLOAT_EQ(level.harness.context.air, 10.0f);
    EXPECT_FLOAT_EQ(level.harness.context.health, 4.0f);
    level.Tick();
    EXPECT_FLOAT_EQ(level.harness.context.health, 3.0f);
    EXPECT_FLOAT_EQ(level.harness.context.air, 40000.0f * 0.33f);
    EXPECT_GT(hero.invulnerableTicks, 0);

    // Running out again while invulnerable: no health lost, air still given.
    level.harness.context.SetAir(5.0f);
    level.Tick();
    EXPECT_FLOAT_EQ(level.harness.context.health, 3.0f);
    EXPECT_NEAR(level.harness.context.air, 40000.0f * 0.33f, 10.0f);
}

TEST(HeroWater, TheAttackRestartsOnlyWithFiftyTicksOrLessLeftAndCostsThirtyAirPerTick)
{
    Swimming level;
    cHero& hero = *level.hero;
    level.Press(CONTROL_SLINK_KEY);
    level.Tick();
    EXPECT_EQ(hero.waterAttackTimer, 99u);
    const float air = level.harness.context.air;
    level.Tick(48);  // 51 ticks left
    EXPECT_FLOAT_EQ(level.harness.context.air, air - 48 * 30.0f);
    EXPECT_EQ(hero.waterAttackTimer, 51u);
    EXPECT_LT(hero.velocity.y, -1.0f);  // the dash pushes an idle hero up
    level.Release(CONTROL_SLINK_KEY);   // a release counts, but not yet
    level.Tick();
    EXPECT_EQ(hero.waterAttackTimer, 50u);
    level.Press(CONTROL_SLINK_KEY);
    level.Tick();
    EXPECT_EQ(hero.waterAttackTimer, 99u);
    EXPECT_EQ(hero.dashAngle, 90.0f);
}

TEST(HeroWater, JumpingNearTheSurfaceLeavesTheWater)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.harness.context.maxAir = 40000.0f;
    level.harness.World().settings[SETTING_FLAGS] = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;
    hero.Reset();
    level.SkipSpawn();
    ASSERT_EQ(hero.swimming, 1);
    hero.y = 10.0f;
    hero.velocity = {0, 0};
    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    EXPECT_EQ(hero.swimming, 0);
    EXPECT_FLOAT_EQ(level.harness.context.air, 0.0f);
    EXPECT_LT(hero.velocity.y, 0.0f);
}

// Emitters of the world's particle system running from the effects'
// water line.
int SplashEmitters(cWorld& world)
{
    auto* system = dynamic_cast<cParticleSystem*>(world.particles.get());
    int n = 0;
    for (int32_t i = 0; system != nullptr && i < system->emitterCount; ++i)
        n += system->emitters[i].IsActive() && system->emitters[i].positionArea.y == 32.0f;
    return n;
}

TEST(HeroWater, WadingInStartsSwimmingWithOneSplash)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.harness.context.maxAir = 40000.0f;
    level.SkipSpawn();
    level.Tick(5);
    ASSERT_EQ(hero.swimming, 0);
    // The water rises over the standing hero.
    level.harness.World().settings[SETTING_FLAGS] = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;
    level.Tick();
    EXPECT_EQ(hero.swimming, 1);
    EXPECT_FLOAT_EQ(level.harness.context.air, 40000.0f);
    EXPECT_EQ(SplashEmitters(level.harness.World()), 2);
    // Its drops live 200 to 799 ms.
    auto* system = dynamic_cast<cParticleSystem*>(level.harness.World().particles.get());
    for (int32_t i = 0; i < system->emitterCount; ++i) {
        const cParticleEmitter& emitter = system->emitters[i];
        if (emitter.IsActive() && emitter.positionArea.y == 32.0f) {
            EXPECT_EQ(emitter.lifetimeBase, 200);
            EXPECT_EQ(emitter.lifetimeRange, 600);
        }
    }
    level.Tick(30);  // 300 ms: the splash is over and none follows
    EXPECT_EQ(SplashEmitters(level.harness.World()), 0);
}

}  // namespace
