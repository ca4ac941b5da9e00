/*
 * Steps a particle system through Update, 10 ms a tick, and checks the live list, the emitters'
 * counters and the particles' fields. A test usually starts an emitter on a preset, lets one tick
 * emit, then reads the particles from Head() along next. Within a tick the live particles move,
 * age and die before the emitters run. A new particle therefore keeps age 0 until the following
 * tick, and a slot freed by a death can be filled again in the same tick.
 */
#include "game/effects/particle_system.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "effects_test_support.hpp"
#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/particle_test_access.hpp"

using EffectsTest::RecordingImage;
using WorldTest::SizedImage;

namespace {

// An area without extent: a position or velocity drawn from it is exactly (x, y), so tests can
// compare for equality.
cEmitterArea PointArea(float x, float y)
{
    cEmitterArea area;
    AreaOf(area).x = x;
    AreaOf(area).y = y;
    return area;
}

// A system with one emitter started at (0, 0) with no initial speed.
struct Rig {
    cParticleSystem system;
    std::unique_ptr<Orvo::Image> image = SizedImage(16, 32, 4);
    cParticlePreset preset;

    explicit Rig(int emitters = 4, int particles = 100)
    {
        // Seeded before anything is emitted, so the random picks repeat from run to run.
        SeedRand(7);
        system.Init(emitters, particles);
        preset.Init(image.get(), 0, 0, kParticleInUse, 1.0f, 0.5f, 1);
    }
    // A duration of 0 is a burst, -1 runs without end, and other values used here are
    // milliseconds. With all emitters active FindFreeEmitter returns the first, so a further Start
    // would restart that one. The rig needs at least one emitter, since the result is used without
    // a null check.
    cParticleEmitter& Start(int duration, float rate, int lifetime, int delay = 0)
    {
        cParticleEmitter* e = system.FindFreeEmitter();
        e->Start(duration, PointArea(0, 0), PointArea(0, 0), rate, &preset, lifetime, 0, delay);
        return *e;
    }
    // One particle of a bouncing preset (floor line 100, gravity 1, damping
    // 0.5), emitted and moved once.
    cParticle& StartBouncing()
    {
        preset.flags = kParticleInUse | kParticleBounce;
        preset.floorLine = 100;
        preset.gravityY = 1;
        preset.damping = 0.5f;
        // A burst of rate 1 is a single particle, so Head() below is that particle.
        Start(0, 1, 1000);
        system.Update();
        return *system.Head();
    }
};

}  // namespace

TEST(ParticleSystem, BurstEmitsAllOnItsFirstTickAndStops)
{
    Rig rig;
    cParticleEmitter& e = rig.Start(0, 30, 1000);
    EXPECT_TRUE(e.IsActive());
    rig.system.Update();
    EXPECT_EQ(rig.system.LiveCount(), 30);
    EXPECT_EQ(e.EmittedCount(), 30);
    EXPECT_FALSE(e.IsActive());
    rig.system.Update();
    EXPECT_EQ(rig.system.LiveCount(), 30);
}

// A burst's count is its rate rounded to the nearest whole particle.
TEST(ParticleSystem, ABurstEmitsItsRateRounded)
{
    const struct {
        float rate;
        int count;
    } cases[] = {{0.4f, 0}, {0.6f, 1}, {2.4f, 2}, {2.6f, 3}, {30.0f, 30}};
    for (const auto& c : cases) {
        Rig rig;
        rig.Start(0, c.rate, 1000);
        rig.system.Update();
        EXPECT_EQ(rig.system.LiveCount(), c.count) << c.rate;
    }
}

TEST(ParticleSystem, TimedEmitterEmitsOnePerTickAtHundredPerSecond)
{
    Rig rig;
    // 500 ms in ticks of 10 ms at 100 per second makes one particle a tick and 50 in all. The
    // lifetime of 10000 ms keeps any from dying while they are counted.
    cParticleEmitter& e = rig.Start(500, 100, 10000);
    rig.system.Update();
    EXPECT_EQ(rig.system.LiveCount(), 1);
    for (int tick = 2; tick <= 50; ++tick) {
        // Checked ahead of the update: the emitter is still active going into tick 50 and inactive
        // once that tick is done.
        EXPECT_TRUE(e.IsActive()) << tick;
        rig.system.Update();
    }
    EXPECT_EQ(rig.system.LiveCount(), 50);
    EXPECT_FALSE(e.IsActive());
    rig.system.Update();
    EXPECT_EQ(rig.system.LiveCount(), 50);
}

