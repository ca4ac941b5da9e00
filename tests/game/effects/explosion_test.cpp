/*
 * Starts explosions on one fixed object and reads back the emitters they leave in the particle
 * system. The fixture first sets up the sound table, presets and random states, which are global,
 * and tears down or restores what would outlive it. A test then spawns a kind, collects the
 * running emitters with Active and turns their preset pointers into slot numbers to compare with a
 * table. Tests that go through several kinds reset the system before each one, so that only the
 * latest explosion's emitters are seen.
 */
#include "game/effects/explosion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/app/rand.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/world/instance.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/game_sound.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/particle_test_access.hpp"

using TestSupport::GameSoundHarness;

namespace {

// The built-in presets (without images), a particle system, an object of
// 40 x 30 at (100, 200) in a world viewed at its centre, and a sound table
// whose "BOMB_EXPLOSON_1" group plays SOUND_EXPLOSION0.
struct ExplosionRig : ::testing::Test {
    GameSoundHarness sound;
    // Initialized before the constructor body overwrites the global, so it holds the value to put
    // back.
    int savedId = SOUND_EXPLOSION0;
    cParticleSystem system;
    cWorld world;
    cInstance object;

    ExplosionRig()
    {
        SOUND_EXPLOSION0 = 40;
        sound.LoadIds({40});
        // Written before InitSoundTable, so that the table has this group and its link to find.
        sound.WriteData("data/sound/sound.ini", "[EXPLOSION0]\n[BOMB_EXPLOSON_1]\nlink0=EXPLOSION0\n");
        InitSoundTable();
        CreateBuiltinParticlePresets(nullptr);
        // There are two separate random states, and both get a fixed start so that each test
        // repeats exactly.
        SeedRand(9);
        gRandomState = kRandomSeed;
        system.Init(250, 5000);
        // 100 + 40 / 2 = 120 and 200 + 30 / 2 = 215.
        world.PlaceViewCenter(120, 215);  // on the object's centre
        InstanceFields(object).world = &world;
        InstanceFields(object).x = 100;
        InstanceFields(object).y = 200;
        InstanceFields(object).width = 40;
        InstanceFields(object).height = 30;
    }
    ~ExplosionRig() override
    {
        // The destructor body runs before the members are destroyed, so the sound harness still
        // exists while the table is taken down.
        DestroyBuiltinParticlePresets();
        DestroySoundTable();
        SOUND_EXPLOSION0 = savedId;
    }
    // Collects the emitters by slot index. The tests read this as the order of starting, which
    // holds while a fresh or reset system fills its slots from the front. The pointers lead into
    // the system's own array.
    std::vector<cParticleEmitter*> Active()
    {
        std::vector<cParticleEmitter*> active;
        for (int i = 0; i < ParticleTestAccess::EmitterCount(system); ++i)
            if (ParticleTestAccess::Emitters(system)[i].IsActive())
                active.push_back(&ParticleTestAccess::Emitters(system)[i]);
        return active;
    }
    // Compares addresses, not contents, so two presets with equal settings still count as
    // different. The -1 for a foreign preset matches no expected slot.
    int PresetSlot(const cParticlePreset* preset) const
    {
        for (int i = 0; i < kBuiltinParticlePresetCount; ++i)
            if (gBuiltinParticlePresets[i] == preset)
                return i;
        return -1;
    }
};

using Explosion = ExplosionRig;

// A ring an emitter's area must be: centre, radii and scales.
struct Ring {
    // Scales of 1 leave the ring round, so only the squeezed rings in the tables have to give
    // them.
    float x, y, inner, outer, scaleX = 1.0f, scaleY = 1.0f;
};

void ExpectRing(const cEmitterArea& area, const Ring& ring, const std::string& what)
{
    // The kind is checked along with the words because e1x and e1y are scales only in a ring; a
    // sector keeps its angles there.
    EXPECT_EQ(AreaOf(area).kind, kAreaRing) << what;
    EXPECT_FLOAT_EQ(AreaOf(area).x, ring.x) << what;
    EXPECT_FLOAT_EQ(AreaOf(area).y, ring.y) << what;
    EXPECT_FLOAT_EQ(AreaOf(area).innerRadius, ring.inner) << what;
    EXPECT_FLOAT_EQ(AreaOf(area).outerRadius, ring.outer) << what;
    EXPECT_EQ(AreaOf(area).e1x, ring.scaleX) << what;
    EXPECT_EQ(AreaOf(area).e1y, ring.scaleY) << what;
}

}  // namespace

