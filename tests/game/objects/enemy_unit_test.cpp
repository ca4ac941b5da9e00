// The enemy base on the hero's test level with the real hero: the stomp
// threshold, knock-back, armour and harmlessness, the frozen break, the
// water attack, the freeze and sleep hooks with the icy tint, the death
// drop, the preset reader and the steering probes. A test-only kind stands
// in for the real ones.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/dynamic_coin.hpp"
#include "game/objects/enemy_unit.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/enemy_unit_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/content/enemy_data.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

constexpr int16_t kTestEnemyType = 3001;

// A kind that counts its hooks and dies as the kinds do: not alive, the
// defeat counted, the drop thrown.
class TestEnemy : public cEnemyUnit {
public:
    TestEnemy()
    {
        collisionCategory = 4;
        boxFollowsAnimation = 0;
    }
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag) override
    {
        ++impacts;
        alive = 0;
        cEnemyUnit::OnImpact(force, source, point, flag);
        DropItems();
        return true;
    }
    bool IsVulnerable() override { return vulnerable; }
    void OnHeroHurt() override { ++heroHurts; }
    void Freeze() override
    {
        ++freezes;
        cEnemyUnit::Freeze();
    }
    void FallAsleep() override { ++sleeps; }
    void WakeUp() override { ++wakes; }

    int impacts = 0, heroHurts = 0, freezes = 0, sleeps = 0, wakes = 0;
    bool vulnerable = false;
};

// A context whose power-ups the test switches.
class PowerUpContext : public TestSupport::TestContext {
public:
    bool IsFreezeActive() override { return freezeOn; }
    bool IsSleepActive() override { return sleepOn; }
    int32_t GetFreezeTime() override { return freezeTime; }
    bool freezeOn = false, sleepOn = false;
    int32_t freezeTime = 0;
};

// An enemy with the box (-25, -50) to (25, 0) under its position, made in a
// world but not listed in it (the test owns it).
void PlaceEnemy(TestEnemy& enemy, cWorld* world, float x, float y)
{
    enemy.Setup(world, nullptr);
    InstanceTestAccess::ProtoCopy(enemy).type = kTestEnemyType;
    InstanceFields(enemy).x = x;
    InstanceFields(enemy).y = y;
    InstanceTestAccess::BoxX(enemy) = -25;
    InstanceTestAccess::BoxY(enemy) = -50;
    InstanceTestAccess::BoxWidth(enemy) = 50;
    InstanceTestAccess::BoxHeight(enemy) = 50;
    InstanceFields(enemy).offsetX = -25;  // the sprite covers the box
    InstanceFields(enemy).offsetY = -50;
    InstanceFields(enemy).width = 50;
    InstanceFields(enemy).height = 50;
    enemy.Init();
}

struct EnemyOnHeroLevel : ::testing::Test {
    HeroTest::HeroLevel level;
    cHero& hero = *level.hero;
    TestEnemy enemy;

    void SetUp() override
    {
        level.SkipSpawn();
        PlaceEnemy(enemy, &level.harness.World(), 300, 150);  // box from y 100 to 150
        enemy.LoadPreset("test_enemy", DataGen::kTestEnemyIniPath);
        ASSERT_NE(EnemyOf(enemy).preset, nullptr);
    }
    // The hero's box bottom at the height and its centre at the x; still,
    // vulnerable, at full health.
    void PutHero(float centerX, float bottom)
    {
        InstanceFields(hero).x = centerX - (InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero) / 2.0f);
        InstanceFields(hero).y = bottom - (InstanceTestAccess::BoxY(hero) + InstanceTestAccess::BoxHeight(hero));
        hero.velocity = vec2{0, 0};
        HeroTestAccess::Life(hero).invulnerableTicks = 0;
        HeroTestAccess::Land(hero).impulseState = 0;
        level.harness.context.SetHealthState(4.0f, level.harness.context.GetMaxHealth());
    }
    float HeroBottom() const { return hero.GetY() + InstanceTestAccess::BoxY(hero) + InstanceTestAccess::BoxHeight(hero); }
};

}  // namespace