TEST(ParticleSystem, DelayHoldsTheEmitterAndNewParticlesMoveFromTheNextTick)
{
    Rig rig;
    // The delay of 30 ms is used up after three ticks, and the third one already emits.
    cParticleEmitter& e = rig.Start(0, 3, 1000, 30);
    // Replaced after Start and before the first emission, because a particle takes its velocity
    // when it is emitted.
    ParticleTestAccess::VelocityArea(e) = PointArea(2, 0);
    rig.system.Update();
    rig.system.Update();
    EXPECT_EQ(rig.system.LiveCount(), 0);
    rig.system.Update();
    ASSERT_EQ(rig.system.LiveCount(), 3);
    EXPECT_EQ(rig.system.Head()->x, 0.0f);
    EXPECT_EQ(rig.system.Head()->age, 0);
    rig.system.Update();
    // Velocities are distances per tick, not per second.
    EXPECT_EQ(rig.system.Head()->x, 2.0f);
    EXPECT_EQ(rig.system.Head()->age, 10);
}

TEST(ParticleSystem, FullPoolDropsEmissionsAndCatchesUpOnceParticlesDie)
{
    Rig rig(4, 10);
    cParticleEmitter& endless = rig.Start(-1, 200, 50);  // 2 per tick
    // Started second, so it sits in a later emitter slot and emits after the endless one within
    // the same tick.
    cParticleEmitter& burst = rig.Start(0, 8, 1000);
    rig.system.Update();  // 2 from the endless one, then the burst finds 8 free
    EXPECT_EQ(rig.system.LiveCount(), 10);
    EXPECT_EQ(burst.EmittedCount(), 8);
    for (int i = 0; i < 4; ++i)
        rig.system.Update();  // full: nothing more is emitted
    EXPECT_EQ(rig.system.LiveCount(), 10);
    EXPECT_EQ(endless.EmittedCount(), 2);
    // The first two die after 60 ms, and the endless emitter catches up
    // with what it owes.
    rig.system.Update();
    rig.system.Update();
    // The first two were emitted on tick 1 at age 0, so they reach 60 ms on tick 7 and free two
    // slots before the emitters run. By then the endless emitter is due 7 x 2 = 14 particles but
    // has emitted 2; the two free slots bring it to 4.
    EXPECT_EQ(endless.EmittedCount(), 4);
    EXPECT_EQ(rig.system.LiveCount(), 10);
    EXPECT_TRUE(endless.IsActive());
}

TEST(ParticleSystem, FreeSlotsAreTakenLowestFirst)
{
    Rig rig(1, 200);
    rig.Start(0, 150, 1000);
    rig.system.Update();
    // The live list runs in slot order.
    int slot = 0;
    // Subtracting the start of the pool array turns a particle's address into its slot number.
    for (cParticle* p = rig.system.Head(); p; p = p->next)
        EXPECT_EQ(p - ParticleTestAccess::Particles(rig.system).get(), slot++);
    // Freed in the order 130, 2, 70, so neither the first nor the last freed slot is the lowest.
    // The three also lie in different groups of 64.
    rig.system.FreeParticle(&ParticleTestAccess::Particles(rig.system)[130]);
    rig.system.FreeParticle(&ParticleTestAccess::Particles(rig.system)[2]);
    rig.system.FreeParticle(&ParticleTestAccess::Particles(rig.system)[70]);
    EXPECT_EQ(rig.system.TakeParticle(), &ParticleTestAccess::Particles(rig.system)[2]);
    EXPECT_EQ(rig.system.TakeParticle(), &ParticleTestAccess::Particles(rig.system)[70]);
    EXPECT_EQ(rig.system.TakeParticle(), &ParticleTestAccess::Particles(rig.system)[130]);
    // With the holes filled, the next slot is the first one never used. Particles taken later join
    // the end of the live list, even when their slot is a low one.
    EXPECT_EQ(rig.system.TakeParticle(), &ParticleTestAccess::Particles(rig.system)[150]);
    EXPECT_EQ(rig.system.Tail(), &ParticleTestAccess::Particles(rig.system)[150]);
    // 150 emitted, 3 freed and 4 taken.
    EXPECT_EQ(rig.system.LiveCount(), 151);
    rig.system.Reset();
    EXPECT_EQ(rig.system.LiveCount(), 0);
    EXPECT_EQ(rig.system.Head(), nullptr);
    // Reset also clears the flags of the slots, so none still looks in use.
    EXPECT_EQ(ParticleTestAccess::Particles(rig.system)[5].flags, 0);
    EXPECT_EQ(rig.system.TakeParticle(), &ParticleTestAccess::Particles(rig.system)[0]);
}

