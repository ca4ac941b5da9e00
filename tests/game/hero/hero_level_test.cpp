// The hero on the generated test level, steered by scripted key presses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/bullet.hpp"
#include "game/objects/lose_trigger.hpp"
#include "game/objects/press_unit.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/res_ids.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/game_test_app.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/world_test_access.hpp"

using HeroTest::HeroLevel;

namespace {

TEST(HeroLevel, ConfigurationComesFromCatIni)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    EXPECT_EQ(hero.GetAnimation(HERO_RUN).frames, 8);
    EXPECT_EQ(hero.GetAnimation(HERO_STAND).time, 120);  // 1200 ms in ticks
    EXPECT_EQ(hero.GetAnimation(HERO_CROUCH).bbys, 30);
    EXPECT_EQ(hero.GetAnimation(HERO_WIN).bbys, 44);  // from the section "default"
    for (int action = 0; action < kHeroActionCount; ++action)
        EXPECT_NE(hero.GetAnimation(HeroAction(action)).image, nullptr) << action;
    EXPECT_EQ(hero.GetAmbientSound(AMBIENT_RUN).name, "HERO_RUN");
    EXPECT_EQ(hero.GetAmbientSound(AMBIENT_AIR_WARNING).period, 1000);
    EXPECT_NE(hero.GetAirChargeLoop().entry, nullptr);
    EXPECT_NE(hero.GetWaterIdleLoop().entry, nullptr);
    EXPECT_EQ(hero.GetCollisionCategory(), 1);
    EXPECT_EQ(hero.GetProto()->flags & 0x000F, 0x000F);
    EXPECT_TRUE(hero.GetEmitter(EMITTER_RUN_DUST).IsActive());
    EXPECT_EQ(hero.GetEmitter(EMITTER_RUN_DUST).Duration(), -1);
}

TEST(HeroLevel, NoControlForTheFirst151UpdatesThenRunningMovesRight)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.Press(CONTROL_RIGHT);
    const float startX = hero.GetX();
    for (int tick = 1; tick <= 151; ++tick) {
        level.Tick();
        ASSERT_EQ(hero.GetX(), startX) << "tick " << tick;
        EXPECT_EQ(hero.ApplyImpulse(vec2{0, -1}, vec2{0, -1}, 500), tick == 151) << "tick " << tick;
        if (tick == 151)
            hero.velocity = {0, 0};  // undo the accepted impulse
    }
    EXPECT_EQ(HeroTestAccess::Life(hero).spawning, 0);
    EXPECT_EQ(HeroTestAccess::Land(hero).airborne, 0);
    EXPECT_NEAR(level.Bottom(), 200.0f, 0.01f);

    float lastX = hero.GetX();
    for (int tick = 0; tick < 30; ++tick) {
        level.Tick();
        EXPECT_GT(hero.GetX(), lastX);
        lastX = hero.GetX();
    }
    // Running speed settles at the cap: 3.0 * 0.9 + 1 clamps to 3.0.
    EXPECT_FLOAT_EQ(hero.velocity.x, 3.0f);
    EXPECT_EQ(hero.GetAction(), HERO_RUN);
    EXPECT_EQ(HeroTestAccess::Land(hero).facing, 0);

    // Walking settles where damping takes the 0.1 of each tick away again;
    // turning stops at once.
    level.Press(CONTROL_WALK_KEY);
    level.Tick(100);
    EXPECT_NEAR(hero.velocity.x, 1.0f, 0.001f);
    EXPECT_EQ(hero.GetAction(), HERO_WALK);
    level.Press(CONTROL_LEFT);
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Land(hero).facing, 1);
    EXPECT_FLOAT_EQ(hero.velocity.x, -0.1f);
}

TEST(HeroLevel, OneJumpFollowsTheVelocityAndBoost)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Tick(5);
    ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 0);
    ASSERT_EQ(hero.velocity.y, 0.0f);

    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    level.Release(CONTROL_JUMP_KEY);
    float vy = 0.0f * 0.9f + 0.6f - 3.0f;
    EXPECT_FLOAT_EQ(hero.velocity.y, vy);
    EXPECT_EQ(hero.GetAction(), HERO_JUMP_UP);
    EXPECT_EQ(HeroTestAccess::Land(hero).impulseState, 1);
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksLeft, 50u);

    // Damping, gravity and the boost share of the 50 ticks left.
    float y = hero.GetY();
    for (uint32_t left = 50; left >= 1 && vy < 0.0f; --left) {
        vy = vy * 0.9f + 0.6f;
        vy += -1.7f * (float(left) / 50.0f);
        level.Tick();
        y += vy;
        ASSERT_FLOAT_EQ(hero.velocity.y, vy) << "boost tick with " << left << " left";
        ASSERT_FLOAT_EQ(hero.GetY(), y);
    }
    EXPECT_EQ(HeroTestAccess::Land(hero).airborne, 1);
    // It comes down onto the floor again.
    level.Tick(200);
    EXPECT_EQ(HeroTestAccess::Land(hero).airborne, 0);
    EXPECT_EQ(HeroTestAccess::Land(hero).impulseState, 0);
    EXPECT_NEAR(level.Bottom(), 200.0f, 0.01f);
}