TEST_F(EnemyOnHeroLevel, AHeroAboveFourFifthsOfTheBoxStompsAndOneLowerIsHurtAndKnockedBack)
{
    struct Case {
        float heroX, bottom;
        uint8_t armoured;
        int result;
        vec2 push;  // the hero's velocity afterwards
    };
    // Enemy centre (300, 125); knock-back (6, 4), stomp bounce 5.
    const Case cases[] = {
        {310, 139.9f, 0, ENEMY_CONTACT_DEFEATED, {0, -5}},
        {310, 140.0f, 0, ENEMY_CONTACT_HERO_HURT, {6, 4}},   // feet below the centre: pushed down
        {310, 120.0f, 1, ENEMY_CONTACT_HERO_HURT, {6, -4}},  // right of and above the centre
        {280, 160.0f, 0, ENEMY_CONTACT_HERO_HURT, {-6, 4}},
        {300, 120.0f, 1, ENEMY_CONTACT_HERO_HURT, {0, -4}},  // same x
        {300, 190.0f, 0, ENEMY_CONTACT_HERO_HURT, {0, 4}},
    };
    for (const Case& c : cases) {
        enemy.Reset();
        EnemyOf(enemy).armoured = c.armoured;
        PutHero(c.heroX, c.bottom);
        ASSERT_EQ(HeroBottom(), c.bottom);
        const int impacts = enemy.impacts;
        EXPECT_EQ(enemy.OnHeroContact(&hero), c.result) << c.bottom;
        EXPECT_FLOAT_EQ(hero.velocity.x, c.push.x) << c.bottom;
        EXPECT_FLOAT_EQ(hero.velocity.y, c.push.y) << c.bottom;
        if (c.result == ENEMY_CONTACT_DEFEATED) {
            EXPECT_EQ(enemy.impacts, impacts + 1);
            EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);
            EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksTotal, 29u);  // 300 ms of bounce
        } else {
            EXPECT_EQ(enemy.impacts, impacts);
            EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 2.5f);
        }
    }
    EXPECT_EQ(enemy.heroHurts, 5);
    EXPECT_EQ(level.harness.context.GetEnemiesDefeated(), 1);
}

TEST_F(EnemyOnHeroLevel, ArmourHarmlessnessFreezingAndDeathDecideWhatATouchDoes)
{
    struct Case {
        uint8_t armoured, harmless, frozen, alive;
        float bottom;  // 120 stomps, 145 touches from the side
        int result;
        int impacts;
        float health;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 120, ENEMY_CONTACT_HERO_HURT, 0, 2.5f},  // armour hurts a stomping hero
        {1, 1, 0, 1, 120, ENEMY_CONTACT_DEFEATED, 1, 4.0f},   // unless harmless
        {0, 1, 0, 1, 145, ENEMY_CONTACT_NONE, 0, 4.0f},       // harmless from the side
        {1, 0, 1, 1, 145, ENEMY_CONTACT_NONE, 1, 4.0f},       // frozen: breaks from any side
        {0, 0, 0, 0, 145, ENEMY_CONTACT_NONE, 0, 4.0f},       // dead
    };
    for (const Case& c : cases) {
        enemy.Reset();
        enemy.impacts = 0;
        EnemyOf(enemy).armoured = c.armoured;
        EnemyOf(enemy).harmless = c.harmless;
        EnemyOf(enemy).frozen = c.frozen;
        EnemyOf(enemy).alive = c.alive;
        PutHero(310, c.bottom);
        EXPECT_EQ(enemy.OnHeroContact(&hero), c.result) << int(c.armoured) << int(c.harmless) << int(c.frozen);
        EXPECT_EQ(enemy.impacts, c.impacts) << int(c.armoured) << int(c.harmless) << int(c.frozen);
        EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), c.health) << int(c.armoured) << int(c.harmless);
    }
}

