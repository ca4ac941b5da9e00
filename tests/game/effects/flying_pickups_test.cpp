#include "game/effects/flying_pickups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects_test_support.hpp"
#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/effects/builtin_presets.hpp"
#include "tests/support/flying_pickup_test_access.hpp"
#include "tests/support/particle_test_access.hpp"

using EffectsTest::RecordingImage;
using WorldTest::SizedImage;

namespace {

// A strip of four 16 x 8 frames played once per 4 ticks, and the three
// spark presets in their built-in slots for the test's lifetime.
struct PickupRig {
    std::unique_ptr<Orvo::Image> strip = SizedImage(16, 32, 4);
    cAnimDesc desc;
    cParticlePreset sparks[3];
    cFlyingPickups pickups;

    PickupRig()
    {
        SeedRand(3);
        desc.frames = 4;
        desc.time = 4;
        desc.image = strip.get();
        desc.sprx = -8;
        desc.spry = -4;
        for (int i = 0; i < 3; ++i) {
            sparks[i].Init(strip.get(), 0, 0, kParticleInUse, 1, 0.5f, 1);
            gBuiltinParticlePresets[35 + i] = &sparks[i];
        }
    }
    ~PickupRig()
    {
        for (int i = 0; i < 3; ++i)
            gBuiltinParticlePresets[35 + i] = nullptr;
    }
    cFlyingPickup Template(vec2 start, vec2 target, int kind = 0, int startFrame = 0)
    {
        cFlyingPickup t;
        FillFlyingPickup(t, target, desc, startFrame, 0x00102030u, 0xFFFFFFFFu, start, kind);
        return t;
    }
    int ActiveEmitters() const
    {
        int n = 0;
        for (int i = 0; i < ParticleTestAccess::EmitterCount(pickups.Sparks()); ++i)
            n += ParticleTestAccess::Emitters(pickups.Sparks())[i].IsActive();
        return n;
    }
};

}  // namespace

TEST(FlyingPickups, KindZeroReachesTwentyPixelsPerTickAfterFortyTicks)
{
    PickupRig rig;
    rig.pickups.Add(rig.Template({0, 100}, {5000, 100}));
    ASSERT_EQ(rig.pickups.Flying().size(), 1u);
    cFlyingPickup& p = *rig.pickups.Flying()[0];
    EXPECT_EQ(p.Heading(), 0.0f);
    EXPECT_EQ(p.Speed(), 0.0f);
    for (int tick = 1; tick <= 40; ++tick)
        rig.pickups.Update();
    EXPECT_EQ(p.Speed(), 20.0f);
    EXPECT_EQ(p.X(), 0.5f * (40 * 41 / 2));
    EXPECT_EQ(p.Y(), 100.0f);
    for (int tick = 0; tick < 10; ++tick)
        rig.pickups.Update();
    EXPECT_EQ(p.Speed(), 20.0f);
    EXPECT_EQ(p.Timer(), 500);
}

TEST(FlyingPickups, KindZeroTurnsAtOnceAndArrivesWithThreeSparkEmitters)
{
    PickupRig rig;
    // Set off away from the target: the free turn points it back at once.
    cFlyingPickup t = rig.Template({100, 100}, {100, 300});
    rig.pickups.Add(t);
    cFlyingPickup* p = rig.pickups.Flying()[0];
    FlyingPickupTestAccess::Heading(*p) = 3.0f;
    rig.pickups.Update();
    EXPECT_NEAR(p->Heading(), 1.5707964f, 1e-6f);
    int ticks = 1;
    while (!rig.pickups.Flying().empty() && ticks < 200) {
        rig.pickups.Update();
        ++ticks;
    }
    EXPECT_LT(ticks, 200);
    EXPECT_FALSE(p->IsActive());
    EXPECT_NEAR(p->Y(), 300.0f, 20.0f);
    // The emitters started in the arrival tick have emitted in the same
    // tick: one flash and two bursts of two.
    EXPECT_EQ(rig.pickups.Sparks().LiveCount(), 5);
    const cParticle* flash = rig.pickups.Sparks().Head();
    EXPECT_EQ(flash->preset, &rig.sparks[0]);
    EXPECT_EQ(flash->lifetime, 150);
    EXPECT_EQ(flash->x, 100.0f);
    EXPECT_EQ(flash->y, 300.0f);
    for (const cParticle* s = flash->next; s; s = s->next) {
        EXPECT_GE(s->lifetime, 250);
        EXPECT_LT(s->lifetime, 400);
        EXPECT_LE(std::hypot(s->x - 100.0f, s->y - 300.0f), 24.0f + 1e-4f);
    }
}