TEST(HeroLevel, TheDoubleJumpWaitsUntilFewerThan40BoostTicksAreLeft)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Tick(5);
    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    level.Release(CONTROL_JUMP_KEY);
    // Up taps while 40 or more ticks are left do nothing; the first tap
    // after that jumps again.
    uint32_t leftAtDoubleJump = 0;
    for (int tap = 0; tap < 10 && !HeroTestAccess::Land(hero).doubleJumpUsed; ++tap) {
        const uint32_t left = HeroTestAccess::Land(hero).boostTicksLeft;
        const float vy = hero.velocity.y;
        level.Press(CONTROL_UP);
        level.Tick();
        level.Release(CONTROL_UP);
        if (HeroTestAccess::Land(hero).doubleJumpUsed) {
            leftAtDoubleJump = left;
            // Damped, pulled by gravity, then 2 up at once and the first
            // tick of its boost of 1.3.
            EXPECT_NEAR(hero.velocity.y, vy * 0.9f + 0.6f - 2.0f - 1.3f, 1e-4f);
        } else
            EXPECT_GE(left, 40u);
        level.Tick();
    }
    EXPECT_EQ(leftAtDoubleJump, 38u);  // taps fall on every second tick: 50, 48, ..., 40, 38
    EXPECT_EQ(HeroTestAccess::Land(hero).doubleJumpUsed, 1);
    EXPECT_EQ(hero.GetAction(), HERO_JUMP_DOUBLE);
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksLeft, 48u);  // its boost started at once, one tick ago
    EXPECT_FLOAT_EQ(hero.GetRotation(), -16.0f);  // spinning while facing right
    level.Press(CONTROL_DOWN);
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksLeft, 47u);  // no second double jump
    // Nor later, once fewer than 40 boost ticks are left.
    level.Release(CONTROL_DOWN);
    level.Tick(10);
    const uint32_t left = HeroTestAccess::Land(hero).boostTicksLeft;
    ASSERT_LT(left, 40u);
    ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 1);
    level.Press(CONTROL_UP);
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksLeft, left - 1);
}

TEST(HeroLevel, FallingSettlesAtSixPerTick)
{
    MapWriter::HeroLevelLayout layout;
    layout.heroX = -600;
    layout.heroY = -3000;
    HeroLevel level(layout);
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Tick(200);
    ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 1);
    EXPECT_NEAR(hero.velocity.y, 6.0f, 0.001f);
    EXPECT_EQ(hero.GetAction(), HERO_JUMP_DOWN);
}

TEST(HeroLevel, LandsOnTheRaisedOneWayPlatform)
{
    MapWriter::HeroLevelLayout layout;
    layout.heroX = 280;
    layout.heroY = -100;
    HeroLevel level(layout);
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Tick(20);
    EXPECT_EQ(HeroTestAccess::Land(hero).airborne, 0);
    EXPECT_NEAR(level.Bottom(), layout.platformY, 0.01f);
    EXPECT_EQ(hero.GetAction(), HERO_STAND);

    // From the floor below, a jump passes up through it and lands on top.
    MapWriter::HeroLevelLayout below;
    below.heroX = 280;
    HeroLevel under(below);
    under.SkipSpawn();
    under.Tick(5);
    under.Press(CONTROL_JUMP_KEY);
    under.Tick();
    under.Release(CONTROL_JUMP_KEY);
    under.Tick(150);
    EXPECT_EQ(HeroTestAccess::Land(*under.hero).airborne, 0);
    EXPECT_NEAR(under.Bottom(), below.platformY, 0.01f);
}

TEST(HeroLevel, TheWallsStopTheHero)
{
    MapWriter::HeroLevelLayout layout;
    layout.heroX = 800;
    HeroLevel level(layout);
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Press(CONTROL_RIGHT);
    level.Tick(100);
    EXPECT_NEAR(hero.GetX() + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero), layout.wallRightX, 0.01f);
}

TEST(HeroLevel, TheTimeLimitLeadsToDeathState3AndOneTimeOut)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    const uint16_t limitSeconds = 2;
    std::memcpy(&WorldTestAccess::Settings(level.harness.World())[SETTING_TIME_LIMIT], &limitSeconds, 2);
    level.Tick(200);  // play time 2000 ms: not yet past the limit
    EXPECT_EQ(hero.GetDeathState(), DEATH_NONE);
    level.Tick();
    EXPECT_EQ(hero.GetDeathState(), DEATH_TIME_OUT);
    EXPECT_EQ(level.harness.context.timeOutReports, 1);
    level.Tick(300);
    EXPECT_EQ(level.harness.context.timeOutReports, 1);
    EXPECT_EQ(level.harness.context.GetLives(), 3);
    EXPECT_EQ(hero.GetAction(), HERO_DIE);
}

TEST(HeroLevel, TwoHitsWithin100TicksCostOnePoint)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    cContext& context = level.harness.context;
    level.SkipSpawn();
    EXPECT_TRUE(hero.OnImpact(-1.0f, &hero, vec2{0, 0}, 1));
    EXPECT_FLOAT_EQ(context.GetHealth(), 3.0f);
    level.Tick();
    EXPECT_EQ(hero.GetAction(), HERO_DAMAGE);
    level.Tick(98);
    EXPECT_FALSE(hero.OnImpact(-1.0f, &hero, vec2{0, 0}, 1));
    EXPECT_FLOAT_EQ(context.GetHealth(), 3.0f);
    // A push during the invulnerability is still applied.
    const float vx = hero.velocity.x;
    EXPECT_TRUE(hero.OnImpact(0.0f, &hero, vec2{2.0f, 0}, 1));
    EXPECT_FLOAT_EQ(hero.velocity.x, vx + 2.0f);
    level.Tick();
    EXPECT_TRUE(hero.OnImpact(-1.0f, &hero, vec2{0, 0}, 1));
    EXPECT_FLOAT_EQ(context.GetHealth(), 2.0f);
}

