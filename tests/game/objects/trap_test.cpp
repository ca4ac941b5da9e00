// Traps on a small level with the generated cone image: the charge that
// grows a new projectile, the trigger and shake, the launch spread, bursts
// of reload pauses with a long pause after them, a trap leaving the range
// while shaking, and a kept projectile that goes away without exploding;
// and the generated level of riders, fish and traps played for a while.
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "game/effects/builtin_presets.hpp"
#include "game/objects/bomb_bird.hpp"
#include "game/objects/bullet.hpp"
#include "game/objects/fish_warrior.hpp"
#include "game/objects/trap.hpp"
#include "tests/game/objects/enemy_level_fixture.hpp"
#include "tools/datagen/content/rider_trap_data.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/bomb_bird_test_access.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/fish_warrior_test_access.hpp"
#include "tests/support/random_state.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/trap_test_access.hpp"

namespace {

using MapWriter::Byte;
using MapWriter::I16;
using MapWriter::I32;
using MapWriter::U16;
using MapWriter::U32;

using TestSupport::RandomStateBefore;

struct TrapLevel : ObjectsTest::EnemyLevel {
    // A forest cone trap (kind 1) at (300, 200) with the given properties,
    // out of reach of the hero's first place.
    uint16_t AddTrap(std::vector<MapWriter::Property> properties)
    {
        properties.push_back(Byte(PROP_TRAP_KIND, 1));
        return Add(kTypeTrap, 300, 200, 24, 32, properties, {MapWriter::String(PROP_IMAGE, DataGen::kConeImageName)});
    }
    cTrap* StartTrap(uint16_t number, float heroX = 100.0f)
    {
        Start(heroX, kFloorY);
        auto* trap = Object<cTrap>(number);
        EXPECT_NE(trap, nullptr);
        return trap;
    }
    // Kept after the launch, flung sideways out of the view, never
    // exploding by time.
    uint16_t AddKeptTrap(int32_t reload)
    {
        return AddTrap({I32(PROP_TRAP_AUTO_FIRE_TIME, 50), I32(PROP_TRAP_SHAKE_TIME, 0), Byte(PROP_TRAP_KEEP, 1),
                        I16(PROP_TRAP_LAUNCH_VELOCITY_X, 3000), I32(PROP_TRAP_RELOAD_TIME, reload)});
    }
    // Ticks until the trap's state is the given one; false after the limit.
    bool TickUntil(cTrap* trap, int32_t state, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (trap->State() == state)
                return true;
            Tick();
        }
        return trap->State() == state;
    }
};

}  // namespace

TEST_F(TrapLevel, ANewProjectileGrowsOverTheChargeTime)
{
    const uint16_t number =
        AddTrap({I32(PROP_TRAP_CHARGE_TIME, 1000), I32(PROP_TRAP_AUTO_FIRE_TIME, 100), I32(PROP_TRAP_SHAKE_TIME, 0),
                 I32(PROP_TRAP_RELOAD_TIME, 500), I32(PROP_TRAP_EXPLODE_TIME, 2000)});
    cTrap* trap = StartTrap(number);
    ASSERT_NE(trap, nullptr);
    // Init arms it with a full-size projectile whatever the charge time.
    ASSERT_NE(trap->HeldProjectile(), nullptr);
    EXPECT_EQ(trap->HeldProjectile()->GetWidth(), 24.0f);
    EXPECT_EQ(trap->HeldProjectile()->GetHeight(), 32.0f);
    ASSERT_TRUE(TickUntil(trap, TRAP_CHARGE));
    int charged = 0;
    while (trap->State() == TRAP_CHARGE) {
        Tick();
        cBullet* held = trap->HeldProjectile();
        ASSERT_NE(held, nullptr);
        if (trap->State() == TRAP_CHARGE) {
            EXPECT_FLOAT_EQ(held->GetWidth(), 24.0f * float(TrapOf(*trap).stateTimer) / 1000.0f) << TrapOf(*trap).stateTimer;
            ++charged;
        }
    }
    EXPECT_EQ(charged, 100);
    EXPECT_EQ(trap->State(), TRAP_ARMED);
    EXPECT_EQ(trap->HeldProjectile()->GetWidth(), 24.0f);
}