TEST(FlyingPickups, StartingWithinOnePixelArrivesOnTheFirstTick)
{
    PickupRig rig;
    rig.pickups.Add(rig.Template({50, 50}, {50.5f, 50}));
    rig.pickups.Add(rig.Template({0, 0}, {500, 500}));
    cFlyingPickup* still = rig.pickups.Flying()[1];
    rig.pickups.Update();
    // The arrived one left the list; the other moved up into its place.
    ASSERT_EQ(rig.pickups.Flying().size(), 1u);
    EXPECT_EQ(rig.pickups.Flying()[0], still);
    EXPECT_EQ(rig.pickups.Sparks().LiveCount(), 5);
    // Bursts: done after their one tick.
    EXPECT_EQ(rig.ActiveEmitters(), 0);
}

TEST(FlyingPickups, TheHundredAndFirstTakesOverTheOldest)
{
    PickupRig rig;
    for (int i = 0; i < 100; ++i)
        rig.pickups.Add(rig.Template({0, 0}, {1000.0f + float(i), 0}));
    ASSERT_EQ(rig.pickups.Flying().size(), 100u);
    cFlyingPickup* oldest = rig.pickups.Flying()[0];
    cFlyingPickup* second = rig.pickups.Flying()[1];
    EXPECT_EQ(oldest, &FlyingPickupTestAccess::Slot(rig.pickups, 0));
    rig.pickups.Add(rig.Template({5, 5}, {-777, 0}));
    ASSERT_EQ(rig.pickups.Flying().size(), 100u);
    EXPECT_EQ(rig.pickups.Flying()[0], oldest);
    EXPECT_EQ(rig.pickups.Flying()[1], second);
    EXPECT_EQ(FlyingPickupTestAccess::TargetX(*oldest), -777.0f);
    EXPECT_EQ(oldest->X(), 5.0f);
    // A freed record is the first one handed out again.
    FlyingPickupTestAccess::Unlist(rig.pickups, 3);
    FlyingPickupTestAccess::Free(FlyingPickupTestAccess::Slot(rig.pickups, 3));
    rig.pickups.Add(rig.Template({0, 0}, {1, 1}));
    EXPECT_EQ(rig.pickups.Flying().back(), &FlyingPickupTestAccess::Slot(rig.pickups, 3));
}

TEST(FlyingPickups, ReversedDescriptionStartsAtItsLastFrameAndPlaysBackwards)
{
    PickupRig rig;
    rig.desc.reverse = 1;
    rig.pickups.Add(rig.Template({0, 0}, {900, 0}));
    cFlyingPickup& p = *rig.pickups.Flying()[0];
    EXPECT_EQ(p.Player().GetPosition(), 4 * 1024 - 1);
    EXPECT_TRUE(p.Player().GetFlags() & ANIM_BACKWARDS);
    EXPECT_TRUE(p.Player().GetFlags() & ANIM_LOOP);
    EXPECT_EQ(p.Player().GetDesc(), &p.Desc());
    rig.pickups.Update();
    EXPECT_EQ(p.Player().GetPosition() / 1024, 2);

    rig.desc.reverse = 0;
    rig.pickups.Add(rig.Template({0, 0}, {900, 0}, 0, 2));
    cFlyingPickup& q = *rig.pickups.Flying()[1];
    EXPECT_EQ(q.Player().GetPosition(), 2 * 1024);
    rig.pickups.Update();
    EXPECT_EQ(q.Player().GetPosition() / 1024, 3);
}