TEST(HeroLevel, TheLastHealthPointStartsTheDeathAndCostsALife)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    TestSupport::TestContext& context = level.harness.context;
    context.SetHealthState(1.0f, context.GetMaxHealth());
    level.SkipSpawn();
    EXPECT_TRUE(hero.OnImpact(-1.0f, &hero, vec2{0, 0}, 1));
    EXPECT_EQ(hero.GetDeathState(), DEATH_DYING);
    EXPECT_FALSE(hero.OnImpact(0.0f, &hero, vec2{1, 0}, 1));  // no pushes while dying
    level.Tick(200);
    EXPECT_EQ(hero.GetDeathState(), DEATH_DEAD);
    EXPECT_EQ(context.GetLives(), 2);
    EXPECT_EQ(level.harness.context.lifeLostReports, 1);
}

TEST(HeroLevel, GodModeTakesTheHitButNotTheHealth)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    gGodMode = true;
    EXPECT_TRUE(hero.OnImpact(-1.0f, &hero, vec2{0, 0}, 1));
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);
    EXPECT_EQ(HeroTestAccess::Life(hero).invulnerableTicks, kHeroInvulnerableTicks);
    EXPECT_EQ(HeroTestAccess::Life(hero).blinkPhase, 5);
    level.Tick();
    EXPECT_EQ(hero.GetAction(), HERO_DAMAGE);
    EXPECT_EQ(HeroTestAccess::Life(hero).blinkPhase, 4);
}

// The test level with a lose trigger right of the hero.
MapWriter::Map LevelWithLoseTrigger(const MapWriter::HeroLevelLayout& layout)
{
    MapWriter::Map map = MapWriter::MakeHeroTestLevel(layout);
    const uint16_t trigger = MapWriter::AddProto(
        map, kTypeLoseTrigger,
        {MapWriter::Byte(PROP_DYNAMIC, 1), MapWriter::Byte(PROP_UPDATED, 1),
         MapWriter::Byte(PROP_CONTACT_SHAPE, 1)});
    MapWriter::AddObject(map, trigger, 1, 100, 100, 100, 100);
    return map;
}

TEST(HeroLevel, TheLoseTriggerCostsOneLifeAndStopsTheCamera)
{
    MapWriter::HeroLevelLayout layout;
    HeroLevel level(layout);
    level.Load(LevelWithLoseTrigger(layout));
    cHero& hero = *level.hero;
    TestSupport::TestContext& context = level.harness.context;
    level.SkipSpawn();
    level.Press(CONTROL_RIGHT);
    level.Tick(60);
    EXPECT_EQ(hero.GetDeathState(), DEATH_LOST);
    EXPECT_EQ(context.GetLives(), 2);
    EXPECT_EQ(context.lifeLostReports, 1);
    EXPECT_EQ(context.IsPlayEnded(), 1);
    level.Tick(20);  // still touching: no second life
    EXPECT_EQ(context.GetLives(), 2);

    // In a level where deaths are free the loss is only reported.
    hero.Reset();
    context.SetLivesKept(true);
    for (uint32_t i = 0; i < level.harness.World().GetObjectList().count; ++i) {
        cInstance* object = level.harness.World().GetObjectList().At<cInstance>(i);
        if (object->GetProto()->type == kTypeLoseTrigger)
            hero.OnContact(object);
    }
    EXPECT_EQ(context.GetLives(), 2);
    EXPECT_EQ(context.lifeLostReports, 2);
}

TEST(HeroLevel, APressOverlappingTheHeroHurtsOnceAtTheEndOfTheTick)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    const auto pressUnit = level.MakeObject<cDynamic>(kTypePressUnit);
    cDynamic* press = pressUnit.get();
    ASSERT_NE(press, nullptr);

    // A press that only meets the hero (at t 0) moves it like terrain and
    // hurts nothing.
    cContact meets;
    meets.normal = {0, -1};
    meets.t = 0.0f;
    meets.object = press;
    vec2 pushedTo{hero.GetX(), hero.GetY() - 1}, still{0, 0};
    hero.OnCollide(&meets, &pushedTo, &still);
    EXPECT_EQ(hero.GetY(), pushedTo.y);
    EXPECT_EQ(HeroTestAccess::Life(hero).pendingDamageSource.Get(), nullptr);

    const vec2 before{hero.GetX(), hero.GetY()};
    cContact contact;
    contact.normal = {0, -1};
    contact.t = -2.0f;
    contact.object = press;
    vec2 position{hero.GetX(), hero.GetY() + 5}, velocity{0, 9};
    hero.OnCollide(&contact, &position, &velocity);
    EXPECT_EQ(hero.GetX(), before.x);  // the collision result is discarded
    EXPECT_EQ(hero.GetY(), before.y);
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);
    hero.OnCollide(&contact, &position, &velocity);  // a second contact while pending: ignored
    hero.Advance();
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 3.0f);
    EXPECT_EQ(HeroTestAccess::Life(hero).invulnerableTicks, kHeroInvulnerableTicks);
    EXPECT_EQ(HeroTestAccess::Life(hero).pendingDamageSource.Get(), nullptr);
    // While invulnerable a press neither hurts nor moves the hero, whether
    // it overlaps the hero or only meets it.
    hero.OnCollide(&contact, &position, &velocity);
    hero.Advance();
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 3.0f);
    EXPECT_EQ(hero.GetY(), before.y);
    contact.t = 0.5f;
    hero.OnCollide(&contact, &position, &velocity);
    EXPECT_EQ(hero.GetY(), before.y);
    EXPECT_EQ(HeroTestAccess::Life(hero).pendingDamageSource.Get(), nullptr);
}

