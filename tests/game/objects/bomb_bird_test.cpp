// The bomb bird on a small level with the generated bomber: it enters at the
// view's edge on its wave, drops its bomb on a hero below, the bomb
// explodes on the floor as a bomb, the rider comes back after its wait, a
// defeat is counted once and the fall leaves the level, and a kind outside
// the table is refused.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "game/objects/bomb_bird.hpp"
#include "game/objects/bullet.hpp"
#include "tests/game/objects/enemy_level_fixture.hpp"
#include "tests/support/bomb_bird_test_access.hpp"
#include "tests/support/enemy_unit_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

using MapWriter::Byte;
using MapWriter::I16;
using MapWriter::U16;
using MapWriter::U32;

struct BomberLevel : ObjectsTest::EnemyLevel {
    // A bomber heading right at height 300 (patrol extent x 1).
    uint16_t AddBomber(std::vector<MapWriter::Property> extra = {})
    {
        std::vector<MapWriter::Property> properties{Byte(PROP_BOMB_BIRD_KIND, 0), I16(PROP_ENEMY_PATROL_EXTENT_X, 1)};
        properties.insert(properties.end(), extra.begin(), extra.end());
        return Add(kTypeBombBird, 0, 300, 64, 48, properties);
    }
    // A bomber started with the hero above its path (so it keeps its bomb).
    cBombBird* StartBomberUnderTheHero()
    {
        const uint16_t number = AddBomber();
        Start(0.0f, 100.0f);
        return Object<cBombBird>(number);
    }
    // The first projectile in the level, if any.
    cBullet* FindBullet()
    {
        for (uint32_t i = 0; i < context.GetWorld()->GetObjectList().count; ++i)
            if (auto* bullet = dynamic_cast<cBullet*>(context.GetWorld()->GetObjectList().At<cInstance>(i)))
                return bullet;
        return nullptr;
    }
};

}  // namespace