TEST(FlyingPickups, WaitingSpriteIsNeitherMovedNorDrawn)
{
    PickupRig rig;
    cFlyingPickup t = rig.Template({40, 60}, {400, 60});
    FlyingPickupTestAccess::Timer(t) = -30;
    rig.pickups.Add(t);
    cFlyingPickup& p = *rig.pickups.Flying()[0];
    WorldTest::RecordingImage dest;
    Orvo::Graphics g(&dest);
    for (int tick = 0; tick < 2; ++tick) {
        rig.pickups.Update();
        rig.pickups.Draw(g);
        EXPECT_TRUE(dest.quads.empty());
        EXPECT_EQ(p.X(), 40.0f);
    }
    rig.pickups.Update();  // timer 0: moving
    EXPECT_EQ(p.X(), 40.5f);
    rig.pickups.Draw(g);
    ASSERT_EQ(dest.quads.size(), 1u);
    const WorldTest::RecordedQuad& q = dest.quads[0];
    EXPECT_EQ(q.image, rig.strip.get());
    // The frame's box from the sprite offset, the second colour as the
    // colour and the first as the added one.
    EXPECT_EQ(q.vertices[0].x, 40.5f - 8.0f);
    EXPECT_EQ(q.vertices[0].y, 60.0f - 4.0f);
    EXPECT_EQ(q.vertices[2].x, 40.5f + 8.0f);
    EXPECT_EQ(q.vertices[2].y, 60.0f + 4.0f);
    EXPECT_EQ(q.vertices[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(q.vertices[0].specular, 0x00102030u);
    // Frame 1 of 4 after one step.
    EXPECT_EQ(q.vertices[0].v, 0.25f);
    // The caller's current Graphics is back in place.
    EXPECT_EQ(Orvo::gCurrentGraphics, nullptr);
}

TEST(FlyingPickupsPixels, ArrivingPickupLeavesItsSparksOnTheScreen)
{
    WorldTest::SoftwarePass pass;
    auto coin = pass.Texture(std::vector<uint32_t>(8 * 8, 0xFFFFD000u), 8, 8);
    auto spark = pass.Texture(std::vector<uint32_t>(4 * 4, 0xFF00FFFFu), 4, 4);
    PickupRig rig;
    rig.desc.image = coin.get();
    rig.desc.frames = 1;
    for (cParticlePreset& s : rig.sparks)
        s.image = spark.get();
    rig.pickups.Add(rig.Template({10, 10}, {10.5f, 10}));  // arrives at once
    rig.pickups.Add(rig.Template({40, 30}, {400, 30}));
    rig.pickups.Update();
    rig.pickups.Draw(*pass.graphics);
    const std::vector<uint32_t> frame = pass.Frame();
    auto at = [&](int x, int y) { return frame[size_t(y * pass.width + x)] & 0xFFFFFFu; };
    // The flash sits on the first one's target; the second coin has moved
    // half a pixel and is drawn from its sprite offset (-8, -4).
    EXPECT_EQ(at(10, 10), 0x00FFFFu);
    // The coin with the template's first colour (0x102030) added.
    EXPECT_EQ(at(36, 30), 0xFFF030u);
    EXPECT_EQ(at(30, 40), 0u);
}

TEST(FlyingPickups, KindOneSetsOffTowardTheScreenCentreAndBendsLater)
{
    PickupRig rig;
    rig.pickups.Add(rig.Template({10, 590}, {790, 300}, 1));
    cFlyingPickup& p = *rig.pickups.Flying()[0];
    // Toward (400, 300), up and to the right.
    const float start = std::atan2(-290.0f, 390.0f) + 6.2831855f;
    EXPECT_NEAR(p.Heading(), start, 1e-5f);
    for (int tick = 0; tick < 20; ++tick)
        rig.pickups.Update();
    // The turn limit is still tiny: it has kept its heading.
    EXPECT_NEAR(p.Heading(), start, 0.05f);
    EXPECT_GT(p.Heading(), start);
    EXPECT_NEAR(p.Speed(), 1.0f, 1e-5f);
    for (int tick = 20; tick < 100; ++tick)
        rig.pickups.Update();
    EXPECT_NEAR(p.Speed(), 5.0f, 1e-4f);
    // It speeds up to 8 pixels per tick, bends round and arrives.
    float fastest = 0.0f;
    int ticks = 100;
    while (!rig.pickups.Flying().empty() && ticks < 3000) {
        rig.pickups.Update();
        fastest = std::max(fastest, p.Speed());
        ++ticks;
    }
    EXPECT_LT(ticks, 3000);
    EXPECT_NEAR(fastest, 8.0f, 1e-4f);
    EXPECT_NEAR(p.X(), 790.0f, 10.0f);
    EXPECT_NEAR(p.Y(), 300.0f, 10.0f);
}

TEST(FlyingPickups, ResetDropsEverySpriteAndSpark)
{
    PickupRig rig;
    rig.pickups.Add(rig.Template({0, 0}, {0.2f, 0}));
    rig.pickups.Add(rig.Template({0, 0}, {900, 0}));
    rig.pickups.Update();
    EXPECT_EQ(rig.pickups.Sparks().LiveCount(), 5);
    rig.pickups.Reset();
    EXPECT_TRUE(rig.pickups.Flying().empty());
    EXPECT_EQ(rig.pickups.Sparks().LiveCount(), 0);
    EXPECT_EQ(ParticleTestAccess::EmitterCount(rig.pickups.Sparks()), 50);
    EXPECT_EQ(ParticleTestAccess::ParticleCount(rig.pickups.Sparks()), 300);
    EXPECT_FALSE(FlyingPickupTestAccess::Slot(rig.pickups, 1).IsActive());
}

// A pickup at rest arrives when its distance to the target is below 1:
// at 0.5 and 0.99 in its first tick, at 1 and 1.5 not.
TEST(FlyingPickups, ArrivalIsADistanceBelowOnePixel)
{
    struct Case {
        float distance;
        bool arrives;
    };
    for (const Case& c : {Case{0.5f, true}, Case{0.99f, true}, Case{1.0f, false}, Case{1.5f, false}}) {
        PickupRig rig;
        rig.pickups.Add(rig.Template({50, 50}, {50 + c.distance, 50}));
        rig.pickups.Update();
        EXPECT_EQ(rig.pickups.Flying().empty(), c.arrives) << c.distance;
    }
}

// The arrival sparks spread over the whole ring of radius 24 round the
// target: over many arrivals some land beyond 22, none beyond 24.
TEST(FlyingPickups, ArrivalSparksFillTheRingOfRadius24)
{
    PickupRig rig;
    float farthest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        rig.pickups.Reset();  // only this arrival's sparks
        rig.pickups.Add(rig.Template({100, 300}, {100.5f, 300}));
        rig.pickups.Update();
        for (const cParticle* s = rig.pickups.Sparks().Head(); s; s = s->next)
            farthest = std::max(farthest, std::hypot(s->x - 100.5f, s->y - 300.0f));
    }
    EXPECT_GT(farthest, 22.0f);
    EXPECT_LE(farthest, 24.0f + 1e-4f);
}

// The slow kind's turn opens as the square of its time over 10 s: a
// pickup aimed away from its target turns by exactly (t / 10000)^2 x 2 pi
// in the tick at t ms.
TEST(FlyingPickups, TheSlowKindsTurnLimitGrowsWithTheSquareOfItsTimeOverTenSeconds)
{
    PickupRig rig;
    // It sets off towards (400, 300); its target lies straight to the right.
    rig.pickups.Add(rig.Template({10, 590}, {2000, 590}, 1));
    cFlyingPickup& p = *rig.pickups.Flying()[0];
    // Over 60 ticks it turns some 0.5 rad, never reaching its target's
    // direction (about 0.64 rad away).
    for (int tick = 1; tick <= 60; ++tick) {
        const float before = p.Heading();
        rig.pickups.Update();
        const double share = tick * 10 / 10000.0;
        EXPECT_NEAR(p.Heading() - before, share * share * 6.2831855, 2e-6) << tick;
    }
}