TEST(HeroLevel, AKickedBulletFliesOffAndTheNextKickWaits15Ticks)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    const auto kicked = level.MakeObject<cBullet>(kTypeBullet);
    cBullet* bullet = kicked.get();
    ASSERT_NE(bullet, nullptr);
    InstanceFields(bullet).x = hero.GetX() + 30;
    InstanceFields(bullet).y = hero.GetY() - 20;
    bullet->SetBulletFlags(kBulletKickableFromAbove);
    hero.velocity.x = 2.0f;

    hero.OnContact(bullet);
    EXPECT_EQ(bullet->GetBulletFlags(), kBulletKickableFromAbove | kBulletKicked);
    EXPECT_FLOAT_EQ(bullet->velocity.x, 7.0f);
    EXPECT_FLOAT_EQ(bullet->velocity.y, -5.0f);
    EXPECT_FLOAT_EQ(bullet->GetBounce(), 1.0f);
    EXPECT_FLOAT_EQ(bullet->GetFriction(), 0.7f);
    EXPECT_EQ(HeroTestAccess::Swim(hero).kickCooldown, kHeroKickCooldown);
    EXPECT_EQ(hero.GetAction(), HERO_KICK);

    level.Tick(14);
    hero.OnContact(bullet);
    EXPECT_FLOAT_EQ(bullet->velocity.x, 7.0f);  // still waiting
    level.Tick();
    hero.velocity.x = 0.0f;
    hero.OnContact(bullet);
    EXPECT_FLOAT_EQ(bullet->velocity.x, 12.0f);

    // The hero's own bullets and rising ones are never kicked.
    const auto owned = level.MakeObject<cBullet>(kTypeBullet);
    cBullet* own = owned.get();
    own->SetBulletFlags(kBulletKickableFromAbove);
    own->SetOwner(&hero);
    level.Tick(20);
    hero.OnContact(own);
    EXPECT_EQ(own->velocity.x, 0.0f);
    own->SetOwner(nullptr);
    own->SetAcceleration(0.0f, 0.0f);
    hero.OnContact(own);
    EXPECT_EQ(own->velocity.x, 0.0f);
}

// A kicked bullet flies away from the hero's centre: right of it to the
// right, left of it to the left, straight up from right above it. The hero
// plays the kick unless an impulse is under way (a jump or a throw).
TEST(HeroLevel, AKickedBulletFliesAwayFromTheHerosCentreAndAJumpHidesTheKick)
{
    const struct {
        float d;
        int32_t impulseState;
        float vx;
        bool kickAction;
    } cases[] = {
        {30.0f, 0, 7.0f, true},  {0.5f, 0, 7.0f, true},   {0.0f, 0, 0.0f, true},   {-0.5f, 0, -7.0f, true},
        {-30.0f, 0, -7.0f, true}, {30.0f, -1, 7.0f, true}, {30.0f, 1, 7.0f, false}, {-30.0f, 2, -7.0f, false},
    };
    for (const auto& c : cases) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        const auto kicked = level.MakeObject<cBullet>(kTypeBullet);
        cBullet* bullet = kicked.get();
        ASSERT_NE(bullet, nullptr);
        InstanceFields(bullet).y = hero.GetY() - 20;
        InstanceFields(bullet).x = hero.GetX();
        InstanceFields(bullet).x += hero.GetCenter().x + c.d - bullet->GetCenter().x;
        bullet->SetBulletFlags(kBulletKickableFromAbove);
        hero.velocity.x = -2.0f;
        HeroTestAccess::Land(hero).impulseState = c.impulseState;
        const int actionBefore = hero.GetAction();
        ASSERT_NE(actionBefore, int(HERO_KICK));

        hero.OnContact(bullet);
        EXPECT_EQ(bullet->GetBulletFlags(), kBulletKickableFromAbove | kBulletKicked) << c.d;
        EXPECT_FLOAT_EQ(bullet->velocity.x, c.vx) << c.d;
        EXPECT_FLOAT_EQ(bullet->velocity.y, -5.0f) << c.d;
        EXPECT_EQ(HeroTestAccess::Swim(hero).kickCooldown, kHeroKickCooldown) << c.d;
        EXPECT_EQ(int(hero.GetAction()), c.kickAction ? int(HERO_KICK) : actionBefore) << c.d << " " << c.impulseState;
    }
}

TEST(HeroLevel, ImpulsesAreRefusedWhileWinningOrDyingAndShortOnesGiveNoBoost)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    EXPECT_TRUE(hero.ApplyImpulse(vec2{0, -1.5f}, vec2{1, -4}, 5));
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksLeft, 0u);
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksTotal, 0u);
    EXPECT_EQ(HeroTestAccess::Land(hero).impulseState, 0);
    EXPECT_TRUE(hero.ApplyImpulse(vec2{0, -1.5f}, vec2{0, 0}, 500));
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksTotal, 49u);
    EXPECT_EQ(HeroTestAccess::Land(hero).impulseState, 1);
    hero.ForceWin();
    EXPECT_EQ(level.harness.context.levelWonReports, 1);
    EXPECT_FALSE(hero.ApplyImpulse(vec2{0, -1.5f}, vec2{0, -4}, 500));
}