TEST_F(TrapLevel, AHeroBelowMakesItShakeThenFire)
{
    const uint16_t number = AddTrap(
        {I16(PROP_TRAP_TRIGGER_DISTANCE_X, 60), I16(PROP_TRAP_TRIGGER_DISTANCE_Y, 400), I32(PROP_TRAP_SHAKE_TIME, 500),
         I16(PROP_TRAP_SHAKE_AMPLITUDE_X, 3), I16(PROP_TRAP_SHAKE_AMPLITUDE_Y, 2), I16(PROP_TRAP_ACCELERATION_Y, 30),
         I16(PROP_TRAP_LAUNCH_VELOCITY_Y, 50), I32(PROP_TRAP_RELOAD_TIME, 1000), I32(PROP_TRAP_EXPLODE_TIME, 3000)});
    cTrap* trap = StartTrap(number);
    ASSERT_NE(trap, nullptr);
    Tick(50);
    EXPECT_EQ(trap->State(), TRAP_ARMED);  // the hero is 200 px to the side
    const vec2 centre = trap->GetCenter();
    Hero()->MoveTo(centre.x + 20.0f, kFloorY);
    ASSERT_TRUE(TickUntil(trap, TRAP_SHAKE, 5));
    cBullet* held = trap->HeldProjectile();
    ASSERT_NE(held, nullptr);
    bool moved = false;
    int shook = 0;
    while (trap->State() == TRAP_SHAKE && shook < 100) {
        Tick();
        ++shook;
        EXPECT_LE(std::fabs(held->GetX() - centre.x), 3.0f);
        EXPECT_LE(std::fabs(held->GetY() - centre.y), 2.0f);
        moved = moved || held->GetX() != centre.x || held->GetY() != centre.y;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(shook, 50);
    // Fired at the shake time: launched from the centre, and the trap already
    // waits for its reload.
    EXPECT_EQ(trap->State(), TRAP_RELOAD_PAUSE);
    EXPECT_EQ(trap->HeldProjectile(), nullptr);
    EXPECT_EQ(held->GetVerticalAcceleration(), 0.3f);
    EXPECT_TRUE(held->GetBulletFlags() & BULLET_TIMED);
    EXPECT_TRUE(held->GetBulletFlags() & BULLET_SURFACING);
    EXPECT_FALSE(held->GetBulletFlags() & BULLET_KEEP_OUT_OF_RANGE);
    EXPECT_EQ(held->GetExplodeTime(), 3000);
    EXPECT_EQ(held->GetLandingExplosion(), 8);  // the forest cone's
}

TEST_F(TrapLevel, TheTriggerAreaEndsStrictlyBeforeItsDistanceAfterRounding)
{
    const uint16_t number = AddTrap({I16(PROP_TRAP_TRIGGER_DISTANCE_X, 60), I16(PROP_TRAP_TRIGGER_DISTANCE_Y, 400),
                                     I32(PROP_TRAP_SHAKE_TIME, 500)});
    cTrap* trap = StartTrap(number);
    ASSERT_NE(trap, nullptr);
    const vec2 centre = trap->GetCenter();
    vec2 origin, size;
    Hero()->GetLocalBox(origin, size);
    // The hero's box corner this far to the right of and below the trap's
    // centre.
    struct Case {
        float dx, dy;
        bool triggered;
    };
    for (const Case& c : {Case{59.4f, 100.0f, true}, Case{59.6f, 100.0f, false}, Case{60.0f, 100.0f, false},
                          Case{-59.4f, 100.0f, true}, Case{-60.0f, 100.0f, false}, Case{0.0f, 399.4f, true},
                          Case{0.0f, 399.6f, false}, Case{0.0f, 400.0f, false}, Case{0.0f, -399.4f, true},
                          Case{0.0f, -400.0f, false}}) {
        Hero()->MoveTo(centre.x + c.dx - origin.x, centre.y + c.dy - origin.y);
        EXPECT_EQ(trap->IsTriggered(), c.triggered) << c.dx << ", " << c.dy;
    }
}

TEST_F(TrapLevel, AutoFireWaitsUntilTheStateTimerExceedsAPositiveTime)
{
    // No trigger distances: only the auto-fire time can trigger it.
    const uint16_t number =
        AddTrap({I32(PROP_TRAP_AUTO_FIRE_TIME, 50), I32(PROP_TRAP_SHAKE_TIME, 0), I32(PROP_TRAP_RELOAD_TIME, 1000)});
    cTrap* trap = StartTrap(number);
    ASSERT_NE(trap, nullptr);
    ASSERT_TRUE(TickUntil(trap, TRAP_ARMED));
    // The timer grows by 10 an update: 10 to 50 do not exceed 50, 60 does.
    TrapOf(*trap).stateTimer = 0;
    int armed = 0;
    while (trap->State() == TRAP_ARMED && armed < 100) {
        Tick();
        ++armed;
    }
    EXPECT_EQ(armed, 6);
    EXPECT_EQ(trap->State(), TRAP_RELOAD_PAUSE);

    struct Case {
        int32_t autoFireTime;
        uint32_t timer;
        bool triggered;
    };
    for (const Case& c : {Case{50, 49, false}, Case{50, 50, false}, Case{50, 51, true}, Case{1, 1, false},
                          Case{1, 2, true}, Case{0, 0, false}, Case{0, 1, false}, Case{0, 100000, false},
                          Case{-1, 0, false}, Case{-1, 100000, false}}) {
        TrapOf(*trap).autoFireTime = c.autoFireTime;
        TrapOf(*trap).stateTimer = c.timer;
        EXPECT_EQ(trap->IsTriggered(), c.triggered) << c.autoFireTime << " at " << c.timer;
    }
}

TEST_F(TrapLevel, TheLaunchSpreadStaysWithinLaunchMinus100AndLaunchPlus99)
{
    const uint16_t number = AddTrap({I16(PROP_TRAP_LAUNCH_VELOCITY_X, 150), I16(PROP_TRAP_LAUNCH_RANDOM_X, 100),
                                     I16(PROP_TRAP_LAUNCH_VELOCITY_Y, -200), I16(PROP_TRAP_LAUNCH_RANDOM_Y, 50),
                                     I32(PROP_TRAP_RELOAD_TIME, 1000)});
    cTrap* trap = StartTrap(number);
    ASSERT_NE(trap, nullptr);
    cBullet* bullet = trap->HeldProjectile();
    ASSERT_NE(bullet, nullptr);
    const auto fire = [&](int32_t randomState) {
        gRandomState = randomState;
        TrapOf(*trap).heldProjectile.Set(bullet);
        trap->Fire();
        return vec2{bullet->velocity.x * 100.0f, bullet->velocity.y * 100.0f};
    };
    // The horizontal spread is drawn second: its extremes.
    const int32_t lowest = RandomStateBefore(uint32_t(RandomStateBefore(0x80000000u)));
    const int32_t highest = RandomStateBefore(uint32_t(RandomStateBefore(0x7FFFFFFFu)));
    EXPECT_NEAR(fire(lowest).x, 50.0f, 1e-3f);
    EXPECT_NEAR(fire(highest).x, 249.0f, 1e-3f);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 2000; ++i) {
        const vec2 v = fire(gRandomState);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        ASSERT_NEAR(v.x, std::round(v.x), 1e-3f);
    }
    EXPECT_GE(minX, 49.999f);
    EXPECT_LE(maxX, 249.001f);
    EXPECT_GT(maxX - minX, 190.0f);
    EXPECT_GE(minY, -250.001f);
    EXPECT_LE(maxY, -150.999f);
}

