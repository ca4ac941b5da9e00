// What the particle engine hands to Orvo::Graphics: the four draw paths,
// the key interpolation, the colour and mode, and the sprites it skips.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_test_support.hpp"
#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/effects/particle_system.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/particle_test_access.hpp"

using EffectsTest::Draw;
using EffectsTest::RecordingImage;
using WorldTest::SizedImage;

namespace {

// One live particle of a preset, drawn into a recording destination.
struct DrawRig {
    cParticleSystem system;
    std::unique_ptr<Orvo::Image> image = SizedImage(16, 40, 4);  // cels of 16 x 10
    cParticlePreset preset;
    RecordingImage dest;
    // Declared after dest, because members are built in that order and g is given the address of
    // dest.
    Orvo::Graphics g{&dest};

    DrawRig()
    {
        SeedRand(11);
        system.Init(2, 10);
        preset.Init(image.get(), 0, 0, kParticleInUse, 1.0f, 0.5f, 1);
    }
    // Takes a slot straight from the pool without an emitter, so the fields an emission would set
    // are filled in here. The preset's flags are copied at this moment: a test has to change them
    // before it calls Add.
    cParticle& Add(float x, float y, int age, int lifetime)
    {
        cParticle& p = *system.TakeParticle();
        p.preset = &preset;
        p.flags = preset.flags;
        p.x = x;
        p.y = y;
        p.age = age;
        p.lifetime = lifetime;
        p.rotation = 0.25f;
        return p;
    }
    // Clears the recording first, so each call returns the draws of one pass and a test can draw
    // again after changing the preset or the particle. The system is not updated, so ages stay as
    // they were set.
    std::vector<Draw> DrawAll()
    {
        dest.draws.clear();
        system.Draw(g);
        return dest.draws;
    }
};

}  // namespace

TEST(ParticleDraw, PlainCelIsCentredOnTheParticlePlusTheDrawOffset)
{
    DrawRig rig;
    ParticleTestAccess::DrawOffsetX(rig.system) = -100;
    ParticleTestAccess::DrawOffsetY(rig.system) = -50;
    // Age 500 of 1000 over 4 cel rows gives 0.5 x 4 = row 2, which starts at y 20 in the image.
    // The particle lands at 130 - 100 = 30 and 80 - 50 = 30 on screen, and the cel's half size of
    // 8 x 5 comes off that.
    rig.Add(130, 80, 500, 1000);  // half-way: cel row 2
    const std::vector<Draw> draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, "BltF");
    EXPECT_EQ(draws[0].x, 30.0f - 8.0f);
    EXPECT_EQ(draws[0].y, 30.0f - 5.0f);
    EXPECT_EQ(draws[0].src, Orvo::Rect(0, 20, 16, 10));
    // Untinted and normal blending without the colour and additive bits.
    EXPECT_EQ(draws[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(draws[0].mode, 0);
    EXPECT_EQ(rig.g.GetDrawMode(), 0);
    EXPECT_FALSE(rig.g.GetTintImages());
}

TEST(ParticleDraw, RotatedCelTurnsAboutItsCentreByRotationPlusKey)
{
    DrawRig rig;
    rig.preset.flags = kParticleInUse | kParticleRotated | kParticleAdditive;
    // With the same value in all the keys the interpolation gives 0.5 at any age, which leaves
    // 0.25 + 0.5 = 0.75 as the angle.
    for (sParticleKey& k : rig.preset.keys)
        k.rotation = 0.5f;
    rig.Add(50, 60, 0, 1000);
    const std::vector<Draw> draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, "BltRotated");
    EXPECT_EQ(draws[0].x, 42.0f);
    EXPECT_EQ(draws[0].y, 55.0f);
    EXPECT_FLOAT_EQ(float(draws[0].angle), 0.75f);
    // The turning centre is relative to the cel's corner, not to the screen.
    EXPECT_EQ(draws[0].centerX, 8.0f);
    EXPECT_EQ(draws[0].centerY, 5.0f);
    EXPECT_EQ(draws[0].src, Orvo::Rect(0, 0, 16, 10));
    EXPECT_EQ(draws[0].mode, 1);
    // The additive mode holds for the particle's own draw and is set back afterwards, so later
    // drawing through the same Graphics is not affected.
    EXPECT_EQ(rig.g.GetDrawMode(), 0);
}