TEST(HeroLevel, WithTheItemsGoalMetTheHeroLandsWinsCheersAndReportsOnce)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    TestSupport::TestContext& context = level.harness.context;
    level.SkipSpawn();
    // Lifted 100 above the floor it has landed on, falling.
    InstanceFields(hero).y -= 100.0f;
    HeroTestAccess::Land(hero).airtimeTicks = 20;
    WorldTestAccess::Settings(level.harness.World())[SETTING_ITEMS_GOAL] = 1;  // and no coins: all taken
    level.Tick();
    EXPECT_EQ(hero.GetWinState(), WIN_WAITING);
    ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 1);
    int ticks = 1;
    while (hero.GetWinState() == WIN_WAITING && ticks < 200) {
        EXPECT_NE(hero.GetAction(), HERO_WIN);
        level.Tick();
        ++ticks;
    }
    ASSERT_EQ(hero.GetWinState(), WIN_ANIMATION);
    EXPECT_EQ(HeroTestAccess::Land(hero).airborne, 0);
    EXPECT_EQ(hero.GetAction(), HERO_WIN);
    while (hero.GetWinState() == WIN_ANIMATION && ticks < 400) {
        level.Tick();
        ++ticks;
    }
    ASSERT_EQ(hero.GetWinState(), WIN_CHEERING);
    EXPECT_EQ(hero.GetAction(), HERO_STAND);
    level.Tick(150);
    EXPECT_EQ(hero.GetWinState(), WIN_CHEERING);
    EXPECT_EQ(context.itemsGatheredReports, 0);
    level.Tick();
    EXPECT_EQ(hero.GetWinState(), WIN_REPORTED);
    level.Tick(50);
    EXPECT_EQ(context.itemsGatheredReports, 1);
    EXPECT_EQ(context.levelWonReports, 0);
}

// A hero who has won and then falls into a lose area keeps the win: no
// life is lost and the win is reported, whether a floor under the area
// would end his fall or none would (there the area holds him).
TEST(HeroLevel, ALoseAreaMetAfterTheWinCostsNoLifeAndTheWinIsReported)
{
    for (const bool floorBelow : {true, false}) {
        SCOPED_TRACE(floorBelow ? "a floor under the lose area" : "no floor under it");
        MapWriter::HeroLevelLayout layout;
        HeroLevel level(layout);
        // The lose area lies 500 to 700 right of the hero's start (beyond the
        // platform), from 60 to 10 above the floor; without a floor there
        // the floor ends at 400.
        MapWriter::Map map = LevelWithLoseTrigger(layout);
        map.objects.back().properties = {MapWriter::Float(PROP_X, 500), MapWriter::Float(PROP_Y, layout.floorY - 60),
                                         MapWriter::Float(PROP_WIDTH, 200), MapWriter::Float(PROP_HEIGHT, 50)};
        if (!floorBelow)
            for (cCollisionSegment& s : map.segments)
                if (s.y0 == layout.floorY && s.y1 == s.y0)
                    s.x1 = std::min(s.x1, 400.0f);
        level.Load(map);
        cHero& hero = *level.hero;
        TestSupport::TestContext& context = level.harness.context;
        level.SkipSpawn();
        WorldTestAccess::Settings(level.harness.World())[SETTING_ITEMS_GOAL] = 1;  // and no coins: all taken
        level.Tick();
        ASSERT_EQ(hero.GetWinState(), WIN_WAITING);
        // Thrown up over the lose area, as by a jump into the gate.
        InstanceFields(hero).x = 600;
        InstanceFields(hero).y = layout.floorY - 150;
        for (int i = 0; i < 600 && context.itemsGatheredReports == 0; ++i)
            level.Tick();
        EXPECT_EQ(context.itemsGatheredReports, 1);
        EXPECT_EQ(context.lifeLostReports, 0);
        EXPECT_EQ(context.GetLives(), 3);
        EXPECT_EQ(hero.GetDeathState(), DEATH_NONE);
        EXPECT_LT(hero.GetY(), layout.floorY + 50);
    }
}

// Touching the exit gate starts the win (waiting, the scale reset) only
// for a hero not winning yet; one already winning keeps its state.
TEST(HeroLevel, TheExitGateStartsTheWinOnlyOnce)
{
    const struct {
        uint8_t before, after;
        bool reset;
    } cases[] = {{WIN_NONE, WIN_WAITING, true}, {WIN_WAITING, WIN_WAITING, false}, {WIN_CHEERING, WIN_CHEERING, false}};
    for (const auto& c : cases) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        cProto proto;
        proto.type = kTypeEntrance;
        cInstance gate;
        InstanceFields(gate).proto = &proto;
        HeroTestAccess::Life(hero).winState = c.before;
        AnimTestAccess::ScaleX(AnimTestAccess::Player(hero)) = 2.0f;
        hero.OnContact(&gate);
        EXPECT_EQ(hero.GetWinState(), c.after) << int(c.before);
        EXPECT_EQ(hero.GetPlayer().GetScaleX(), c.reset ? 1.0f : 2.0f) << int(c.before);
    }
}