TEST_F(TrapLevel, ABurstOfTwoWaitsTwoReloadPausesThenALongOne)
{
    const uint16_t number =
        AddTrap({I32(PROP_TRAP_AUTO_FIRE_TIME, 50), I32(PROP_TRAP_SHAKE_TIME, 0), I32(PROP_TRAP_RELOAD_TIME, 100),
                 U16(PROP_TRAP_BURST_COUNT, 2), U32(PROP_TRAP_LONG_PAUSE, 500), I32(PROP_TRAP_EXPLODE_TIME, 100)});
    cTrap* trap = StartTrap(number);
    ASSERT_NE(trap, nullptr);
    std::vector<int32_t> pauses;
    std::vector<int> lengths;
    int32_t previous = trap->State();
    int since = 0;
    for (int tick = 0; tick < 2000 && pauses.size() < 7; ++tick) {
        Tick();
        ++since;
        if (trap->State() == previous)
            continue;
        if (previous == TRAP_RELOAD_PAUSE || previous == TRAP_LONG_PAUSE)
            lengths.push_back(since);
        if (trap->State() == TRAP_RELOAD_PAUSE || trap->State() == TRAP_LONG_PAUSE)
            pauses.push_back(trap->State());
        previous = trap->State();
        since = 0;
    }
    const std::vector<int32_t> expected{TRAP_RELOAD_PAUSE, TRAP_RELOAD_PAUSE, TRAP_LONG_PAUSE, TRAP_RELOAD_PAUSE,
                                        TRAP_RELOAD_PAUSE, TRAP_LONG_PAUSE,   TRAP_RELOAD_PAUSE};
    EXPECT_EQ(pauses, expected);
    // A pause ends once its timer exceeds its time: 11 and 51 updates.
    ASSERT_GE(lengths.size(), 6u);
    const std::vector<int> expectedLengths{11, 11, 51, 11, 11, 51};
    EXPECT_EQ(std::vector<int>(lengths.begin(), lengths.begin() + 6), expectedLengths);
}