TEST(ParticleSystem, ParticleOfLifetime300DiesWhenItsAgeReaches310)
{
    Rig rig;
    rig.Start(0, 1, 300);
    rig.system.Update();
    // The emitting tick leaves the age at 0, so 30 more ticks bring it to 300. An age equal to the
    // lifetime still lives; the next tick makes it 310 and the particle is freed.
    for (int tick = 1; tick <= 30; ++tick) {
        rig.system.Update();
        ASSERT_EQ(rig.system.LiveCount(), 1) << tick;
    }
    EXPECT_EQ(rig.system.Head()->age, 300);
    rig.system.Update();
    EXPECT_EQ(rig.system.LiveCount(), 0);
}

TEST(ParticleSystem, LifetimeIsBasePlusARandomPartAndNeverBelowOneMs)
{
    Rig rig;
    cParticleEmitter* e = rig.system.FindFreeEmitter();
    // 700 is the base and 500 the range of the random part, so lifetimes run from 700 up to but
    // not including 1200.
    e->Start(0, PointArea(0, 0), PointArea(0, 0), 40, &rig.preset, 700, 500, 0);
    rig.system.Update();
    for (cParticle* p = rig.system.Head(); p; p = p->next) {
        EXPECT_GE(p->lifetime, 700);
        EXPECT_LT(p->lifetime, 1200);
    }
    rig.system.Reset();
    // A lifetime of 0 is raised to 1, because drawing puts the age in relation to the lifetime.
    rig.Start(0, 1, 0);
    rig.system.Update();
    ASSERT_EQ(rig.system.LiveCount(), 1);
    EXPECT_EQ(rig.system.Head()->lifetime, 1);
    // Drawn at age 0 without dividing by zero, dead on the next tick.
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    rig.system.Draw(g);
    EXPECT_EQ(dest.draws.size(), 1u);
    rig.system.Update();
    EXPECT_EQ(rig.system.LiveCount(), 0);
}

TEST(ParticleSystem, BounceComesBeforeGravityAndFloorLinesKill)
{
    Rig rig;
    cParticle& p = rig.StartBouncing();
    p.y = 99;
    // The move takes y from 99 to 104, past the line, so it is set to 100. The speed goes 5, -5,
    // -4, -2; with gravity ahead of the bounce it would end at -3.
    p.vy = 5;
    rig.system.Update();
    EXPECT_EQ(p.y, 100.0f);
    // Reversed, then gravity, then damping.
    EXPECT_EQ(p.vy, (-5.0f + 1.0f) * 0.5f);

    // A larger y is lower on the screen. The line itself, here 100, kills nothing, and with both
    // flags set the test for below is not applied.
    struct Case {
        uint16_t flags;
        float y;
        bool lives;
    } cases[] = {
        {kParticleDieAbove, 99, false},         {kParticleDieAbove, 101, true},
        {kParticleDieBelow, 101, false},        {kParticleDieBelow, 99, true},
        {kParticleDieAbove | kParticleDieBelow, 101, true},  // above wins
        {kParticleDieBelow, 100, true},
    };
    for (const Case& c : cases) {
        rig.system.Reset();
        rig.preset.flags = uint16_t(kParticleInUse | c.flags);
        rig.preset.gravityY = 0;
        rig.Start(0, 1, 1000);
        rig.system.Update();
        // Set after the emission. With no speed and no gravity the next tick leaves y where it is,
        // so the check sees exactly this value.
        rig.system.Head()->y = c.y;
        rig.system.Head()->vy = 0;
        rig.system.Update();
        EXPECT_EQ(rig.system.LiveCount(), c.lives ? 1 : 0) << c.flags << " at " << c.y;
    }
}

// A bouncing particle that has moved below the floor line is put on it
// with its fall reversed; one that ends its move on the line or above it
// falls on (then gravity 1 and damping 0.5 follow either way).
TEST(ParticleSystem, ABouncingParticleBouncesOnlyFromBelowTheFloorLine)
{
    // From 95.5 the move ends at 100.5, so the particle is put back on 100 and leaves with -2.
    // From 95 it ends on the line itself and keeps falling with 3.
    const struct {
        float y;  // before the move by 5
        float endY, endVy;
    } cases[] = {
        {94.5f, 99.5f, (5.0f + 1.0f) * 0.5f},
        {95.0f, 100.0f, (5.0f + 1.0f) * 0.5f},
        {95.5f, 100.0f, (-5.0f + 1.0f) * 0.5f},
    };
    for (const auto& c : cases) {
        Rig rig;
        cParticle& p = rig.StartBouncing();
        p.y = c.y;
        p.vy = 5;
        rig.system.Update();
        EXPECT_FLOAT_EQ(p.y, c.endY) << c.y;
        EXPECT_FLOAT_EQ(p.vy, c.endVy) << c.y;
    }
}