TEST(ParticleDraw, TransformPathScalesByTheSizeKey)
{
    DrawRig rig;
    rig.preset.flags = kParticleInUse | kParticleTransform;
    for (sParticleKey& k : rig.preset.keys)
        k.size = 2.0f;
    rig.Add(100, 100, 0, 1000);
    const std::vector<Draw> draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);
    // Scaled about the cel's centre: 32 x 20 centred on the particle.
    EXPECT_EQ(draws[0].op, "StretchBlt");
    // For this operation the recorded rectangle is the destination: 16 x 10 doubled is 32 x 20,
    // and its corner is 100 - 16 = 84 and 100 - 10 = 90.
    EXPECT_EQ(draws[0].src, Orvo::Rect(84, 90, 32, 20));
}

TEST(ParticleDraw, MatrixPathDrawsTheWholeImageAtThePositionWithoutTheOffset)
{
    DrawRig rig;
    rig.preset.flags = kParticleInUse | kParticleMatrix;
    rig.preset.pivotX = 0.5f;
    rig.preset.pivotY = -0.25f;
    for (sParticleKey& k : rig.preset.keys)
        k.size = 3.0f;
    // An offset this large would show at once if the matrix path added it: x would be -930 instead
    // of 70.
    ParticleTestAccess::DrawOffsetX(rig.system) = -1000;
    rig.Add(70, 20, 1000, 1000);  // age = lifetime: still drawn on this path
    const std::vector<Draw> draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, "BltMatrix");
    EXPECT_EQ(draws[0].x, 70.0f);
    EXPECT_EQ(draws[0].y, 20.0f);
    EXPECT_EQ(draws[0].src, Orvo::Rect(0, 0, 16, 40));
    Orvo::Matrix3 expected;
    // The pivot is a share of the whole image, not of one cel: 0.5 x 16 = 8 and -0.25 x 40 = -10.
    // The order of the three steps matters, as a translation and a rotation cannot be swapped
    // without changing the matrix.
    expected.Translate(8.0f, -10.0f);
    expected.Rotate(0.25f);
    expected.Scale(3.0f, 3.0f);
    EXPECT_TRUE(draws[0].matrix == expected);
}

TEST(ParticleDraw, CelPathsDrawNothingWhenTheAgeEqualsTheLifetime)
{
    DrawRig rig;
    // A full life would give 1.0 x 4 = row 4, one past the last row 3.
    rig.Add(10, 10, 1000, 1000);
    EXPECT_TRUE(rig.DrawAll().empty());
}

TEST(ParticleDraw, MiddleKeySplitsTheLifeCycleAndColourScalesByTheFactors)
{
    DrawRig rig;
    rig.preset.flags = kParticleInUse | kParticleColorize;
    // The first leg runs from 0 to 0.3 of the life and the second from 0.3 to 1, so 0.15 / 0.3 and
    // (0.65 - 0.3) / 0.7 are both half-way.
    rig.preset.middleKey = 0.3f;
    const float reds[3] = {0, 100, 200};
    const float alphas[3] = {255, 55, 15};
    for (int i = 0; i < 3; ++i) {
        rig.preset.keys[i].red = reds[i];
        rig.preset.keys[i].green = 200;
        rig.preset.keys[i].blue = 10;
        rig.preset.keys[i].alpha = alphas[i];
    }
    cParticle& p = rig.Add(0, 0, 150, 1000);
    // The factors scale red, green and blue, while alpha has none. At age 150 red is 50 x 0.2 =
    // 10, green 200 x 0.5 = 100, blue 10 x 2 = 20, and alpha stays at (255 + 55) / 2 = 155.
    p.factor[0] = 0.2f;
    p.factor[1] = 0.5f;
    p.factor[2] = 2.0f;
    std::vector<Draw> draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);
    // 15% of the life: half-way from key 1 to key 2.
    EXPECT_EQ(draws[0].color, Orvo::Color(10, 100, 20, 155).ToInt());
    p.age = 650;
    draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);
    // 65%: half-way from key 2 to key 3.
    EXPECT_EQ(draws[0].color, Orvo::Color(30, 100, 20, 35).ToInt());
    EXPECT_FALSE(rig.g.GetTintImages());

    // Two cycles: at 65% the keys are at 30% of the second cycle (key 2).
    rig.preset.cycles = 2;
    // 0.65 x 2 = 1.3, and its fraction 0.3 is exactly the middle key: red 100 x 0.2 = 20, alpha
    // 55.
    draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].color, Orvo::Color(20, 100, 20, 55).ToInt());
}