TEST_F(BomberLevel, ItEntersAtTheViewsEdgeOnItsWaveAndBombsTheHeroBelow)
{
    const uint16_t number = AddBomber(
        {I16(PROP_ENEMY_PATROL_EXTENT_Y, 30), U16(PROP_BOMB_BIRD_HALF_PERIOD, 1000), U32(PROP_ENEMY_START_DELAY, 250)});
    Start();
    auto* bird = Object<cBombBird>(number);
    ASSERT_NE(bird, nullptr);
    ASSERT_NE(BirdOf(bird).birdPreset, nullptr);
    ASSERT_TRUE(BirdOf(bird).birdPreset->HasBomb());
    ASSERT_EQ(BirdOf(bird).flying, 1);
    // Activated two ticks ago: its sprite stood just left of the view, on
    // its wave a quarter of a half period in (about 21 px below its
    // height), and has flown two steps at the cruising speed.
    EXPECT_FLOAT_EQ(bird->GetX() + bird->GetOffsetX() + bird->GetWidth(), context.GetWorld()->GetViewLeft() + 6.0f);
    EXPECT_NEAR(bird->GetY(), 300.0f + 30.0f * std::sin(3.14159265f * 260.0f / 1000.0f), 1e-3f);
    EXPECT_EQ(BirdOf(bird).phase, 270u);
    EXPECT_EQ(BirdOf(bird).state, BIRD_WITH_BOMB);
    EXPECT_EQ(bird->GetAction(), BIRD_FLY_BOMB);

    cBullet* bomb = nullptr;
    for (int tick = 0; tick < 400 && bomb == nullptr; ++tick) {
        Tick();
        bomb = FindBullet();
    }
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(BirdOf(bird).state, BIRD_WITHOUT_BOMB);
    EXPECT_EQ(BirdOf(bird).hasBomb, 0);
    EXPECT_EQ(bird->GetAction(), BIRD_FLY_EMPTY);
    // Over the hero: the boxes overlap horizontally.
    const vec2 heroCentre = Hero()->GetCenter();
    EXPECT_LT(std::fabs(bird->GetCenter().x - heroCentre.x), (InstanceTestAccess::BoxWidth(*bird) + 20.0f) / 2.0f);
    // From under its feet with its velocity, falling at 0.3 per update.
    EXPECT_EQ(bomb->velocity.x, bird->velocity.x);
    EXPECT_EQ(bomb->GetVerticalAcceleration(), 0.3f);
    EXPECT_EQ(bomb->GetDamping().x, 0.98f);  // in the air; it keeps its speed on landing
    EXPECT_EQ(bomb->GetDamping().y, 0.98f);
    EXPECT_EQ(bomb->GetLandingDamping().x, 1.0f);
    EXPECT_EQ(bomb->GetLandingDamping().y, 1.0f);
    EXPECT_EQ(bomb->GetHitExplosion(), 4);
    EXPECT_EQ(bomb->GetBulletFlags(), BULLET_EXPLODE_ON_LAND);
    // Placed before the rider's last step: centred under its box, half the
    // bomb's height below it.
    EXPECT_FLOAT_EQ(bomb->GetY(), bird->GetY() - bird->velocity.y + InstanceTestAccess::BoxY(*bird) + InstanceTestAccess::BoxHeight(*bird) + 8.0f);
    EXPECT_FLOAT_EQ(bomb->GetX(), bird->GetX() - bird->velocity.x + InstanceTestAccess::BoxX(*bird) + InstanceTestAccess::BoxWidth(*bird) / 2.0f);

    const cObjectHandle shot(bomb);
    float lastBottom = 0.0f;
    int ticks = 0, explosions = 0;
    while (shot.Get() != nullptr && ticks < 200) {
        lastBottom = bomb->GetY() + bomb->GetOffsetY() + bomb->GetHeight();
        Tick();
        ++ticks;
        explosions = FreshEmitters();
    }
    ASSERT_EQ(shot.Get(), nullptr);
    // It fell through the hero's height to the floor and burst there.
    EXPECT_GT(lastBottom, kFloorY - 20.0f);
    EXPECT_GT(explosions, 0);
}

// The wave's phase runs 10 ms an update and wraps at twice the half
// period, so the rider swings a whole wave, above and below its height.
TEST_F(BomberLevel, ItsWaveSwingsAWholePeriodAboveAndBelowItsHeight)
{
    const uint16_t number = AddBomber({I16(PROP_ENEMY_PATROL_EXTENT_Y, 30), U16(PROP_BOMB_BIRD_HALF_PERIOD, 100)});
    Start(0.0f, 100.0f);  // the hero above its path: it keeps its bomb
    auto* bird = Object<cBombBird>(number);
    ASSERT_NE(bird, nullptr);
    ASSERT_EQ(BirdOf(bird).flying, 1);
    float lowest = bird->GetY(), highest = bird->GetY();
    uint32_t lastPhase = BirdOf(bird).phase, wraps = 0;
    for (int tick = 0; tick < 45; ++tick) {
        Tick();
        ASSERT_EQ(BirdOf(bird).flying, 1) << tick;
        ASSERT_LT(BirdOf(bird).phase, 200u) << tick;
        EXPECT_EQ(BirdOf(bird).phase, (lastPhase + 10) % 200) << tick;
        wraps += BirdOf(bird).phase < lastPhase;
        lastPhase = BirdOf(bird).phase;
        lowest = std::min(lowest, bird->GetY());
        highest = std::max(highest, bird->GetY());
    }
    EXPECT_EQ(wraps, 2u);
    EXPECT_NEAR(highest, 330.0f, 0.5f);
    EXPECT_NEAR(lowest, 270.0f, 0.5f);
}