// With offset and direction lists of one length a particle takes the
// direction paired with its offset; with lengths that differ the direction
// is drawn on its own (here some particles then move against the way their
// offset points).
TEST(ParticleSystem, PairedOffsetAndDirectionListsShareOneIndex)
{
    // Both lists hold x, y pairs, so 8 floats are 4 entries, and entry i is the same in both.
    const float offsets[] = {1, 0, 2, 0, 3, 0, 4, 0};
    const float directions[] = {1, 0, 2, 0, 3, 0, 4, 0};
    for (const int directionCount : {4, 3}) {
        Rig rig;
        cParticleEmitter& e = rig.Start(0, 40, 1000);
        ParticleTestAccess::SetLists(e, offsets, 4, directions, directionCount, 1.0f, 0.0f);
        rig.system.Update();
        ASSERT_EQ(rig.system.LiveCount(), 40);
        int paired = 0;
        // The emitter stands at 0 and a new particle has not moved yet, so x is still its offset
        // and vx its direction at speed 1. They are equal when both came from the same entry. With
        // three directions the offset 4 has no equal, and the others match only by chance.
        for (const cParticle* p = rig.system.Head(); p != nullptr; p = p->next)
            paired += p->x == p->vx;
        if (directionCount == 4) {
            EXPECT_EQ(paired, 40);
        } else {
            EXPECT_LT(paired, 40);
        }
    }
}

TEST(ParticleSystem, EmitterMovesDampsAndPassesItsVelocityOn)
{
    Rig rig;
    cParticleEmitter& e = rig.Start(-1, 100, 1000);
    e.SetVelocity(4, 0);
    e.SetDamping(0.5f);
    e.SetAcceleration(1, 0);
    e.SetInheritFactor(0.5f);
    ParticleTestAccess::ParticleOffsetY(e) = 3;
    // The emitter moves first, from 0 to 4, then its speed is damped to 2 and accelerated to 3.
    // Only then does it emit, so the particle starts at the new place and inherits half of the new
    // speed, 1.5. Accelerating before damping would leave 2.5 instead of 3.
    rig.system.Update();
    EXPECT_EQ(e.X(), 4.0f);
    // The area new particles are placed in travels with the emitter.
    EXPECT_EQ(AreaOf(e.PositionArea()).x, 4.0f);
    EXPECT_EQ(e.VelocityX(), 4.0f * 0.5f + 1.0f);
    cParticle& p = *rig.system.Tail();
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_EQ(p.vx, 3.0f * 0.5f);
}

TEST(ParticleSystem, AddPresetKeepsFiveAndParticlesPickAmongThem)
{
    Rig rig(1, 500);
    cParticlePreset presets[6];
    cParticleEmitter& e = rig.Start(0, 400, 1000);
    for (cParticlePreset& p : presets)
        e.AddPreset(&p);
    EXPECT_EQ(e.PresetCount(), 5);
    // Start has put the rig's preset in entry 0, so presets 0 to 3 fill entries 1 to 4 and the
    // last two are turned away.
    EXPECT_EQ(e.Preset(4), &presets[3]);
    rig.system.Update();
    // 400 particles over 5 presets are 80 each on average; the bound of 40 leaves room for the
    // spread of random picks.
    int used[5] = {};
    for (cParticle* p = rig.system.Head(); p; p = p->next) {
        ASSERT_NE(p->preset, &presets[4]);
        ASSERT_NE(p->preset, &presets[5]);
        for (int i = 0; i < 5; ++i)
            used[i] += p->preset == e.Preset(i);
    }
    for (int n : used)
        EXPECT_GT(n, 40);
}

