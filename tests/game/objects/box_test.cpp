// The bonus box on the hero's test level: what breaks it, the bounce it gives
// the hero and the fan of coins it throws.
#include <gtest/gtest.h>

#include "game/objects/box.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/dynamic_coin_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

struct BoxOnHeroLevel : ::testing::Test {
    HeroTest::HeroLevel level;
    cWorld& world = level.harness.World();
    cBox box;

    void SetUp() override
    {
        level.SkipSpawn();
        box.Setup(&world, nullptr);
        InstanceFields(box).x = 300;
        InstanceFields(box).y = 150;
        box.Init();
        InstanceFields(box).flags |= INSTANCE_ENABLED;
    }
    uint32_t Queued() const { return world.GetSpawnQueue().count; }
    cDynamicCoin* QueuedCoin(uint32_t i) { return dynamic_cast<cDynamicCoin*>(world.GetSpawnQueue().At<cInstance>(i)); }
};

// An object of the given collision category touching the box.
struct Toucher : cKinematic {
    explicit Toucher(uint16_t category) { collisionCategory = category; }
};

}  // namespace

// The hero breaking a box is pushed up by 1.0 at once and boosted by 1.7 a
// tick for 200 ms (19 ticks after the first); the five to nine coins fan out
// from angle 0 to a half turn, so the last flies left.
TEST_F(BoxOnHeroLevel, TheHeroBreaksItIsBouncedUpAndItsCoinsFanOverAHalfTurn)
{
    cHero& hero = *level.hero;
    hero.velocity = vec2{0, 0};
    int32_t state = gRandomState;
    const uint32_t count = uint32_t(5 + NextRandom(state, 5));
    box.OnContact(&hero);
    EXPECT_FALSE(box.HasFlag(INSTANCE_ENABLED));
    EXPECT_FLOAT_EQ(hero.velocity.y, -1.0f);
    EXPECT_FLOAT_EQ(HeroTestAccess::Land(hero).boost.x, 0.0f);
    EXPECT_FLOAT_EQ(HeroTestAccess::Land(hero).boost.y, -1.7f);
    EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksTotal, 19u);
    ASSERT_EQ(Queued(), count);
    ASSERT_GE(count, 5u);
    ASSERT_LE(count, 9u);
    for (uint32_t i = 0; i < count; ++i) {
        cDynamicCoin* coin = QueuedCoin(i);
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(CoinOf(coin).owner.Get(), &hero);
    }
    // Coin i flies at i / count of a half turn: the first to the right, the
    // last (past the quarter turn) to the left.
    EXPECT_GT(QueuedCoin(0)->velocity.x, 0.0f);
    EXPECT_LT(QueuedCoin(count - 1)->velocity.x, 0.0f);
}

// Projectiles (category 128) and rolling items (16) break a box and bounce
// nobody; other objects leave it whole.
TEST_F(BoxOnHeroLevel, ProjectilesAndRollingItemsBreakItOtherObjectsDoNot)
{
    struct Case {
        uint16_t category;
        bool breaks;
    };
    const Case cases[] = {{128, true}, {16, true}, {8, false}, {2, false}, {4, false}};
    for (const Case& c : cases) {
        InstanceFields(box).flags |= INSTANCE_ENABLED;
        Toucher toucher(c.category);
        toucher.Setup(&world, nullptr);
        const uint32_t before = Queued();
        box.OnContact(&toucher);
        EXPECT_EQ(!box.HasFlag(INSTANCE_ENABLED), c.breaks) << c.category;
        EXPECT_EQ(Queued() > before, c.breaks) << c.category;
    }
}