TEST(HeroLevel, AStandingHeroTurnsToAnIdleAnimationAfterTwoSeconds)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Tick(199);  // 1990 ms of standing
    EXPECT_EQ(hero.GetAction(), HERO_STAND);
    int32_t state = gRandomState;
    NextRandom(state, 3);
    const HeroAction expected = NextRandom(state, 100) < 50 ? HERO_IDLE2 : HERO_IDLE3_IN;
    level.Tick();
    EXPECT_EQ(hero.GetAction(), expected);
    // Any key ends the idle at once.
    level.Press(CONTROL_RIGHT);
    level.Tick();
    EXPECT_EQ(hero.GetAction(), HERO_RUN);
    EXPECT_EQ(hero.GetIdle().timeMs, 0u);
}

TEST(HeroLevel, AWaterLevelResetsTheHeroSwimmingWithFullAir)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    cWorld& world = level.harness.World();
    level.harness.context.SetAirState(level.harness.context.GetAir(), 40000.0f);
    WorldTestAccess::Settings(world)[SETTING_FLAGS] = LEVEL_HAS_WATER;
    hero.Reset();
    EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, 1);
    EXPECT_EQ(hero.GetAction(), HERO_SWIM_IDLE);
    EXPECT_EQ(HeroTestAccess::Swim(hero).inWater, 1);
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), 40000.0f);
    // With a surface line the spawn point (y 196) is below it: swimming too.
    WorldTestAccess::Settings(world)[SETTING_FLAGS] = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;
    hero.Reset();
    EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, 1);
    // Without water it stands.
    WorldTestAccess::Settings(world)[SETTING_FLAGS] = 0;
    hero.Reset();
    EXPECT_EQ(HeroTestAccess::Swim(hero).swimming, 0);
    EXPECT_EQ(hero.GetAction(), HERO_STAND);
    EXPECT_EQ(HeroTestAccess::Life(hero).spawning, 1);
    EXPECT_EQ(hero.GetMask(), kHeroTerrainMask);
    EXPECT_EQ(hero.GetResponseMask(), kHeroObjectMask);
}

// A level object whose outline carries terrain edges and that counts the
// impacts it receives.
class ImpactProbe : public cDynamic {
public:
    static std::unique_ptr<cInstance> Create() { return std::make_unique<ImpactProbe>(); }
    bool OnImpact(float force, cInstance* source, const vec2&, uint8_t) override
    {
        EXPECT_EQ(force, 0.0f);
        lastSource = source;
        ++impacts;
        return true;
    }
    int impacts = 0;
    cInstance* lastSource = nullptr;
};

constexpr int16_t kTypeOtherOwner = 951;
const ObjectFactoryEntry kProbeTable[] = {{kTypeDestroySurface, &ImpactProbe::Create},
                                          {kTypeOtherOwner, &ImpactProbe::Create}};

// A block of the given type from (left, top) to the floor, its top and the
// side facing the hero as terrain on its edges.
void AddEdgeBlock(MapWriter::Map& map, int16_t type, float left, float top, float width, bool faceLeft)
{
    const uint16_t proto = MapWriter::AddProto(map, type,
                                               {MapWriter::Byte(PROP_DYNAMIC, 1),
                                                MapWriter::Byte(PROP_UPDATED, 1),
                                                MapWriter::Byte(PROP_SWITCHABLE_EDGES, 1)});
    const float floorY = MapWriter::HeroLevelLayout{}.floorY;
    MapWriter::AddObject(map, proto, 1, left, top, width, floorY - top);
    const float right = left + width;
    const uint8_t edge = SEGMENT_SOLID | SEGMENT_SWITCHABLE;
    map.segments.push_back({left, top, right, top, 10, edge, 0});
    if (faceLeft)
        map.segments.push_back({left, floorY, left, top, 11, edge, 0});
    else
        map.segments.push_back({right, top, right, floorY, 12, edge, 0});
}