TEST_F(BomberLevel, WithAWaitOf3000ItEntersAgain301UpdatesAfterLeaving)
{
    const uint16_t number = AddBomber({U16(PROP_BOMB_BIRD_WAIT, 3000)});
    Start(0.0f, 100.0f);  // the hero above its path: it keeps its bomb
    auto* bird = Object<cBombBird>(number);
    ASSERT_NE(bird, nullptr);
    int left = -1;
    for (int tick = 0; tick < 1000 && left < 0; ++tick) {
        Tick();
        if (!BirdOf(bird).flying)
            left = tick;
    }
    ASSERT_GE(left, 0);
    EXPECT_GT(bird->GetX() + InstanceTestAccess::BoxX(*bird), context.GetWorld()->GetViewRight());
    Tick(300);
    EXPECT_EQ(BirdOf(bird).flying, 0);
    Tick();
    EXPECT_EQ(BirdOf(bird).flying, 1);
    EXPECT_LE(bird->GetX() + bird->GetOffsetX() + bird->GetWidth(), context.GetWorld()->GetViewLeft() + 3.0f);
    EXPECT_EQ(BirdOf(bird).state, BIRD_WITH_BOMB);
}

TEST_F(BomberLevel, ADefeatIsCountedOnceAndTheRiderFallsOutOfTheLevel)
{
    cBombBird* bird = StartBomberUnderTheHero();
    ASSERT_NE(bird, nullptr);
    Tick(60);
    EXPECT_TRUE(bird->OnImpact(-1.0f, Hero(), vec2{0, 0}, 1));
    EXPECT_FALSE(bird->OnImpact(-1.0f, Hero(), vec2{0, 0}, 1));
    EXPECT_EQ(context.GetEnemiesDefeated(), 1);
    EXPECT_EQ(BirdOf(bird).state, BIRD_DEFEATED);
    EXPECT_EQ(bird->GetCollisionCategory(), 0);
    EXPECT_EQ(bird->velocity.y, 5.0f);
    Tick();
    EXPECT_FLOAT_EQ(bird->velocity.y, 5.01f);
    for (int tick = 0; tick < 200 && bird->HasFlag(INSTANCE_ENABLED); ++tick)
        Tick();
    EXPECT_FALSE(bird->HasFlag(INSTANCE_ENABLED));
    EXPECT_GT(bird->GetY() + bird->GetOffsetY(), context.GetWorld()->GetViewBottom());
}

// Falling as defeated, the rider keeps 0.98 of its horizontal speed each
// update while the vertical speed grows by 0.01.
TEST_F(BomberLevel, AFallingRiderKeeps98PercentOfItsHorizontalSpeed)
{
    cBombBird* bird = StartBomberUnderTheHero();
    ASSERT_NE(bird, nullptr);
    Tick(60);
    ASSERT_TRUE(bird->OnImpact(-1.0f, Hero(), vec2{0, 0}, 1));
    bird->velocity.x = 2.0f;
    float expected = 2.0f;
    for (int tick = 1; tick <= 5; ++tick) {
        Tick();
        expected *= 0.98f;
        ASSERT_TRUE(bird->HasFlag(INSTANCE_ENABLED)) << tick;
        EXPECT_FLOAT_EQ(bird->velocity.x, expected) << tick;
        EXPECT_FLOAT_EQ(bird->velocity.y, 5.0f + 0.01f * float(tick)) << tick;
    }
}

TEST_F(BomberLevel, AKindBeyondTheTableIsRefusedAndTouchesNothing)
{
    const uint16_t bad =
        Add(kTypeBombBird, 0, 300, 64, 48, {Byte(PROP_BOMB_BIRD_KIND, 4), I16(PROP_ENEMY_PATROL_EXTENT_X, 1)});
    const uint16_t good = AddBomber();
    Start();
    auto* refused = Object<cBombBird>(bad);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(EnemyOf(refused).preset, nullptr);
    EXPECT_EQ(refused->GetCollisionCategory(), 0);
    EXPECT_EQ(EnemyOf(refused).alive, 0);
    EXPECT_FALSE(refused->HasFlag(INSTANCE_ENABLED));
    EXPECT_FALSE(refused->OnImpact(-1.0f, Hero(), vec2{0, 0}, 1));
    Tick(10);
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);
    EXPECT_EQ(BirdOf(Object<cBombBird>(good)).flying, 1);
}

