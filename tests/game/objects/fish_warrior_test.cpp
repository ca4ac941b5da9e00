// The fish warriors on a small level with the generated fish presets: the
// band that brings a fish back and the wave that picks up its phase from
// the height, the jumping fish's leap and landing, the tilt while leaping
// (mirrored to the left, nose up either way), the kamikaze's explosion on
// the floor, the bite, and a kind outside the table refused.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/objects/fish_warrior.hpp"
#include "tests/game/objects/enemy_level_fixture.hpp"
#include "tests/support/enemy_unit_test_access.hpp"
#include "tests/support/fish_warrior_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

using MapWriter::Byte;
using MapWriter::I16;
using MapWriter::U16;

struct FishLevel : ObjectsTest::EnemyLevel {
    uint16_t AddFish(uint8_t kind, float x, float y, std::vector<MapWriter::Property> extra = {})
    {
        std::vector<MapWriter::Property> properties{Byte(PROP_FISH_WARRIOR_KIND, kind)};
        properties.insert(properties.end(), extra.begin(), extra.end());
        return Add(kTypeFishWarrior, x, y, 48, 32, properties);
    }
};

}  // namespace

TEST_F(FishLevel, AFishOutsideItsBandIsBroughtBackAndResumesTheWaveFromItsHeight)
{
    // Spawn height 200, band 160 to 240, half period 1000; patrolling.
    const uint16_t number = AddFish(0, 300, 200,
                                    {I16(PROP_ENEMY_PATROL_EXTENT_X, 100), I16(PROP_ENEMY_PATROL_EXTENT_Y, 40),
                                     U16(PROP_FISH_WARRIOR_HALF_PERIOD, 1000)});
    Start(-100.0f, 300.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    ASSERT_NE(FishOf(fish).fishPreset, nullptr);
    ASSERT_EQ(FishOf(fish).state, FISH_PATROLLING);

    InstanceFields(fish).y = 150.0f;
    fish->velocity.y = 0.0f;
    int ticks = 0;
    float expected = 0.0f;
    while (fish->GetY() + fish->velocity.y < 160.0f && ticks < 100) {
        Tick();
        ++ticks;
        expected = std::min(expected + 0.1f, 2.0f);
        ASSERT_NEAR(fish->velocity.y, expected, 1e-4f) << ticks;
        EXPECT_EQ(FishOf(fish).resync, 1);
    }
    ASSERT_LT(ticks, 100);
    // Inside the band it follows the wave again from where it is.
    while (fish->GetY() < 160.0f)
        Tick();
    Tick();
    EXPECT_EQ(FishOf(fish).resync, 0);
    const float onWave = 200.0f + 40.0f * std::sin(float(FishOf(fish).phase - 10) * 3.14159265f / 1000.0f);
    EXPECT_NEAR(fish->GetY() + fish->velocity.y, onWave, 1e-3f);
}

TEST_F(FishLevel, ReenteringAtTheBandsTopPicksUpOneAndAHalfHalfPeriodsSmoothly)
{
    const uint16_t number = AddFish(0, 300, 200,
                                    {I16(PROP_ENEMY_PATROL_EXTENT_X, 100), I16(PROP_ENEMY_PATROL_EXTENT_Y, 40),
                                     U16(PROP_FISH_WARRIOR_HALF_PERIOD, 1000)});
    Start(-100.0f, 300.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    InstanceFields(fish).y = 160.0f;  // asin(-1)
    fish->velocity.y = 0.0f;
    FishOf(fish).resync = 1;
    fish->SwimVertical();
    EXPECT_EQ(FishOf(fish).resync, 0);
    EXPECT_EQ(FishOf(fish).phase, 1500u + 10u);
    EXPECT_NEAR(fish->velocity.y, 0.0f, 1e-3f);  // on the wave already: no jump
    // The middle of the band resumes at phase 0.
    InstanceFields(fish).y = 200.0f;
    FishOf(fish).resync = 1;
    fish->SwimVertical();
    EXPECT_EQ(FishOf(fish).phase, 10u);
}

TEST_F(FishLevel, AJumpingFishIdlesTwoSecondsThenLeapsUpAndLandsAtItsStartHeight)
{
    // Reach -120 (upward), wait 2000, no band, no patrol.
    const uint16_t number =
        AddFish(3, 300, 300, {I16(PROP_FISH_WARRIOR_JUMP_REACH, -120), U16(PROP_FISH_WARRIOR_WAIT, 2000)});
    Start(-100.0f, 500.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    ASSERT_EQ(FishOf(fish).state, FISH_IDLING);
    const float direction = FishOf(fish).direction;
    int idled = 0;
    while (FishOf(fish).state == FISH_IDLING && idled < 400) {
        Tick();
        ++idled;
    }
    ASSERT_EQ(FishOf(fish).state, FISH_LEAPING_OUT);
    // Two ticks of the start went by before the count; the timer passed
    // 2000 on its 201st update.
    EXPECT_EQ(idled + 2, 201);
    const float startY = FishOf(fish).jumpStartY;
    EXPECT_NEAR(startY, 300.0f, 1.0f);
    EXPECT_EQ(EnemyOf(fish).armoured, 1);  // damage_on_jump
    EXPECT_EQ(FishOf(fish).tilt, 0.0f);
    Tick();
    EXPECT_FLOAT_EQ(FishOf(fish).tilt, 5.0f);  // heading right, the nose turns up

    // It leaps out until an update finds it more than the reach from its
    // start, then turns back.
    float top = startY;
    int ticks = 0;
    bool turned = false;
    while (FishOf(fish).state != FISH_IDLING && ticks < 500) {
        const float seen = fish->GetY();
        const int before = FishOf(fish).state;
        Tick();
        ++ticks;
        top = std::min(top, fish->GetY());
        if (before == FISH_LEAPING_OUT) {
            const bool beyond = std::fabs(startY - seen) > 120.0f;
            EXPECT_EQ(FishOf(fish).state == FISH_LEAPING_BACK, beyond) << ticks << " " << startY - seen;
            turned = turned || beyond;
        }
    }
    ASSERT_EQ(FishOf(fish).state, FISH_IDLING);
    EXPECT_TRUE(turned);
    EXPECT_LT(top, startY - 120.0f);
    EXPECT_EQ(fish->velocity.y, 0.0f);
    EXPECT_GT(fish->GetY(), startY);
    EXPECT_LT(fish->GetY(), startY + 10.0f);
    EXPECT_EQ(FishOf(fish).resync, 1);
    EXPECT_EQ(EnemyOf(fish).armoured, 0);
    // It cannot patrol: it turns to leap the other way next time.
    EXPECT_EQ(FishOf(fish).direction, -direction);
}

TEST_F(FishLevel, TheLeapTiltsTowardItsPathAndIsMirroredToTheLeft)
{
    const uint16_t number = AddFish(3, 300, 300, {I16(PROP_FISH_WARRIOR_JUMP_REACH, -120)});
    Start(-100.0f, 500.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    FishOf(fish).fishPreset->maxVelocityX = 3.0f;
    FishOf(fish).state = FISH_LEAPING_OUT;
    fish->velocity.y = -3.0f;
    FishOf(fish).direction = 1.0f;
    EXPECT_NEAR(fish->TiltTarget(), 45.0f, 1e-4f);
    FishOf(fish).direction = -1.0f;
    EXPECT_NEAR(fish->TiltTarget(), -45.0f, 1e-4f);
    FishOf(fish).state = FISH_PATROLLING;
    EXPECT_EQ(fish->TiltTarget(), 0.0f);
}

TEST_F(FishLevel, AKamikazeDivingAtTheHeroExplodesOnTheFloorUncounted)
{
    const uint16_t number =
        AddFish(4, 0, 300, {I16(PROP_ENEMY_PATROL_EXTENT_X, 200), I16(PROP_FISH_WARRIOR_JUMP_REACH, 340)});
    Start(0.0f, kFloorY);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->GetMask(), 1120);
    EXPECT_EQ(fish->GetResponseMask(), 96);
    int ticks = 0, explosions = 0;
    bool leapt = false;
    while (fish->HasFlag(INSTANCE_ENABLED) && ticks < 300) {
        Tick();
        ++ticks;
        leapt = leapt || FishOf(fish).state == FISH_LEAPING_OUT;
        explosions = FreshEmitters();
    }
    EXPECT_TRUE(leapt);
    EXPECT_FALSE(fish->HasFlag(INSTANCE_ENABLED));
    EXPECT_GT(explosions, 0);
    EXPECT_GT(fish->GetY() + InstanceTestAccess::BoxY(*fish) + InstanceTestAccess::BoxHeight(*fish), kFloorY - 10.0f);
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);
}

TEST_F(FishLevel, AHeroInFrontIsBittenAndTheFishReturnsToItsStateWhenItLeaves)
{
    // An idle fish with the hero just right of it: once it has turned to
    // face the hero it bites.
    const uint16_t number = AddFish(0, 300, 400);
    Start(345.0f, 430.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    Tick(60);
    EXPECT_EQ(FishOf(fish).direction, 1.0f);
    EXPECT_EQ(fish->GetAction(), FISH_ATTACK);
    Hero()->MoveTo(800.0f, 430.0f);
    Tick(40);
    EXPECT_EQ(fish->GetAction(), FISH_IDLE);
    EXPECT_EQ(FishOf(fish).state, FISH_IDLING);
}

TEST_F(FishLevel, AKindBeyondTheTableIsRefusedAndADefeatIsCountedOnce)
{
    const uint16_t bad = AddFish(5, 300, 300);
    const uint16_t good = AddFish(0, 200, 300);
    Start(-100.0f, 500.0f);
    auto* refused = Object<cFishWarrior>(bad);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(EnemyOf(refused).preset, nullptr);
    EXPECT_FALSE(refused->HasFlag(INSTANCE_ENABLED));
    EXPECT_FALSE(refused->OnImpact(-1.0f, Hero(), vec2{0, 0}, 1));
    auto* fish = Object<cFishWarrior>(good);
    EXPECT_TRUE(fish->OnImpact(-1.0f, Hero(), vec2{0, 0}, 1));
    EXPECT_FALSE(fish->OnImpact(-1.0f, Hero(), vec2{0, 0}, 1));
    EXPECT_EQ(context.GetEnemiesDefeated(), 1);
    EXPECT_EQ(FishOf(fish).state, FISH_DEFEATED);
    EXPECT_EQ(EnemyOf(fish).alive, 0);
    EXPECT_EQ(fish->GetCollisionCategory(), 0);
    Tick(120);
    EXPECT_FALSE(fish->HasFlag(INSTANCE_ENABLED));
}

TEST_F(FishLevel, ALeapingFishIsDrawnNoseUpWhicheverWayItHeads)
{
    const uint16_t number = AddFish(3, 300, 300, {I16(PROP_FISH_WARRIOR_JUMP_REACH, -120)});
    Start(-100.0f, 500.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    FishOf(fish).fishPreset->maxVelocityX = 3.0f;
    gViewCenterX = context.GetWorld()->GetViewCenterX();
    gViewCenterY = context.GetWorld()->GetViewCenterY();
    for (const float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction);
        FishOf(fish).direction = direction;
        fish->SetFlip(direction > 0.0f);
        FishOf(fish).state = FISH_LEAPING_OUT;
        fish->velocity.y = -3.0f;
        FishOf(fish).tilt = fish->TiltTarget();
        WorldTest::RecordingPass pass;
        fish->Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u);
        // The image's left edge (u at its smallest) is the nose: it stands
        // higher on the screen than the tail.
        const SpriteVertex* v = pass.dest.quads[0].vertices;
        float uMin = v[0].u, uMax = v[0].u;
        for (int i = 1; i < 6; ++i) {
            uMin = std::min(uMin, v[i].u);
            uMax = std::max(uMax, v[i].u);
        }
        float noseY = 0.0f, tailY = 0.0f;
        for (int i = 0; i < 6; ++i) {
            noseY += v[i].u == uMin ? v[i].y : 0.0f;
            tailY += v[i].u == uMax ? v[i].y : 0.0f;
        }
        EXPECT_LT(noseY, tailY);
    }
}

TEST_F(FishLevel, ASleepPowerUpDuringALeapLetsItLandThenItSleepsUntilTheEnd)
{
    // A fish that leaps up at a hero above it.
    const uint16_t number = AddFish(0, 300, 400, {I16(PROP_FISH_WARRIOR_JUMP_REACH, -100)});
    Start(300.0f, 330.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    ASSERT_TRUE(FishOf(fish).fishPreset->Has(FISH_SLEEP));
    for (int tick = 0; tick < 100 && FishOf(fish).state != FISH_LEAPING_OUT; ++tick)
        Tick();
    ASSERT_EQ(FishOf(fish).state, FISH_LEAPING_OUT);
    Hero()->MoveTo(-300.0f, kFloorY);  // out of its reach from now on
    context.sleepTime = 10000;
    Tick();
    EXPECT_EQ(EnemyOf(fish).asleep, 1);
    EXPECT_EQ(FishOf(fish).state, FISH_LEAPING_OUT);  // the leap goes on
    for (int tick = 0; tick < 300 && FishOf(fish).state != FISH_ASLEEP; ++tick) {
        Tick();
        EXPECT_NE(FishOf(fish).state, FISH_DEFEATED);
    }
    ASSERT_EQ(FishOf(fish).state, FISH_ASLEEP);
    EXPECT_EQ(fish->GetAction(), FISH_SLEEP);
    EXPECT_EQ(fish->velocity.y, 0.0f);
    Tick(20);
    EXPECT_EQ(FishOf(fish).state, FISH_ASLEEP);
    context.sleepTime = 0;
    Tick();
    EXPECT_EQ(FishOf(fish).state, FISH_IDLING);  // no patrol stretch
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);
}

TEST_F(FishLevel, AFreezeBringsDownOnlyAFishWithoutASleepAnimation)
{
    const uint16_t sleeper = AddFish(0, 200, 300, {I16(PROP_ENEMY_PATROL_EXTENT_X, 100)});
    const uint16_t jumper = AddFish(3, 400, 300);
    Start(-100.0f, kFloorY);
    auto* fish = Object<cFishWarrior>(sleeper);
    auto* leaper = Object<cFishWarrior>(jumper);
    ASSERT_NE(fish, nullptr);
    ASSERT_NE(leaper, nullptr);
    ASSERT_FALSE(FishOf(leaper).fishPreset->Has(FISH_SLEEP));
    Tick(20);
    const float speed = std::fabs(fish->velocity.x);
    ASSERT_GT(speed, 0.0f);
    context.freezeTime = 10000;
    Tick();
    EXPECT_EQ(FishOf(leaper).state, FISH_DEFEATED);
    EXPECT_EQ(leaper->velocity.y, 5.0f);
    EXPECT_EQ(FishOf(fish).state, FISH_PATROLLING);
    EXPECT_EQ(EnemyOf(fish).frozen, 1);
    EXPECT_LT(std::fabs(fish->velocity.x), speed);  // held back while frozen
    Tick(10);
    EXPECT_EQ(FishOf(fish).state, FISH_PATROLLING);
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);
}

TEST_F(FishLevel, AFishRestsAtItsPatrolEndsForItsWaitThenTurnsBack)
{
    // Patrol from 300 to 400 with a wait of 300 ms at the ends, no band.
    const uint16_t number =
        AddFish(0, 300, 200, {I16(PROP_ENEMY_PATROL_EXTENT_X, 100), U16(PROP_FISH_WARRIOR_WAIT, 300)});
    Start(-100.0f, 300.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    ASSERT_EQ(FishOf(fish).state, FISH_PATROLLING);
    int ticks = 0;
    while (FishOf(fish).state == FISH_PATROLLING && ticks < 2000) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(FishOf(fish).state, FISH_RESTING);
    EXPECT_GT(fish->GetX(), 400.0f);  // past the right end
    EXPECT_EQ(FishOf(fish).direction, -1.0f);
    // At rest for more than the wait; the speed dies out meanwhile.
    int resting = 0;
    while (FishOf(fish).state == FISH_RESTING && resting < 1000) {
        Tick();
        ++resting;
    }
    EXPECT_GT(resting, 30);
    EXPECT_EQ(FishOf(fish).state, FISH_PATROLLING);
    const float turnedAt = fish->GetX();
    Tick(20);
    EXPECT_LT(fish->GetX(), turnedAt);  // heading left now
}

TEST_F(FishLevel, WithoutAWaitAFishTurnsAtItsPatrolEndsWithoutResting)
{
    const uint16_t number = AddFish(0, 300, 200, {I16(PROP_ENEMY_PATROL_EXTENT_X, 100)});
    Start(-100.0f, 300.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    ASSERT_EQ(FishOf(fish).state, FISH_PATROLLING);
    int ticks = 0;
    while (FishOf(fish).direction > 0.0f && ticks < 2000) {
        Tick();
        ++ticks;
        ASSERT_EQ(FishOf(fish).state, FISH_PATROLLING) << ticks;
    }
    EXPECT_EQ(FishOf(fish).direction, -1.0f);
    EXPECT_GT(fish->GetX(), 400.0f);  // turned past the right end
}

// Below its band a fish is pulled up only while its next position is still
// below the band: one already moving back in is only damped (the speeds
// stay under the cap of 2, so a pull shows).
TEST_F(FishLevel, BelowItsBandAFishIsPulledUpOnlyWhileItsNextPositionStaysBelow)
{
    const struct {
        float y, velocityY;
        bool pulled;
    } cases[] = {{241.0f, -1.5f, false}, {241.6f, -1.5f, true}, {240.5f, -0.6f, false}, {250.0f, -0.5f, true}};
    // Spawn height 200, band 160 to 240; one fish a case, side by side.
    uint16_t numbers[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i)
        numbers[i] = AddFish(0, 300.0f + 60.0f * float(i), 200,
                             {I16(PROP_ENEMY_PATROL_EXTENT_X, 100), I16(PROP_ENEMY_PATROL_EXTENT_Y, 40),
                              U16(PROP_FISH_WARRIOR_HALF_PERIOD, 1000)});
    Start(-100.0f, 300.0f);
    float damped[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* fish = Object<cFishWarrior>(numbers[i]);
        ASSERT_NE(fish, nullptr);
        InstanceFields(fish).y = cases[i].y;
        fish->velocity.y = cases[i].velocityY;
        damped[i] = cases[i].velocityY * FishOf(fish).fishPreset->dampY;
    }
    Tick();
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* fish = Object<cFishWarrior>(numbers[i]);
        EXPECT_NEAR(fish->velocity.y, cases[i].pulled ? damped[i] - FishOf(fish).fishPreset->velocityY : damped[i], 1e-5f)
            << cases[i].y << " " << cases[i].velocityY;
    }
}

// A fish is near home while its box's middle is less than its vertical
// speed plus its box height from its spawn height.
TEST_F(FishLevel, NearHomeIsWithinTheVerticalSpeedPlusTheBoxHeight)
{
    const uint16_t number = AddFish(3, 300, 300, {I16(PROP_FISH_WARRIOR_JUMP_REACH, -120)});
    Start(-100.0f, 500.0f);
    auto* fish = Object<cFishWarrior>(number);
    ASSERT_NE(fish, nullptr);
    const float h = InstanceTestAccess::BoxHeight(*fish);
    ASSERT_GT(h, 4.0f);
    const struct {
        float away, speedY;
        bool near;
    } cases[] = {{0, 0, true},          {h - 0.5f, 0, true},    {h, 0, false},          {h + 0.5f, 0, false},
                 {-(h - 0.5f), 0, true}, {-(h + 0.5f), 0, false}, {h + 2.5f, 3, true},   {h + 3.5f, -3, false}};
    for (const auto& c : cases) {
        vec2 min, max;
        fish->WorldBox(min, max);
        // Moves the box's middle to `away` from the spawn height.
        InstanceFields(fish).y += fish->GetSpawn().y + c.away - (min.y + max.y) / 2.0f;
        fish->velocity.y = c.speedY;
        EXPECT_EQ(fish->NearHome(), c.near) << c.away << " " << c.speedY;
    }
}

// Patrolling with the hero within its chase reach a fish speeds up by
// boost_x up to max_boost_x (3 for the generated fish), past its cruising
// cap max_velocity_x (1.5); without a chase reach it keeps to the cap.
TEST_F(FishLevel, WithTheHeroNearAPatrolSpeedsUpToItsBoostCap)
{
    const uint16_t chasing =
        AddFish(0, 300, 200, {I16(PROP_ENEMY_PATROL_EXTENT_X, 1500), U16(PROP_FISH_WARRIOR_CHASE_REACH, 1000)});
    const uint16_t cruising = AddFish(0, 300, 260, {I16(PROP_ENEMY_PATROL_EXTENT_X, 1500)});
    Start(100.0f, 200.0f);  // behind them
    auto* chaser = Object<cFishWarrior>(chasing);
    auto* cruiser = Object<cFishWarrior>(cruising);
    ASSERT_NE(chaser, nullptr);
    ASSERT_NE(cruiser, nullptr);
    ASSERT_EQ(FishOf(chaser).fishPreset->maxBoostX, 3.0f);
    ASSERT_EQ(FishOf(chaser).fishPreset->maxVelocityX, 1.5f);
    float fastest[2] = {0, 0};
    for (int tick = 0; tick < 80; ++tick) {
        Tick();
        ASSERT_EQ(FishOf(chaser).state, FISH_PATROLLING) << tick;
        ASSERT_EQ(FishOf(cruiser).state, FISH_PATROLLING) << tick;
        fastest[0] = std::max(fastest[0], std::fabs(chaser->velocity.x));
        fastest[1] = std::max(fastest[1], std::fabs(cruiser->velocity.x));
    }
    EXPECT_NEAR(fastest[0], 3.0f, 1e-4f);
    EXPECT_NEAR(fastest[1], 1.5f, 1e-4f);
}

// Each kind's scale and whether the hero's water attack defeats it: the
// fish at 0.9, the shark and the bird as placed, the jumping fish at 1.0,
// the kamikaze at 0.65; the birds are not vulnerable.
TEST_F(FishLevel, EveryKindTakesItsScaleAndItsVulnerability)
{
    struct Case {
        uint8_t kind;
        float scale;
        bool vulnerable;
    };
    const Case cases[] = {{0, 0.9f, true}, {1, 1.0f, true}, {2, 1.0f, false}, {3, 1.0f, true}, {4, 0.65f, false}};
    std::vector<uint16_t> numbers;
    for (const Case& c : cases)
        numbers.push_back(AddFish(c.kind, 200.0f + 100.0f * float(c.kind), 300));
    Start(-100.0f, 500.0f);
    for (size_t i = 0; i < numbers.size(); ++i) {
        auto* fish = Object<cFishWarrior>(numbers[i]);
        ASSERT_NE(fish, nullptr);
        ASSERT_NE(EnemyOf(fish).preset, nullptr) << int(cases[i].kind);
        EXPECT_FLOAT_EQ(fish->GetPlayer().GetScaleX(), cases[i].scale) << int(cases[i].kind);
        EXPECT_EQ(fish->IsVulnerable(), cases[i].vulnerable) << int(cases[i].kind);
    }
}