TEST_F(Explosion, BombStartsSixEmittersAndPlaysOneSound)
{
    // The only kind in these tests that is expected to play a sound.
    SpawnExplosion(4, &object, &system);
    const auto active = Active();
    // Stops the test on a wrong count, since the lines below index the list directly.
    ASSERT_EQ(active.size(), 6u);
    std::vector<int> slots;
    for (cParticleEmitter* e : active)
        slots.push_back(PresetSlot(e->Preset(0)));
    EXPECT_EQ(slots, (std::vector<int>{34, 32, 33, 31, 21, 24}));
    EXPECT_EQ(active[0]->Duration(), 120);
    EXPECT_EQ(active[1]->Duration(), 200);
    // A duration of 0 marks a burst, which emits everything in a single update instead of over
    // time.
    EXPECT_EQ(active[3]->Duration(), 0);
    EXPECT_EQ(active[3]->LifetimeBase(), 200);
    EXPECT_EQ(active[3]->LifetimeRange(), 0);
    EXPECT_EQ(AreaOf(active[3]->PositionArea()).kind, kAreaPoint);
    // One sound for the whole explosion, not one per emitter.
    ASSERT_EQ(sound.sounds->plays.size(), 1u);
    EXPECT_EQ(sound.sounds->plays[0].id, 40);
    // Full volume, with the view centred on the object.
    EXPECT_DOUBLE_EQ(sound.sounds->plays[0].volume, 1.0);
}

TEST_F(Explosion, KindsWithoutARecipeStartNothing)
{
    // Both ends of the uint8_t range, the gap at 3 and the first number after the last kind, 10.
    for (int kind : {0, 3, 11, 255}) {
        SpawnExplosion(uint8_t(kind), &object, &system);
        EXPECT_TRUE(Active().empty()) << kind;
    }
    // Counts requests as well as plays, so even an attempt to fetch a sound would fail here.
    EXPECT_EQ(sound.sounds->instanceRequests, 0);
}

TEST_F(Explosion, EachKindStartsItsEmittersInOrder)
{
    struct Case {
        int kind;
        std::vector<int> slots;
        float centreDy;  // of the first emitter, from the position (kinds 5-10)
    };
    for (const Case& c : {Case{1, {21, 24}, 0}, Case{2, {14, 19, 20}, 0}, Case{5, {69, 68}, 0},
                          Case{6, {71, 70}, 64}, Case{7, {75, 76, 74}, 32}, Case{8, {72, 73}, 0},
                          Case{9, {77}, 32}, Case{10, {80}, 32}}) {
        // Without this the emitters of the previous kind would still be in the list.
        system.Reset();
        SpawnExplosion(uint8_t(c.kind), &object, &system);
        const auto active = Active();
        std::vector<int> slots;
        for (cParticleEmitter* e : active)
            slots.push_back(PresetSlot(e->Preset(0)));
        EXPECT_EQ(slots, c.slots) << c.kind;
        // Kinds 1 and 2 are placed round the centre of the object's box, which has a test of its
        // own; the others start from its plain position, shifted down by centreDy.
        if (c.kind >= 5) {
            EXPECT_EQ(AreaOf(active[0]->PositionArea()).x, 100.0f) << c.kind;
            EXPECT_EQ(AreaOf(active[0]->PositionArea()).y, 200.0f + c.centreDy) << c.kind;
        }
    }
    EXPECT_EQ(sound.sounds->instanceRequests, 0);
    // Kind 7's two dust puffs drift apart.
    system.Reset();
    SpawnExplosion(7, &object, &system);
    // The x of a velocity ring's centre is the average sideways speed, so opposite signs send the
    // puffs left and right.
    EXPECT_EQ(AreaOf(Active()[0]->VelocityArea()).x, -0.2f);
    EXPECT_EQ(AreaOf(Active()[1]->VelocityArea()).x, 0.2f);
    // Kind 9 squeezes its velocity ring horizontally.
    system.Reset();
    SpawnExplosion(9, &object, &system);
    // The outer radius of 1.5 reaches only 0.75 sideways but still 1.5 up and down, which makes a
    // narrow jet.
    EXPECT_EQ(AreaOf(Active()[0]->VelocityArea()).e1x, 0.5f);
    EXPECT_EQ(AreaOf(Active()[0]->VelocityArea()).e1y, 1.0f);
}