TEST_F(TrapLevel, LeavingTheRangeWhileShakingTakesTheProjectileAwayAndReloads)
{
    const uint16_t number = AddTrap({I16(PROP_TRAP_TRIGGER_DISTANCE_X, 60), I16(PROP_TRAP_TRIGGER_DISTANCE_Y, 400),
                                     I32(PROP_TRAP_SHAKE_TIME, 2000), I32(PROP_TRAP_RELOAD_TIME, 300)});
    cTrap* trap = StartTrap(number, 320.0f);
    ASSERT_NE(trap, nullptr);
    ASSERT_TRUE(TickUntil(trap, TRAP_SHAKE, 5));
    const cObjectHandle shot(trap->HeldProjectile());
    ASSERT_NE(shot.Get(), nullptr);
    Hero()->MoveTo(2500.0f, kFloorY);
    Tick(2);
    EXPECT_FALSE(trap->HasFlag(INSTANCE_ACTIVE));
    EXPECT_EQ(trap->State(), TRAP_RELOAD_PAUSE);
    EXPECT_EQ(trap->HeldProjectile(), nullptr);
    EXPECT_EQ(shot.Get(), nullptr);  // removed by the world
    // Back in range it finishes the pause and arms a new projectile.
    Hero()->MoveTo(100.0f, kFloorY);
    ASSERT_TRUE(TickUntil(trap, TRAP_ARMED, 100));
    Tick();
    EXPECT_NE(trap->HeldProjectile(), nullptr);
}