TEST_F(BomberLevel, AFreezeBringsDownARiderWithoutASleepAnimationOnceAndUncounted)
{
    cBombBird* bird = StartBomberUnderTheHero();
    ASSERT_NE(bird, nullptr);
    ASSERT_FALSE(BirdOf(bird).birdPreset->HasSleep());
    const auto coins = [&] {
        int count = 0;
        for (uint32_t i = 0; i < context.GetWorld()->GetSpawnQueue().count; ++i)
            count += context.GetWorld()->GetSpawnQueue().At<cInstance>(i) != nullptr;
        return count;
    };
    bird->Freeze();
    EXPECT_EQ(BirdOf(bird).state, BIRD_DEFEATED);
    EXPECT_EQ(bird->velocity.y, 5.0f);
    const int dropped = coins();
    EXPECT_GE(dropped, 2);  // min 2, delta 2
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);
    // A rider already falling is not brought down a second time.
    bird->Freeze();
    bird->FallAsleep();
    EXPECT_EQ(coins(), dropped);
}

TEST_F(BomberLevel, AFrozenRiderWithASleepAnimationHoversAndItsWaveStopsWithinHalfASecond)
{
    const uint16_t number = AddBomber({I16(PROP_ENEMY_PATROL_EXTENT_Y, 30), U16(PROP_BOMB_BIRD_HALF_PERIOD, 1000)});
    Start(0.0f, 100.0f);
    auto* bird = Object<cBombBird>(number);
    ASSERT_NE(bird, nullptr);
    // This level's bomber preset gets a sleep animation.
    BirdOf(bird).birdPreset->anims[BIRD_SLEEP] = BirdOf(bird).birdPreset->anims[BIRD_FLY_EMPTY];
    Tick(10);
    const float speed = bird->velocity.x;
    ASSERT_GT(speed, 0.0f);
    std::vector<uint32_t> steps;
    for (int k = 0; k < 60; ++k) {
        context.freezeTime = 10000 - 10 * k;
        const uint32_t before = BirdOf(bird).phase;
        Tick();
        steps.push_back((BirdOf(bird).phase + 2000u - before) % 2000u);
        EXPECT_EQ(BirdOf(bird).flying, 1);
        EXPECT_NE(BirdOf(bird).state, BIRD_DEFEATED);
    }
    EXPECT_FLOAT_EQ(bird->velocity.x, speed * std::pow(0.9f, 60.0f));
    // (t - 9500) / 500 of a step: 10 at the start, none from 9500 ms on.
    EXPECT_EQ(steps[0], 10u);
    EXPECT_EQ(steps[25], 5u);
    for (size_t k = 51; k < steps.size(); ++k)
        EXPECT_EQ(steps[k], 0u) << k;
    // In its last half second the wave picks up again.
    context.freezeTime = 250;
    const uint32_t before = BirdOf(bird).phase;
    Tick();
    EXPECT_EQ(BirdOf(bird).phase, (before + 5u) % 2000u);
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);
}

// The bomb drops on a hero whose box overlaps the rider's horizontally and
// whose top is strictly below the rider's box bottom.
TEST_F(BomberLevel, TheHeroIsBelowOnlyWhenOverlappingAndWhollyUnderTheBox)
{
    const uint16_t number = AddBomber();
    Start();
    auto* bird = Object<cBombBird>(number);
    ASSERT_NE(bird, nullptr);
    vec2 min, max, origin, size;
    bird->WorldBox(min, max);
    Hero()->GetLocalBox(origin, size);
    ASSERT_GT(size.x, 2.0f);
    const float middleY = (min.y + max.y) / 2.0f;
    struct Case {
        float left, top;  // the hero's box corner
        bool below;
    };
    for (const Case& c : {Case{min.x, max.y + 1.0f, true}, Case{min.x, max.y + 0.5f, true},
                          Case{min.x, max.y, false}, Case{min.x, max.y - 1.0f, false}, Case{min.x, middleY, false},
                          Case{min.x, min.y + 1.0f, false}, Case{max.x - 1.0f, max.y + 1.0f, true},
                          Case{max.x, max.y + 1.0f, false}, Case{min.x - size.x + 1.0f, max.y + 1.0f, true},
                          Case{min.x - size.x, max.y + 1.0f, false}}) {
        Hero()->MoveTo(c.left - origin.x, c.top - origin.y);
        EXPECT_EQ(bird->HeroBelow(), c.below) << c.left - min.x << ", " << c.top - max.y;
    }
}