TEST_F(Explosion, SplintersAndDustOfBarrelsAndStonesFillTheirRings)
{
    // The box of 40 x 30 with an offset of (4, -6): its centre C is
    // (124, 209), half its diagonal D is 25.
    InstanceFields(object).offsetX = 4;
    // The centre is 100 + 4 + 40 / 2 = 124 and 200 - 6 + 30 / 2 = 209. Half the diagonal is the
    // root of 20 * 20 + 15 * 15, which is 25.
    InstanceFields(object).offsetY = -6;
    struct Emitter {
        int32_t duration;
        float rate;
        int slot, presets;
        int32_t lifetime, range;
        Ring position, velocity;
    };
    // Both rings are centred above zero by their outer radius, so nothing starts out moving down:
    // splinters get a y speed from -4 to 0, dust from -2 to 0.
    const Ring splinterSpeed{0, -2, 1, 2}, dustSpeed{0, -1, 0, 1};
    // Splinters spread over the full half diagonal, dust only over half of it, 12.5.
    const Ring wide{124, 209, 0, 25}, half{124, 209, 0, 12.5f};
    struct Case {
        int kind;
        std::vector<Emitter> emitters;
    } cases[] = {
        {1, {{0, 30, 21, 3, 700, 500, wide, splinterSpeed}, {200, 200, 24, 1, 500, 250, half, dustSpeed}}},
        {2,
         {{0, 20, 14, 5, 700, 500, wide, splinterSpeed},
          {200, 100, 19, 1, 500, 250, half, dustSpeed},
          {200, 50, 20, 1, 500, 250, half, dustSpeed}}},
    };
    for (const Case& c : cases) {
        system.Reset();
        SpawnExplosion(uint8_t(c.kind), &object, &system);
        const auto active = Active();
        // The counts must agree before the loop uses the same index for both lists.
        ASSERT_EQ(active.size(), c.emitters.size()) << c.kind;
        for (size_t i = 0; i < active.size(); ++i) {
            const Emitter& want = c.emitters[i];
            const cParticleEmitter& e = *active[i];
            const std::string what = "kind " + std::to_string(c.kind) + " emitter " + std::to_string(i);
            EXPECT_EQ(e.Duration(), want.duration) << what;
            EXPECT_EQ(e.Rate(), want.rate) << what;
            EXPECT_EQ(PresetSlot(e.Preset(0)), want.slot) << what;
            // Only the first preset's slot is compared above; the count tells a mixed burst from
            // an emitter with a single preset.
            EXPECT_EQ(e.PresetCount(), want.presets) << what;
            EXPECT_EQ(e.LifetimeBase(), want.lifetime) << what;
            EXPECT_EQ(e.LifetimeRange(), want.range) << what;
            ExpectRing(e.PositionArea(), want.position, what + " position");
            ExpectRing(e.VelocityArea(), want.velocity, what + " velocity");
        }
    }
}

// Every emitter of the bullets' kinds 5 to 10, in the order started: its
// duration, rate, preset, lifetime and both rings (the object at P =
// (100, 200)).
TEST_F(Explosion, TheBulletKindsStartEachEmitterAsListed)
{
    const struct Row {
        int kind;
        // The emitter's place in the list from Active, so a kind with three emitters has three
        // rows.
        size_t index;
        int32_t duration;
        float rate;
        int slot;
        int32_t lifetime, range;
        // Rows with six values in the velocity ring also set its scales, as kinds 9 and 10 do with
        // 0.5 and 1. The position is given in world coordinates: y = 264 is the object's 200 plus
        // 64.
        Ring position, velocity;
    } rows[] = {
        {5, 0, 120, 15, 69, 300, 250, {100, 200, 0, 8}, {0, -1.1f, 0, 1}},
        {5, 1, 120, 200, 68, 250, 250, {100, 200, 0, 32}, {0, -2, 0, 1.5f}},
        {6, 0, 100, 10, 71, 500, 500, {100, 264, 0, 16}, {0, -0.25f, 0, 0.5f}},
        {6, 1, 120, 200, 70, 250, 250, {100, 264, 0, 32}, {0, -1, 0, 1}},
        {7, 0, 100, 10, 75, 500, 500, {100, 232, 0, 16}, {-0.2f, -0.25f, 0, 0.5f}},
        {7, 1, 100, 10, 76, 500, 500, {100, 232, 0, 16}, {0.2f, -0.25f, 0, 0.5f}},
        {7, 2, 120, 200, 74, 250, 250, {100, 232, 0, 32}, {0, -1, 0, 1}},
        {8, 0, 100, 10, 72, 500, 500, {100, 200, 0, 16}, {-0.2f, -0.25f, 0, 0.5f}},
        {8, 1, 100, 10, 73, 500, 500, {100, 200, 0, 16}, {0.2f, -0.25f, 0, 0.5f}},
        {9, 0, 0, 10, 77, 400, 200, {100, 232, 0, 8}, {0, -2.5f, 0, 1.5f, 0.5f, 1}},
        {10, 0, 100, 40, 80, 400, 200, {100, 232, 0, 8}, {0, -2.5f, 0, 1.5f, 0.5f, 1}},
    };
    for (const Row& row : rows) {
        const std::string what = "kind " + std::to_string(row.kind) + " emitter " + std::to_string(row.index);
        system.Reset();
        SpawnExplosion(uint8_t(row.kind), &object, &system);
        const auto active = Active();
        // Guards the index below. It accepts extra emitters; the exact number per kind is checked
        // in EachKindStartsItsEmittersInOrder.
        ASSERT_GT(active.size(), row.index) << what;
        const cParticleEmitter& e = *active[row.index];
        EXPECT_EQ(e.Duration(), row.duration) << what;
        EXPECT_EQ(e.Rate(), row.rate) << what;
        EXPECT_EQ(e.PresetCount(), 1) << what;
        EXPECT_EQ(PresetSlot(e.Preset(0)), row.slot) << what;
        EXPECT_EQ(e.LifetimeBase(), row.lifetime) << what;
        EXPECT_EQ(e.LifetimeRange(), row.range) << what;
        ExpectRing(e.PositionArea(), row.position, what + " position");
        ExpectRing(e.VelocityArea(), row.velocity, what + " velocity");
    }
}