TEST_F(TrapLevel, AKeptProjectileRemovedWithoutExplodingLetsTheTrapReload)
{
    cTrap* trap = StartTrap(AddKeptTrap(300));
    ASSERT_NE(trap, nullptr);
    ASSERT_TRUE(TickUntil(trap, TRAP_FIRED, 20));
    const cObjectHandle shot(trap->HeldProjectile());
    ASSERT_NE(shot.Get(), nullptr);
    // It leaves the range 300 updates after the view and is removed without
    // exploding; the trap learns of it and reloads.
    for (int tick = 0; tick < 600 && shot.Get() != nullptr; ++tick)
        Tick();
    EXPECT_EQ(shot.Get(), nullptr);
    Tick();
    EXPECT_EQ(trap->State(), TRAP_RELOAD_PAUSE);
    EXPECT_EQ(trap->HeldProjectile(), nullptr);
    EXPECT_TRUE(TickUntil(trap, TRAP_ARMED, 100));
}

TEST_F(TrapLevel, WithoutAReloadTimeATrapWhoseKeptProjectileIsGoneEnds)
{
    cTrap* trap = StartTrap(AddKeptTrap(0));
    ASSERT_NE(trap, nullptr);
    ASSERT_TRUE(TickUntil(trap, TRAP_FIRED, 20));
    auto* shot = trap->HeldProjectile();
    ASSERT_NE(shot, nullptr);
    // Kept out of range for good; taken away by other means (a kick that
    // leaves the view), the trap shoots no more.
    ASSERT_TRUE(shot->GetBulletFlags() & BULLET_KEEP_OUT_OF_RANGE);
    InstanceFields(shot).flags &= uint16_t(~INSTANCE_ENABLED);
    Tick(2);
    EXPECT_EQ(trap->State(), TRAP_DONE);
    EXPECT_EQ(trap->HeldProjectile(), nullptr);
}

using RiderTrapLevel = ObjectsTest::LevelFixture;

TEST_F(RiderTrapLevel, TheGeneratedLevelLoadsEveryRiderFishAndTrapWithItsPreset)
{
    RiderTrapLevel& level = *this;
    level.Load(std::string(TestSupport::GameDataDir()) + "/data/maps/riders_traps.map");
    ASSERT_NE(level.Hero(), nullptr);
    level.context.GetCamera().SetSnap(true);
    int birds = 0, fish = 0, traps = 0;
    for (uint32_t i = 0; i < level.context.GetWorld()->GetObjectList().count; ++i) {
        cInstance* object = level.context.GetWorld()->GetObjectList().At<cInstance>(i);
        if (auto* bird = dynamic_cast<cBombBird*>(object)) {
            ++birds;
            EXPECT_NE(BirdOf(bird).birdPreset, nullptr);
            EXPECT_TRUE(BirdOf(bird).birdPreset->HasBomb());
        } else if (auto* swimmer = dynamic_cast<cFishWarrior*>(object)) {
            ++fish;
            ASSERT_NE(FishOf(swimmer).fishPreset, nullptr);
            EXPECT_TRUE(FishOf(swimmer).fishPreset->Has(FISH_SWIM)) << int(FishOf(swimmer).kind);
        } else if (auto* trap = dynamic_cast<cTrap*>(object)) {
            ++traps;
            EXPECT_FALSE(TrapOf(*trap).landSound.empty()) << int(trap->Kind());
            EXPECT_NE(trap->NewProjectile(), nullptr);
        }
    }
    EXPECT_EQ(birds, 1);
    EXPECT_EQ(fish, 5);
    EXPECT_EQ(traps, 2);
    EXPECT_EQ(level.context.GetEnemiesTotal(), 6);
    // A few seconds of play with the hero standing still.
    level.Tick(600);
    EXPECT_NE(level.Hero(), nullptr);
}