TEST(ParticleSystem, FindFreeEmitterHandsOutTheFirstWhenAllAreActive)
{
    Rig rig(3, 10);
    cParticleEmitter* first = rig.system.FindFreeEmitter();
    EXPECT_EQ(first, &ParticleTestAccess::Emitters(rig.system)[0]);
    rig.Start(-1, 1, 10);
    EXPECT_EQ(rig.system.FindFreeEmitter(), &ParticleTestAccess::Emitters(rig.system)[1]);
    rig.Start(-1, 1, 10);
    rig.Start(-1, 1, 10);
    // A busy system hands out a running emitter instead of null, so starting it cuts that effect
    // short. Null comes back from a system without emitters.
    EXPECT_EQ(rig.system.FindFreeEmitter(), first);
    cParticleSystem empty;
    empty.Init(0, 0);
    EXPECT_EQ(empty.FindFreeEmitter(), nullptr);
}

TEST(ParticleSystem, StartSetsTheDefaultsAndKeepsTheRotation)
{
    Rig rig;
    cParticleEmitter& e = ParticleTestAccess::Emitters(rig.system)[0];
    // Values from an earlier use are planted before Start, to tell the one it keeps, the rotation,
    // from those it resets.
    ParticleTestAccess::Rotation(e) = 1.25f;
    ParticleTestAccess::OwnPreset(e) = &rig.preset;
    e.SetInheritFactor(3);
    cEmitterArea rect;
    rect.SetRect(0, 0, 20, 10);
    e.Start(100, rect, PointArea(0, 0), 10, &rig.preset, 100, 0, 5);
    // The emitter's position is the middle of its area: (10, 5) for a rectangle of 20 x 10.
    EXPECT_EQ(e.X(), 10.0f);
    EXPECT_EQ(e.Y(), 5.0f);
    EXPECT_EQ(ParticleTestAccess::Rotation(e), 1.25f);
    EXPECT_EQ(ParticleTestAccess::OwnPreset(e), nullptr);
    EXPECT_EQ(ParticleTestAccess::InheritFactor(e), 0.0f);
    // A full turn in radians.
    EXPECT_EQ(ParticleTestAccess::RotationRange(e), 6.2831855f);
    EXPECT_EQ(e.PresetCount(), 1);
    EXPECT_EQ(ParticleTestAccess::FactorBase(e, 2), 1.0f);
    EXPECT_EQ(ParticleTestAccess::Damping(e), 1.0f);
}

TEST(ParticleSystem, SectorParticlesTakeTheirAngleWhenThePresetAsks)
{
    Rig rig;
    cEmitterArea sector;
    // Both ends of the angle range are 0.5, so each particle gets exactly that angle. The velocity
    // area is a point at 0, so the speed checked below comes from the sector.
    sector.SetSector(0, 0, 0, 0, 1, 1, 0.5f, 0.5f);
    rig.preset.flags = kParticleInUse | kParticleSectorAngle;
    cParticleEmitter* e = rig.system.FindFreeEmitter();
    e->Start(0, sector, PointArea(0, 0), 5, &rig.preset, 100, 0, 0);
    rig.system.Update();
    for (cParticle* p = rig.system.Head(); p; p = p->next) {
        EXPECT_EQ(p->rotation, 0.5f);
        EXPECT_NEAR(p->vx, std::cos(0.5f), 1e-6f);
        // Negative because y grows downwards, while the angle turns upwards.
        EXPECT_NEAR(p->vy, -std::sin(0.5f), 1e-6f);
    }
}

TEST(ParticleSystem, SwayPushesByTheSineTableOfTheAge)
{
    // Fills the sine table, which both the system and the expected values below read.
    BuildSinCosTables();
    Rig rig;
    rig.preset.flags = kParticleInUse | kParticleSway;
    rig.preset.swayPeriod = 1000;
    rig.preset.swayAmplitude = 0.5f;
    rig.Start(0, 1, 10000);
    rig.system.Update();
    cParticle& p = *rig.system.Head();
    // Summed tick by tick in the same order as the particle does it, so that the rounding agrees
    // and an exact comparison holds.
    float vx = 0.0f;
    // Starts at 10, the age after the first tick that moves the particle. One period spans 1024
    // table entries: age 250 reads entry 256, and age 1250 gives 1280, which the mask wraps to 256
    // again.
    for (int age = 10; age <= 2000; age += 10) {
        rig.system.Update();
        // The push lands in the velocity after this tick's move.
        vx += gSinTable[(age * 1024 / 1000) & 1023] * 0.5f;
        ASSERT_EQ(p.vx, vx) << age;
    }
    // A sway period of 0 has no cycle: no push, no division.
    rig.preset.swayPeriod = 0;
    rig.system.Update();
    EXPECT_EQ(p.vx, vx);
}