TEST(HeroLevel, EdgeOwnersFeelTheHeroAndBreakableOnesOnlyAFastHit)
{
    MapWriter::HeroLevelLayout layout;
    HeroLevel level(layout);
    InstallObjectFactory(kProbeTable, 2);
    MapWriter::Map map = MapWriter::MakeHeroTestLevel(layout);
    AddEdgeBlock(map, kTypeDestroySurface, 100, 150, 60, true);
    AddEdgeBlock(map, kTypeOtherOwner, -160, 150, 60, false);
    level.Load(map);
    cHero& hero = *level.hero;
    ImpactProbe* breakable = nullptr;
    ImpactProbe* other = nullptr;
    for (uint32_t i = 0; i < level.harness.World().GetObjectList().count; ++i) {
        cInstance* object = level.harness.World().GetObjectList().At<cInstance>(i);
        if (auto* probe = dynamic_cast<ImpactProbe*>(object))
            (object->GetProto()->type == kTypeOtherOwner ? other : breakable) = probe;
    }
    ASSERT_NE(breakable, nullptr);
    ASSERT_NE(other, nullptr);
    level.SkipSpawn();

    // Running into the breakable side at 3 per tick leaves it whole.
    level.Press(CONTROL_RIGHT);
    level.Tick(60);
    EXPECT_NEAR(hero.GetX() + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero), 100.0f, 0.01f);
    EXPECT_EQ(breakable->impacts, 0);
    // Any other owner is told of every touch.
    level.Press(CONTROL_LEFT);
    level.Tick(100);
    EXPECT_NEAR(hero.GetX() + InstanceTestAccess::BoxX(hero), -100.0f, 0.01f);
    EXPECT_GT(other->impacts, 0);
    EXPECT_EQ(other->lastSource, &hero);
    level.Release(CONTROL_LEFT);
    level.Release(CONTROL_RIGHT);

    // Falling onto the breakable top from 100 above (left of the platform)
    // hits it at more than 4.
    InstanceFields(hero).x = 105;
    InstanceFields(hero).y = 50;
    hero.velocity = {0, 0};
    level.Tick(60);
    EXPECT_EQ(HeroTestAccess::Land(hero).airborne, 0);
    EXPECT_NEAR(level.Bottom(), 150.0f, 0.01f);
    EXPECT_EQ(breakable->impacts, 1);  // the landing only; standing on it is slow

    // Met on its top, it breaks only when hit faster than 4 along the
    // normal.
    const struct {
        vec2 velocity;
        bool breaks;
    } hits[] = {{{0, 3.9f}, false}, {{0, 4.0f}, false}, {{0, 4.1f}, true}, {{5.0f, 3.0f}, false}, {{0, -4.1f}, false}};
    for (const auto& h : hits) {
        const int impacts = breakable->impacts;
        cCollisionSegment top{100, 150, 160, 150, 10, SEGMENT_SOLID | SEGMENT_SWITCHABLE, 0};
        cContact contact;
        contact.segment = &top;
        contact.normal = {0, -1};
        hero.velocity = h.velocity;
        hero.HitSegmentOwner(contact);
        EXPECT_EQ(breakable->impacts - impacts, h.breaks ? 1 : 0) << h.velocity.x << " " << h.velocity.y;
    }
}

TEST(HeroLevel, OnIceTheHeroGathersSpeedSlowlyAndSlidesOn)
{
    MapWriter::HeroLevelLayout layout;
    layout.floorFlags = SEGMENT_SOLID | 0x04;
    HeroLevel level(layout);
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Press(CONTROL_RIGHT);
    level.Tick(100);
    // v = 0.99 v + 0.04 per tick from 0: 4 (1 - 0.99^100) after 100 ticks.
    EXPECT_NEAR(hero.velocity.x, 4.0f * (1.0f - std::pow(0.99f, 100.0f)), 0.01f);
    level.Release(CONTROL_RIGHT);
    const float sliding = hero.velocity.x;
    level.Tick(50);
    EXPECT_NEAR(hero.velocity.x, sliding * std::pow(0.99f, 50.0f), 0.01f);
    EXPECT_GT(hero.velocity.x, 1.0f);
}

TEST(HeroLevel, RunningOnDustyGroundRaisesDust)
{
    MapWriter::HeroLevelLayout layout;
    layout.floorFlags = SEGMENT_SOLID | 0x02;
    HeroLevel level(layout);
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Tick(20);
    EXPECT_EQ(hero.GetEmitter(EMITTER_RUN_DUST).Elapsed(), 0);
    level.Press(CONTROL_RIGHT);
    level.Tick(20);
    EXPECT_GT(hero.GetEmitter(EMITTER_RUN_DUST).Elapsed(), 0);
    EXPECT_EQ(AreaOf(hero.GetEmitter(EMITTER_RUN_DUST).PositionArea()).kind, kAreaSegment);
    EXPECT_FLOAT_EQ(AreaOf(hero.GetEmitter(EMITTER_RUN_DUST).PositionArea()).y, 200.0f);
    EXPECT_EQ(hero.GetEmitter(EMITTER_WALK_DUST).Elapsed(), 0);
}

TEST(HeroLevel, OnANarrowElevatorTheHeroWalks)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    for (const float width : {200.0f, 300.0f, 301.0f, 400.0f}) {
        const auto elevator = level.MakeObject<cDynamic>(kTypeElevator);
        ASSERT_NE(elevator, nullptr);
        InstanceFields(elevator).width = width;
        level.Press(CONTROL_RIGHT);
        for (int tick = 0; tick < 20; ++tick) {
            cContact contact;
            contact.normal = {0, -1};
            contact.t = 0.5f;
            contact.object = elevator.get();
            vec2 position{hero.GetX(), hero.GetY()}, velocity = hero.velocity;
            hero.OnCollide(&contact, &position, &velocity);
            level.Tick();
        }
        EXPECT_EQ(hero.GetAction(), width > 300 ? HERO_RUN : HERO_WALK) << width;
        level.Release(CONTROL_RIGHT);
        level.Tick(5);
    }
}

// A contact is a floor, and ends the airtime, when its normal points up
// more steeply than y = -0.2.
TEST(HeroLevel, OnlyAContactFacingUpSteeperThanAFifthIsAFloor)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    for (const float normalY : {0.0f, -0.19f, -0.2f, -0.21f, -1.0f}) {
        HeroTestAccess::Land(hero).airtimeTicks = 5;
        cContact contact;
        contact.normal = {std::sqrt(1.0f - normalY * normalY), normalY};
        contact.t = 0.5f;
        vec2 position{hero.GetX(), hero.GetY()}, velocity = hero.velocity;
        hero.OnCollide(&contact, &position, &velocity);
        EXPECT_EQ(HeroTestAccess::Land(hero).airtimeTicks, normalY < -0.2f ? 0u : 5u) << normalY;
    }
}