TEST(ParticleDraw, MiddleKeyAtTheEndsStaysFinite)
{
    // At 0 or 1 one of the two legs has no length to divide by, and -2 and 5 lie outside the life
    // altogether. The red must still stay within the range of the keys.
    for (float middle : {0.0f, 1.0f, -2.0f, 5.0f}) {
        DrawRig rig;
        rig.preset.flags = kParticleInUse | kParticleColorize;
        rig.preset.middleKey = middle;
        rig.preset.keys[0].red = 0;
        rig.preset.keys[1].red = 100;
        rig.preset.keys[2].red = 200;
        for (int age : {0, 10, 500, 990}) {
            // Empties the pool, so that each age is drawn with a single live particle.
            rig.system.Reset();
            rig.Add(0, 0, age, 1000);
            const std::vector<Draw> draws = rig.DrawAll();
            ASSERT_EQ(draws.size(), 1u);
            const int red = int((draws[0].color >> 16) & 0xFF);
            EXPECT_GE(red, 0) << middle << " " << age;
            EXPECT_LE(red, 200) << middle << " " << age;
        }
    }
}

TEST(ParticleDraw, EmittersWithTheirOwnPresetAreDrawnAfterTheParticles)
{
    DrawRig rig;
    auto own = SizedImage(8, 8, 2);
    cParticlePreset ownPreset;
    ownPreset.Init(own.get(), 0, 0, kParticleInUse, 1, 0.5f, 1);
    cEmitterArea at;
    AreaOf(at).x = 40;
    AreaOf(at).y = 30;
    cParticleEmitter& e = ParticleTestAccess::Emitters(rig.system)[1];
    // The rate is 0, so this emitter adds no particles and can only show its own sprite.
    e.Start(200, at, cEmitterArea{}, 0, &rig.preset, 100, 0, 20);
    // Has to follow Start, which clears the emitter's own preset.
    ParticleTestAccess::OwnPreset(e) = &ownPreset;
    rig.Add(0, 0, 0, 100);
    // Before its delay only the particle is drawn.
    EXPECT_EQ(rig.DrawAll().size(), 1u);
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();
    rig.system.Update();  // elapsed 100 of 200: the second cel
    const std::vector<Draw> draws = rig.DrawAll();
    ASSERT_EQ(draws.size(), 1u);  // the particle has died
    // Elapsed 100 of 200 over 2 cels is cel 1, at y 4. The 8 x 4 cel is centred on (40, 30), which
    // puts its corner at (36, 28).
    EXPECT_EQ(draws[0].source, own.get());
    EXPECT_EQ(draws[0].x, 36.0f);
    EXPECT_EQ(draws[0].y, 28.0f);
    EXPECT_EQ(draws[0].src, Orvo::Rect(0, 4, 8, 4));

    // A burst has no life span to draw its sprite over: skipped.
    e.Start(0, at, cEmitterArea{}, 0, &rig.preset, 100, 0, 1000);
    ParticleTestAccess::OwnPreset(e) = &ownPreset;
    // Puts the emitter at the end of its delay, so the delay cannot be what keeps the sprite from
    // being drawn.
    ParticleTestAccess::Elapsed(e) = 1000;
    EXPECT_TRUE(rig.DrawAll().empty());
}

TEST(ParticleDraw, PresetsWithoutAnImageOrCelsAreSkipped)
{
    DrawRig rig;
    rig.preset.image = nullptr;
    rig.Add(0, 0, 0, 100);
    EXPECT_TRUE(rig.DrawAll().empty());
    // The image is put back first, so the second check depends on the missing cel rows alone.
    rig.preset.image = rig.image.get();
    rig.image->celRows = 0;
    EXPECT_TRUE(rig.DrawAll().empty());
}