TEST_F(EnemyOnHeroLevel, TheWaterAttackDefeatsOnlyInItsFirstHalfMovingTowardTheEnemy)
{
    enemy.vulnerable = true;
    struct Case {
        uint32_t attackTimer;
        float heroVelocityX;
        uint8_t harmless;
        int result;
    };
    const Case cases[] = {
        {80, 2.0f, 0, ENEMY_CONTACT_DEFEATED},
        {51, 2.0f, 0, ENEMY_CONTACT_DEFEATED},
        {50, 2.0f, 0, ENEMY_CONTACT_HERO_HURT},  // the second half of the attack
        {80, -2.0f, 0, ENEMY_CONTACT_HERO_HURT},  // moving away
        {80, -2.0f, 1, ENEMY_CONTACT_NONE},
    };
    for (const Case& c : cases) {
        enemy.Reset();
        PutHero(260, 130);  // left of the enemy, centres level
        HeroTestAccess::Swim(hero).inWater = 1;
        AnimTestAccess::Action(hero) = HERO_SWIM;
        HeroTestAccess::Swim(hero).waterAttackTimer = c.attackTimer;
        hero.velocity = vec2{c.heroVelocityX, 0};
        EnemyOf(enemy).harmless = c.harmless;
        EXPECT_EQ(enemy.OnHeroContact(&hero), c.result) << c.attackTimer << " " << c.heroVelocityX;
        if (c.result == ENEMY_CONTACT_DEFEATED) {
            EXPECT_FLOAT_EQ(hero.velocity.x, c.heroVelocityX);  // the attack leaves the hero's motion alone
        }
        if (c.result == ENEMY_CONTACT_HERO_HURT) {
            // Pushed away from the enemy's centre by damage_vel_x.
            const vec2 from = enemy.GetCenter(), to = hero.GetCenter();
            const float length = std::hypot(to.x - from.x, to.y - from.y);
            EXPECT_NEAR(hero.velocity.x - c.heroVelocityX, 6.0f * (to.x - from.x) / length, 1e-4f);
            EXPECT_NEAR(hero.velocity.y, 6.0f * (to.y - from.y) / length, 1e-4f);
        }
    }
}

TEST(EnemyUnit, FreezeAndSleepAreHeardOnceAndTheTintBlinksInTheLastSecond)
{
    TestSupport::LevelHarness harness;
    PowerUpContext context;
    TestEnemy enemy;
    PlaceEnemy(enemy, context.GetWorld(), 0, 0);
    AnimTestAccess::Flags(AnimTestAccess::Player(enemy)) |= ANIM_PLAYING;

    context.freezeOn = context.sleepOn = true;
    enemy.Update();
    enemy.Update();
    EXPECT_EQ(enemy.freezes, 1);
    EXPECT_EQ(enemy.sleeps, 1);
    EXPECT_EQ(enemy.GetPlayer().GetFlags() & ANIM_PLAYING, 0);
    context.freezeOn = context.sleepOn = false;
    enemy.Update();
    EXPECT_EQ(EnemyOf(enemy).frozen, 0);
    EXPECT_EQ(EnemyOf(enemy).asleep, 0);
    EXPECT_EQ(enemy.wakes, 1);
    EXPECT_NE(enemy.GetPlayer().GetFlags() & ANIM_PLAYING, 0);

    const uint32_t own = 0xFF204060u, ownSecond = 0x00010203u;
    struct Case {
        int32_t time;
        bool tinted;
    };
    // 1040 would blink (1040 / 80 = 13 is odd) were it in the last second.
    const Case cases[] = {{5000, true}, {1040, true}, {999, true},  {960, true},  {959, false}, {880, false},
                          {879, true},  {800, true},  {799, false}, {720, false}, {719, true},  {9800, true}};
    for (const Case& c : cases) {
        context.freezeTime = c.time;
        uint32_t color = own, second = ownSecond;
        enemy.ApplyFreezeTint(color, second);
        EXPECT_EQ(color, c.tinted ? kFreezeIceColor : own) << c.time;
        EXPECT_EQ(second, c.tinted ? kFreezeGlowColor : ownSecond) << c.time;
    }
    // The first 200 ms blend from the full tint toward the own colours.
    context.freezeTime = 10000;
    uint32_t color = own, second = ownSecond;
    enemy.ApplyFreezeTint(color, second);
    EXPECT_EQ(color, kFreezeIceColor);
    context.freezeTime = 9900;
    color = own;
    second = ownSecond;
    enemy.ApplyFreezeTint(color, second);
    EXPECT_EQ(color, LerpColor(own, kFreezeIceColor, 0.5f));
    EXPECT_EQ(second, LerpColor(ownSecond, kFreezeGlowColor, 0.5f));
}