// What each kind adds at the launch: the trail (its builtin preset, rate,
// lifetime and range, starting 200 ms late on a ring of radius 8) and the
// explosion kinds, 0 leaving the projectile's own; a spinning launch starts
// between 90 and 180 degrees at a spin of 20; the projectile then stays 300
// ticks out of view.
TEST_F(TrapLevel, EveryKindLaunchesWithItsTrailAndExplosions)
{
    struct Case {
        uint8_t kind;
        int preset;  // -1 no trail
        float rate;
        int32_t lifetime, range;
        uint8_t landing, hit;  // 0: the projectile's own
    };
    const Case cases[] = {
        {0, 78, 30.0f, 300, 100, 0, 9}, {1, -1, 0, 0, 0, 8, 0}, {2, -1, 0, 0, 0, 0, 7}, {3, 67, 30.0f, 300, 100, 0, 5},
        {4, -1, 0, 0, 0, 0, 6},         {5, -1, 0, 0, 0, 0, 0}, {6, -1, 0, 0, 0, 0, 0}, {7, 79, 70.0f, 200, 200, 0, 10},
    };
    std::vector<uint16_t> numbers;
    for (const Case& c : cases)
        numbers.push_back(Add(kTypeTrap, 150.0f + 30.0f * float(c.kind), 200, 24, 32,
                              {Byte(PROP_TRAP_KIND, c.kind), I32(PROP_TRAP_AUTO_FIRE_TIME, 50),
                               I32(PROP_TRAP_SHAKE_TIME, 0), I32(PROP_TRAP_RELOAD_TIME, 100000),
                               I32(PROP_TRAP_EXPLODE_TIME, 100000), Byte(PROP_TRAP_SPIN, 1)},
                              {MapWriter::String(PROP_IMAGE, DataGen::kConeImageName)}));
    Start(100.0f, kFloorY);
    std::vector<cBullet*> held;
    std::vector<std::pair<uint8_t, uint8_t>> own;
    for (const uint16_t number : numbers) {
        auto* trap = Object<cTrap>(number);
        ASSERT_NE(trap, nullptr);
        cBullet* bullet = trap->HeldProjectile();
        ASSERT_NE(bullet, nullptr) << number;
        held.push_back(bullet);
        own.emplace_back(bullet->GetLandingExplosion(), bullet->GetHitExplosion());
    }
    // The angle each projectile has at the end of the tick its trap fires.
    std::vector<float> angles(std::size(cases), -1.0f);
    for (int tick = 0; tick < 20; ++tick) {
        Tick();
        for (size_t i = 0; i < std::size(cases); ++i)
            if (angles[i] < 0.0f && Object<cTrap>(numbers[i])->State() != TRAP_ARMED)
                angles[i] = held[i]->GetAngle();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto* trap = Object<cTrap>(numbers[i]);
        ASSERT_EQ(trap->State(), TRAP_RELOAD_PAUSE) << int(c.kind);
        const cBullet* bullet = held[i];
        EXPECT_EQ(bullet->GetLandingExplosion(), c.landing != 0 ? c.landing : own[i].first) << int(c.kind);
        EXPECT_EQ(bullet->GetHitExplosion(), c.hit != 0 ? c.hit : own[i].second) << int(c.kind);
        EXPECT_EQ(bullet->GetOutOfRangeLimit(), 300) << int(c.kind);
        EXPECT_FLOAT_EQ(bullet->GetSpin(), 20.0f) << int(c.kind);
        // The projectile turns once on the tick of the launch, after it.
        EXPECT_GE(angles[i] - 20.0f, 90.0f) << int(c.kind);
        EXPECT_LT(angles[i] - 20.0f, 180.0f) << int(c.kind);
        ASSERT_EQ(bullet->GetTrail() != nullptr, c.preset >= 0) << int(c.kind);
        if (c.preset < 0)
            continue;
        const cParticleEmitter& trail = *bullet->GetTrail();
        EXPECT_EQ(trail.Preset(0), gBuiltinParticlePresets[c.preset]) << int(c.kind);
        EXPECT_FLOAT_EQ(trail.Rate(), c.rate) << int(c.kind);
        EXPECT_EQ(trail.LifetimeBase(), c.lifetime) << int(c.kind);
        EXPECT_EQ(trail.LifetimeRange(), c.range) << int(c.kind);
        EXPECT_EQ(trail.Delay(), 200) << int(c.kind);
        EXPECT_FLOAT_EQ(AreaOf(trail.PositionArea()).outerRadius, 8.0f) << int(c.kind);
    }
}