// A patrol extent x of 1 or more sends the rider right, in from the view's
// left edge; 0 or less sends it left, in from the right edge.
TEST_F(BomberLevel, APatrolExtentOfOneOrMoreHeadsRightAndLessHeadsLeft)
{
    struct Case {
        int16_t extentX;
        bool right;
    };
    const Case cases[] = {{-5, false}, {-1, false}, {0, false}, {1, true}, {2, true}, {300, true}};
    std::vector<uint16_t> numbers;
    for (size_t i = 0; i < std::size(cases); ++i)
        numbers.push_back(Add(kTypeBombBird, 0, 200.0f + 36.0f * float(i), 64, 48,
                              {Byte(PROP_BOMB_BIRD_KIND, 0), I16(PROP_ENEMY_PATROL_EXTENT_X, cases[i].extentX)}));
    Start();
    for (size_t i = 0; i < numbers.size(); ++i) {
        const Case& c = cases[i];
        auto* bird = Object<cBombBird>(numbers[i]);
        ASSERT_NE(bird, nullptr) << c.extentX;
        ASSERT_EQ(BirdOf(bird).flying, 1) << c.extentX;
        EXPECT_EQ(BirdOf(bird).direction, c.right ? 1.0f : -1.0f) << c.extentX;
        EXPECT_EQ(bird->velocity.x > 0.0f, c.right) << c.extentX << ": " << bird->velocity.x;
        if (c.right)
            EXPECT_LT(bird->GetX() + bird->GetOffsetX() + bird->GetWidth(), context.GetWorld()->GetViewLeft() + 20.0f) << c.extentX;
        else
            EXPECT_GT(bird->GetX() + bird->GetOffsetX(), context.GetWorld()->GetViewRight() - 20.0f) << c.extentX;
    }
}

// Each rider kind's scale and whether the hero's water attack defeats it:
// the riding fish is drawn at 0.9, the shark alone is not vulnerable.
TEST_F(BomberLevel, EveryRiderKindTakesItsScaleAndItsVulnerability)
{
    struct Case {
        uint8_t kind;
        float scale;
        bool vulnerable;
    };
    const Case cases[] = {{0, 1.0f, true}, {1, 1.0f, true}, {2, 0.9f, true}, {3, 1.0f, false}};
    std::vector<uint16_t> numbers;
    for (const Case& c : cases)
        numbers.push_back(Add(kTypeBombBird, 0, 200.0f + 60.0f * float(c.kind), 64, 48,
                              {Byte(PROP_BOMB_BIRD_KIND, c.kind), I16(PROP_ENEMY_PATROL_EXTENT_X, 1)}));
    Start();
    for (size_t i = 0; i < numbers.size(); ++i) {
        auto* bird = Object<cBombBird>(numbers[i]);
        ASSERT_NE(bird, nullptr);
        ASSERT_NE(EnemyOf(bird).preset, nullptr) << int(cases[i].kind);
        EXPECT_FLOAT_EQ(bird->GetPlayer().GetScaleX(), cases[i].scale) << int(cases[i].kind);
        EXPECT_EQ(bird->IsVulnerable(), cases[i].vulnerable) << int(cases[i].kind);
    }
}