TEST_F(EnemyOnHeroLevel, DefeatDropsTwoToFourCoinsExceptInABonusLevel)
{
    // min 2 + delta 3 x r / 32768.
    EXPECT_EQ(enemy.DropCount(0), 2);
    EXPECT_EQ(enemy.DropCount(10922), 2);
    EXPECT_EQ(enemy.DropCount(10923), 3);
    EXPECT_EQ(enemy.DropCount(32767), 4);

    cWorld& world = level.harness.World();
    const auto queued = [&] { return world.GetSpawnQueue().count; };
    PutHero(-300, 196);
    const int32_t state = gRandomState;
    int32_t expected = 0;
    {
        int32_t copy = state;
        expected = enemy.DropCount(NextRandom(copy, 32768));
    }
    enemy.OnImpact(-1.0f, &hero, vec2{0, 0}, 1);
    ASSERT_EQ(queued(), uint32_t(expected));
    for (uint32_t i = 0; i < queued(); ++i)
        EXPECT_NE(dynamic_cast<cDynamicCoin*>(world.GetSpawnQueue().At<cInstance>(i)), nullptr);
    level.Tick();

    level.harness.context.SetLivesKept(true);  // a bonus level
    enemy.DropItems();
    EXPECT_EQ(queued(), 0u);
}

TEST(EnemyUnit, TheDropCountStaysWithinNoneAndThirtyTwo)
{
    TestSupport::LevelHarness harness;
    TestEnemy enemy;
    PlaceEnemy(enemy, harness.context.GetWorld(), 0, 0);
    cEnemyPreset preset;
    EnemyOf(enemy).preset = &preset;
    preset.dropMin = -1;
    preset.dropDelta = 0;
    EXPECT_EQ(enemy.DropCount(0), 0);  // not 255 coins
    preset.dropMin = 0;
    EXPECT_EQ(enemy.DropCount(32767), 0);
    preset.dropMin = 300;
    EXPECT_EQ(enemy.DropCount(0), 32);
    preset.dropMin = 1;
    preset.dropDelta = -3;  // divided toward zero
    EXPECT_EQ(enemy.DropCount(16384), 0);
    EXPECT_EQ(enemy.DropCount(10000), 1);
    preset.dropDelta = 0;
    enemy.DropItems();
    EXPECT_EQ(harness.World().GetSpawnQueue().count, 1u);
}

TEST(EnemyPreset, MissingKeysReadAsZeroAndOneKeyGivesOnePreset)
{
    TestSupport::TempDir dir;
    dir.Write("kind.ini", "[drop_item]\r\nmin=1\r\n");
    const std::string path = dir.File("kind.ini");
    cPresetList list;
    cEnemyPreset* preset = GetEnemyPreset("kind", list, path);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->name, "kind");
    EXPECT_EQ(preset->collDamage, 0.0f);
    EXPECT_EQ(preset->impulseVel, 0.0f);
    EXPECT_EQ(preset->impulseTime, 0);
    EXPECT_EQ(preset->damageVelX, 0.0f);
    EXPECT_EQ(preset->damageVelY, 0.0f);
    EXPECT_EQ(preset->dropMin, 1);
    EXPECT_EQ(GetEnemyPreset("kind", list, path), preset);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_NE(GetEnemyPreset("Kind", list, path), preset);  // keys match exactly
    EXPECT_EQ(list.size(), 2u);

    // The generated kind: impulse_time "300.7" is kept as 300 ms.
    TestSupport::ScopedWorkingDir cwd{TestSupport::GameDataDir()};
    cEnemyPreset* generated = GetEnemyPreset("test_enemy", list, DataGen::kTestEnemyIniPath);
    EXPECT_EQ(generated->impulseTime, 300);
    EXPECT_FLOAT_EQ(generated->collDamage, 1.5f);
    EXPECT_EQ(generated->dropA1, 135);
}