// A bubble source gives 100 air at each touch and charges the air sound.
TEST(HeroLevel, ABubbleSourceGivesAHundredAir)
{
    HeroLevel level;
    cHero& hero = *level.hero;
    level.harness.context.SetAirState(level.harness.context.GetAir(), 40000.0f);
    level.harness.context.SetAir(500.0f);
    const auto source = level.MakeObject<cDynamic>(kTypeBubbleSource);
    ASSERT_NE(source, nullptr);
    HeroTestAccess::Swim(hero).airRefilled = 0;
    hero.OnContact(source.get());
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), 600.0f);
    EXPECT_EQ(HeroTestAccess::Swim(hero).airRefilled, 1);
    hero.OnContact(source.get());
    EXPECT_FLOAT_EQ(level.harness.context.GetAir(), 700.0f);
}

// The first of the ids the hero's sounds get while a test records them:
// jump (three), damage (two), land.
constexpr int kHeroSoundFirstId = 40;

TEST(HeroLevel, JumpsLandingsAndHitsPlayTheirSoundsEvenInGodMode)
{
    TestSupport::TempDir appFolder;
    TestSupport::GameTestApp app{appFolder};
    auto* sounds = new TestSupport::FakeSoundManager();
    app.soundManager = sounds;  // the application deletes it
    const TestSupport::ScopedSoundIds ids({&SOUND_HERO_JUMP0, &SOUND_HERO_JUMP1, &SOUND_HERO_JUMP2, &SOUND_HERO_DAMAGE0,
                                           &SOUND_HERO_DAMAGE1, &SOUND_HERO_LAND},
                                          kHeroSoundFirstId);
    for (int id = kHeroSoundFirstId; id < kHeroSoundFirstId + 6; ++id)
        sounds->loaded[id] = "sound" + std::to_string(id);
    const auto played = [&](int first, int count) {
        int n = 0;
        for (const TestSupport::RecordedPlay& play : sounds->plays)
            n += play.id >= kHeroSoundFirstId + first && play.id < kHeroSoundFirstId + first + count;
        return n;
    };

    HeroLevel level;
    cHero& hero = *level.hero;
    level.SkipSpawn();
    level.Tick(5);
    sounds->plays.clear();
    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    level.Release(CONTROL_JUMP_KEY);
    EXPECT_EQ(played(0, 3), 1);  // one of HERO_JUMP's three variants
    EXPECT_EQ(played(5, 1), 0);
    level.Tick(150);
    EXPECT_EQ(played(5, 1), 1);  // HERO_LAND once, on touching down

    gGodMode = true;
    EXPECT_TRUE(hero.OnImpact(-1.0f, &hero, vec2{0, 0}, 1));
    EXPECT_EQ(played(3, 2), 1);  // one of HERO_DAMAGE's two variants
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);
}

// A landing sounds HERO_LAND and puffs dust only with the feet out of the
// water: not when the hero lands in water too shallow to swim in (under a
// surface at y 0, the feet below it and the box's middle above).
TEST(HeroLevel, ALandingSoundsAndPuffsOnlyOutOfTheWater)
{
    const struct {
        uint8_t flags;
        float floorY;
        bool outOfWater;
    } cases[] = {
        {0, 16.0f, true},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 16.0f, false},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, 1.0f, false},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, -1.0f, true},
        {LEVEL_HAS_WATER | LEVEL_WATER_SURFACE, -16.0f, true},
    };
    CreateBuiltinParticlePresets(nullptr);
    for (const auto& c : cases) {
        TestSupport::TempDir appFolder;
        TestSupport::GameTestApp app{appFolder};
        auto* sounds = new TestSupport::FakeSoundManager();
        app.soundManager = sounds;  // the application deletes it
        const TestSupport::ScopedSoundIds ids({&SOUND_HERO_LAND}, kHeroSoundFirstId);
        sounds->loaded[kHeroSoundFirstId] = "land";

        MapWriter::HeroLevelLayout layout;
        layout.floorY = c.floorY;
        layout.heroY = c.floorY - 4.0f;
        HeroLevel level(layout);
        cHero& hero = *level.hero;
        level.SkipSpawn();
        WorldTestAccess::Settings(level.harness.World())[SETTING_FLAGS] = c.flags;
        level.Tick(5);
        ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 0) << c.floorY;
        ASSERT_NEAR(level.Bottom(), c.floorY, 1.0f);
        const auto puffs = [&] { return level.LandingPuffs(41); };
        sounds->plays.clear();
        const int before = puffs();
        InstanceFields(hero).y -= 40.0f;
        HeroTestAccess::Land(hero).airtimeTicks = 20;
        level.Tick(40);
        ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 0) << c.floorY;
        ASSERT_EQ(HeroTestAccess::Swim(hero).swimming, 0) << c.floorY;
        EXPECT_EQ(hero.IsFeetInWater(), !c.outOfWater) << c.floorY;
        int landings = 0;
        for (const TestSupport::RecordedPlay& play : sounds->plays)
            landings += play.id == kHeroSoundFirstId;
        EXPECT_EQ(landings, c.outOfWater ? 1 : 0) << int(c.flags) << " " << c.floorY;
        EXPECT_EQ(puffs() - before, c.outOfWater ? 1 : 0) << int(c.flags) << " " << c.floorY;
    }
    DestroyBuiltinParticlePresets();
}

}  // namespace