TEST_F(Explosion, SplinterBurstsCarrySeveralPresetsPickedAtRandom)
{
    SpawnExplosion(1, &object, &system);
    cParticleEmitter* wood = Active()[0];
    ASSERT_EQ(wood->PresetCount(), 3);
    // The third preset is slot 23, so the burst draws from slots 21 to 23, the range counted
    // below.
    EXPECT_EQ(PresetSlot(wood->Preset(2)), 23);
    // One update is enough, because the burst releases all its particles in it.
    system.Update();
    int seen[3] = {};
    int burst = 0;
    for (int i = 0; i < ParticleTestAccess::ParticleCount(system); ++i) {
        const cParticle& p = ParticleTestAccess::Particles(system)[i];
        // Flags of 0 mark an unused particle record, which may still hold an old preset. The dust
        // from slot 24 falls outside the three slots and is not counted.
        for (int k = 0; k < 3; ++k)
            if (p.flags && p.preset == gBuiltinParticlePresets[21 + k]) {
                ++seen[k];
                ++burst;
            }
    }
    // For a burst the rate is the number of particles, here 30.
    EXPECT_EQ(burst, 30);
    // With even picks, the chance that a given preset is missing from 30 is (2/3)^30, about 5 in a
    // million, and the fixed seed makes the outcome repeatable.
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(seen[k], 0) << k;

    system.Reset();
    SpawnExplosion(2, &object, &system);
    EXPECT_EQ(Active()[0]->PresetCount(), 5);
    EXPECT_EQ(Active()[0]->Rate(), 20.0f);
}

TEST_F(Explosion, ObjectWithoutSizeThrowsEverythingFromItsCentre)
{
    // Half the diagonal becomes 0, so the position rings shrink to their centre, (100 - 4, 200 +
    // 6).
    InstanceFields(object).width = InstanceFields(object).height = 0;
    InstanceFields(object).offsetX = -4;
    InstanceFields(object).offsetY = 6;
    SpawnExplosion(1, &object, &system);
    system.Update();
    // The splinter burst alone gives 30, so more than that means the dust emitter has added
    // particles too and both are covered by the loop.
    ASSERT_GT(system.LiveCount(), 30);
    for (const cParticle* p = system.Head(); p != nullptr; p = p->next) {
        // Born at C = (96, 206) in this tick, not moved yet.
        EXPECT_EQ(p->x, 96.0f);
        EXPECT_EQ(p->y, 206.0f);
    }
}

TEST_F(Explosion, RainSparkleIsARingOfSparksAndAGlow)
{
    // Takes a position instead of an object. The negative y shows that a point above the world's
    // origin is used as given.
    SpawnRainSparkle(&system, vec2{50, -20});
    const auto active = Active();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0]->Duration(), 250);
    EXPECT_EQ(active[0]->Rate(), 200.0f);
    // A sector rather than a ring, since it can give each spark a speed along the direction in
    // which it is placed.
    EXPECT_EQ(AreaOf(active[0]->PositionArea()).kind, kAreaSector);
    ASSERT_EQ(active[0]->PresetCount(), 2);
    // The order matters: slot 82 comes first, then 81.
    EXPECT_EQ(PresetSlot(active[0]->Preset(0)), 82);
    EXPECT_EQ(PresetSlot(active[0]->Preset(1)), 81);
    EXPECT_EQ(PresetSlot(active[1]->Preset(0)), 83);
    EXPECT_EQ(active[1]->LifetimeBase(), 700);
    EXPECT_EQ(AreaOf(active[1]->PositionArea()).x, 50.0f);
    EXPECT_EQ(AreaOf(active[1]->PositionArea()).y, -20.0f);
}