TEST_F(EnemyOnHeroLevel, WithoutADamageSectionATouchCostsNothingAndAStompGivesNoBounce)
{
    TestSupport::TempDir dir;
    dir.Write("quiet.ini", "[drop_item]\r\nmin=0\r\n");
    enemy.LoadPreset("quiet", dir.File("quiet.ini"));
    PutHero(310, 145);
    EXPECT_EQ(enemy.OnHeroContact(&hero), ENEMY_CONTACT_HERO_HURT);
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);
    EXPECT_EQ(hero.velocity.x, 0.0f);
    EXPECT_EQ(hero.velocity.y, 0.0f);
    enemy.Reset();
    PutHero(310, 120);
    EXPECT_EQ(enemy.OnHeroContact(&hero), ENEMY_CONTACT_DEFEATED);
    EXPECT_EQ(hero.velocity.y, 0.0f);
}

TEST_F(EnemyOnHeroLevel, HeroProbesAndThePatrolBounds)
{
    // Enemy box x 275..325, y 100..150.
    PutHero(200, 140);  // box right edge left of the enemy
    const float heroRight = hero.GetX() + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero);
    EXPECT_EQ(enemy.HeroInRange(&hero, 275.0f - heroRight + 1.0f, 0), -1);
    EXPECT_EQ(enemy.HeroInRange(&hero, 275.0f - heroRight - 1.0f, 0), 0);
    EXPECT_EQ(enemy.HeroSide(&hero), -1);
    PutHero(400, 140);
    EXPECT_EQ(enemy.HeroSide(&hero), 1);
    EXPECT_EQ(enemy.HeroInRange(&hero, 200, 0), 1);
    PutHero(400, 40);  // above the enemy: no vertical overlap without a margin
    EXPECT_EQ(enemy.HeroInRange(&hero, 200, 0), 0);
    EXPECT_EQ(enemy.HeroInRange(&hero, 200, 70), 1);
    PutHero(300, 40);
    EXPECT_EQ(enemy.HeroInRangeVertical(&hero, 100, 0), -1);
    EXPECT_EQ(enemy.HeroSide(nullptr), 0);

    EnemyOf(enemy).patrolExtentX = -400;
    EnemyOf(enemy).patrolExtentY = 60;
    vec2 min, max;
    enemy.GetBounds(min, max);
    EXPECT_FLOAT_EQ(min.x, 300 - 400 - 25);
    EXPECT_FLOAT_EQ(max.x, 325);
    EXPECT_FLOAT_EQ(max.y, 150 + 60);
    EXPECT_EQ(enemy.GetOutOfRangeLimit(), 700);
}

