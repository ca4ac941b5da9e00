/*
 * Checks an object that runs particle emitters according to its kind: kind 0 starts two endless
 * emitters at the centre of its box, and the other kinds tested start none. The kind is set first,
 * then the object is placed, and Init starts the emitters from the box and the built-in presets.
 * Update then feeds particles into the world's system, where the tests count them.
 */
#include "game/effects/effect_source.hpp"

#include <gtest/gtest.h>

#include <map>

#include "decor_test_support.hpp"
#include "game/effects/builtin_presets.hpp"
#include "tests/support/decor_test_access.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/world_draw.hpp"

using DecorTest::Level;
using DecorTest::SetProperty;

TEST(EffectSource, AFireBurnsFlamesAndSmokeFromTheCentreOfItsBox)
{
    Level level;
    // Swapped in before Init so that particles can be told apart later by the address of their
    // preset.
    DecorTest::BuiltinPresetPair presets(65, 66);
    cEffectSource fire;
    EXPECT_TRUE(SetProperty(fire, PROP_EFFECT_SOURCE_KIND, uint8_t(0)));
    level.Place(fire, 100, 200, 40, 20);
    fire.AfterLoad();
    fire.Init();
    // Fatal on failure, since the loop below indexes two emitters.
    ASSERT_EQ(DecorTestAccess::RunningCount(fire), 2);
    const float rises[2] = {-1.5f, -2.0f};
    const float radii[2] = {32, 64};
    for (int i = 0; i < 2; ++i) {
        const cParticleEmitter& e = DecorTestAccess::Emitter(fire, i);
        EXPECT_EQ(e.System(), &level.particles);
        EXPECT_EQ(e.Duration(), -1);
        EXPECT_EQ(AreaOf(e.PositionArea()).kind, kAreaRing);
        // The centre is 100 + 40 / 2 = 120 and 200 + 20 / 2 = 210.
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).x, 120);
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).y, 210);
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).e1y, 0.3f);
        EXPECT_FLOAT_EQ(AreaOf(e.PositionArea()).outerRadius, radii[i]);
        EXPECT_EQ(AreaOf(e.VelocityArea()).kind, kAreaSegment);
        EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).dx, 0);
        EXPECT_FLOAT_EQ(AreaOf(e.VelocityArea()).dy, rises[i]);
    }
    for (int tick = 0; tick < 100; ++tick)
        fire.Update();
    std::map<const cParticlePreset*, int> byPreset;
    for (cParticle* p = level.particles.Head(); p != nullptr; p = p->next)
        ++byPreset[p->preset];
    // Over 100 ticks this is one particle every 2 ticks from the first preset and one every 5 from
    // the second.
    EXPECT_EQ(byPreset[&presets.first], 50);
    EXPECT_EQ(byPreset[&presets.second], 20);

    // The emitters are the source's own: a reset of the world's system
    // leaves them burning.
    level.particles.Reset();
    for (int tick = 0; tick < 10; ++tick)
        fire.Update();
    // The reset dropped the earlier 70 particles, and ten more ticks add 5 + 2.
    EXPECT_EQ(level.particles.LiveCount(), 7);
}

TEST(EffectSource, AnyOtherKindStartsNothingAndDrawsNothing)
{
    for (int kind : {-1, 1, 2, 255}) {
        Level level;
        DecorTest::BuiltinPresetPair presets(65, 66);
        cEffectSource source;
        // -1 stands for a property that is never set, which leaves the default kind 1. 255 must
        // read back as 255, not as a negative number.
        if (kind >= 0)
            SetProperty(source, PROP_EFFECT_SOURCE_KIND, uint8_t(kind));
        EXPECT_EQ(DecorTestAccess::EffectKind(source), kind >= 0 ? kind : 1);
        level.Place(source, 0, 0, 40, 20);
        source.Init();
        EXPECT_EQ(DecorTestAccess::RunningCount(source), 0);
        for (int tick = 0; tick < 50; ++tick)
            source.Update();
        EXPECT_EQ(level.particles.LiveCount(), 0);
        WorldTest::RecordingPass pass;
        source.Draw();
        // The source and the particle system are both drawn, as a quad could come from either.
        level.particles.Draw(pass.graphics);
        EXPECT_TRUE(pass.dest.quads.empty());
    }
}