// The reach and the margin are inclusive bounds: a gap equal to the reach is
// in range, one pixel more is not; a hero whose box lies exactly the margin
// away above or below is out, one pixel nearer is in. Centres level count as
// the hero on the left.
TEST_F(EnemyOnHeroLevel, TheReachTheMarginAndTheSideTakeTheirBoundsExactly)
{
    // Enemy box x 275..325, y 100..150; position (300, 150).
    const float heroWidth = InstanceTestAccess::BoxWidth(hero), heroHeight = InstanceTestAccess::BoxHeight(hero);
    struct Case {
        float centerX, bottom;  // the hero's box
        bool vertical;
        float reach, margin;
        int side;
    };
    const float leftGap = 275.0f - (200.0f + heroWidth / 2.0f);  // hero centred at x 200, left of the enemy
    const float aboveGap = 100.0f - 60.0f;                        // hero bottom at 60, above the enemy
    const Case cases[] = {
        {200, 140, false, leftGap - 1.0f, 0, 0},
        {200, 140, false, leftGap, 0, -1},
        {200, 140, false, leftGap + 1.0f, 0, -1},
        // Above (bottom 90) and below (top 160) the enemy by 10.
        {400, 90, false, 200, 10, 0},
        {400, 90, false, 200, 11, 1},
        {400, 160 + heroHeight, false, 200, 10, 0},
        {400, 160 + heroHeight, false, 200, 11, 1},
        {300, 60, true, aboveGap - 1.0f, 0, 0},
        {300, 60, true, aboveGap, 0, -1},
        {300, 60, true, aboveGap + 1.0f, 0, -1},
        // Beside the enemy by 10 (left edge at 335), seen vertically.
        {335 + heroWidth / 2.0f, 140, true, 100, 10, 0},
        {335 + heroWidth / 2.0f, 140, true, 100, 11, 1},
    };
    for (const Case& c : cases) {
        PutHero(c.centerX, c.bottom);
        const int side = c.vertical ? enemy.HeroInRangeVertical(&hero, c.reach, c.margin)
                                    : enemy.HeroInRange(&hero, c.reach, c.margin);
        EXPECT_EQ(side, c.side) << c.centerX << " " << c.bottom << " reach " << c.reach << " margin " << c.margin;
    }
    PutHero(300, 140);
    EXPECT_EQ(enemy.HeroSide(&hero), -1);
    PutHero(301, 140);
    EXPECT_EQ(enemy.HeroSide(&hero), 1);
}

// A hero hurt in water off the level of the enemy's centre is pushed along
// the line of centres by damage_vel_x in both components (the test preset's
// damage_vel_y differs).
TEST_F(EnemyOnHeroLevel, InWaterTheKnockBackFollowsTheLineOfCentresInBothAxes)
{
    enemy.vulnerable = true;
    PutHero(260, 110);  // left of and above the enemy
    HeroTestAccess::Swim(hero).inWater = 1;
    AnimTestAccess::Action(hero) = HERO_SWIM;
    HeroTestAccess::Swim(hero).waterAttackTimer = 0;
    ASSERT_EQ(enemy.OnHeroContact(&hero), ENEMY_CONTACT_HERO_HURT);
    const vec2 from = enemy.GetCenter(), to = hero.GetCenter();
    const float length = std::hypot(to.x - from.x, to.y - from.y);
    ASSERT_NE(to.y, from.y);
    EXPECT_NEAR(hero.velocity.x, 6.0f * (to.x - from.x) / length, 1e-4f);
    EXPECT_NEAR(hero.velocity.y, 6.0f * (to.y - from.y) / length, 1e-4f);
}

TEST_F(EnemyOnHeroLevel, ThePathIsBlockedByAWallAndByAMissingOrUnevenGroundAhead)
{
    // Floor at y 200, a one-way platform 120..440 at y 80, and a wall
    // added at x 600 facing the level's middle.
    MapWriter::Map map = MapWriter::MakeHeroTestLevel();
    map.segments.push_back({600, 200, 600, 100, 9, SEGMENT_SOLID, 0});
    level.Load(map);
    PlaceEnemy(enemy, &level.harness.World(), 0, 200);
    EXPECT_FALSE(enemy.IsPathBlocked(1, 5));
    EXPECT_FALSE(enemy.IsPathBlocked(-1, 5));
    PlaceEnemy(enemy, &level.harness.World(), 560, 200);  // box right edge at 585
    EXPECT_TRUE(enemy.IsPathBlocked(1, 20));
    EXPECT_FALSE(enemy.IsWayFree(vec2{1, 0}, 20));
    EXPECT_TRUE(enemy.IsWayFree(vec2{1, 0}, 10));
    EXPECT_TRUE(enemy.IsWayFree(vec2{-1, 0}, 20));
    PlaceEnemy(enemy, &level.harness.World(), 400, 80);  // near the platform's right end
    EXPECT_TRUE(enemy.HasGroundAhead(vec2{-1, 0}, vec2{0, 1}, 50, 20, 0));
    EXPECT_FALSE(enemy.HasGroundAhead(vec2{1, 0}, vec2{0, 1}, 50, 20, 0));
    EXPECT_TRUE(enemy.IsPathBlocked(1, 5));
}
