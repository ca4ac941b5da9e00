// The rules of dropped coins that need no level: the drop table, the
// owner's grace, fading in, blinking out, bounce decay and gravity.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/objects/dynamic_coin.hpp"
#include "game/world/proto.hpp"
#include "game/world/world.hpp"
#include "tests/support/dynamic_coin_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/kinematic_test_access.hpp"
#include "tests/support/world_test_access.hpp"

namespace {

// A coin outside any world, with its own proto.
struct LooseCoin {
    cProto proto{kTypeDynamicCoin};
    cDynamicCoin coin;
    LooseCoin() { coin.Setup(nullptr, &proto); }
};

}  // namespace

TEST(DroppedCoins, KindsFollowTheWeightTable)
{
    struct Case {
        int32_t lives;
        float health;
        int32_t roll;
        uint8_t kind;
    };
    const Case cases[] = {
        // Lives 3, health 4: 5 life, 20 armour, 100 big, the rest small.
        {3, 4.0f, 0, 12}, {3, 4.0f, 4, 12}, {3, 4.0f, 5, 13}, {3, 4.0f, 24, 13},
        {3, 4.0f, 25, 1}, {3, 4.0f, 124, 1}, {3, 4.0f, 125, 0}, {3, 4.0f, 999, 0},
        // Lives 0, health 1: 21 life, 60 armour, 100 big, the rest small.
        {0, 1.0f, 0, 12}, {0, 1.0f, 20, 12}, {0, 1.0f, 21, 13}, {0, 1.0f, 80, 13},
        {0, 1.0f, 81, 1}, {0, 1.0f, 180, 1}, {0, 1.0f, 181, 0}, {0, 1.0f, 999, 0},
        // Health 4 or more weighs more than health 3: 20 against 12 with
        // three lives, 45 against 20 with fewer.
        {3, 3.0f, 16, 13}, {3, 3.0f, 17, 1}, {2, 4.0f, 51, 13}, {2, 4.0f, 52, 1},
        {2, 3.0f, 26, 13}, {2, 3.0f, 27, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropKindForRoll(c.lives, c.health, c.roll), c.kind)
            << "lives " << c.lives << " health " << c.health << " roll " << c.roll;
}

TEST(DroppedCoins, TheOwnerIsIgnoredForAtMostTwentyOneUpdatesWhileItKeepsTouching)
{
    LooseCoin loose;
    cDynamicCoin& coin = loose.coin;
    cProto ownerProto(300);
    cDynamic owner;
    owner.Setup(nullptr, &ownerProto);
    coin.ReleaseFrom(&owner);
    for (int update = 1; update <= 21; ++update) {
        coin.Update();
        coin.OnContact(&owner);
        EXPECT_EQ(CoinOf(coin).owner.Get(), &owner) << update;
    }
    coin.Update();
    EXPECT_EQ(CoinOf(coin).owner.Get(), nullptr);

    // One update without a touch lets the owner go at once.
    LooseCoin other;
    other.coin.ReleaseFrom(&owner);
    other.coin.Update();
    EXPECT_EQ(CoinOf(other.coin).owner.Get(), &owner);
    other.coin.Update();
    EXPECT_EQ(CoinOf(other.coin).owner.Get(), nullptr);
}

TEST(DroppedCoins, BlinkInTenTickPhasesDuringTheLastHundredTicksAndExpireAfterTheLifetime)
{
    LooseCoin loose;
    cDynamicCoin& coin = loose.coin;
    CoinOf(coin).lifetime = 1000;
    CoinOf(coin).fadeIn = 0;
    for (uint32_t age : {0u, 500u, 900u, 901u, 909u, 920u, 929u, 980u, 1000u}) {
        CoinOf(coin).age = age;
        EXPECT_FALSE(coin.IsBlinkedOut()) << age;
    }
    for (uint32_t age : {910u, 919u, 930u, 990u, 999u}) {
        CoinOf(coin).age = age;
        EXPECT_TRUE(coin.IsBlinkedOut()) << age;
    }
    CoinOf(coin).age = 999;
    InstanceFields(coin).flags |= INSTANCE_ENABLED;
    coin.Update();
    EXPECT_TRUE(coin.HasFlag(INSTANCE_ENABLED));  // age 1000
    coin.Update();
    EXPECT_FALSE(coin.HasFlag(INSTANCE_ENABLED));  // age 1001
    EXPECT_EQ(CoinOf(coin).age, 1001u);

    // A lifetime under 100 never blinks and ends one tick after it.
    LooseCoin brief;
    CoinOf(brief.coin).lifetime = 50;
    InstanceFields(brief.coin).flags |= INSTANCE_ENABLED;
    for (uint32_t age = 0; age <= 50; ++age) {
        EXPECT_FALSE(brief.coin.IsBlinkedOut()) << age;
        EXPECT_TRUE(brief.coin.HasFlag(INSTANCE_ENABLED)) << age;
        brief.coin.Update();
    }
    EXPECT_FALSE(brief.coin.HasFlag(INSTANCE_ENABLED));
    EXPECT_EQ(CoinOf(brief.coin).age, 51u);
}

// Walks every age up to one past the lifetime: the coin is hidden in the odd
// 10-tick phases of its last 100 ticks only; a lifetime under 100 never
// blinks.
TEST(DroppedCoins, EveryAgeIsHiddenOnlyInTheOddPhasesOfTheLastHundredTicks)
{
    struct Case {
        uint32_t lifetime;
        uint32_t firstHidden;  // 0: never hidden
    };
    for (const Case& c : {Case{1000, 910}, Case{101, 11}, Case{100, 10}, Case{99, 0}, Case{50, 0}}) {
        std::vector<uint32_t> expected;
        for (uint32_t start = c.firstHidden; c.firstHidden != 0 && start < c.lifetime; start += 20)
            for (uint32_t age = start; age < start + 10; ++age)
                expected.push_back(age);
        LooseCoin loose;
        CoinOf(loose.coin).lifetime = c.lifetime;
        CoinOf(loose.coin).fadeIn = 0;
        std::vector<uint32_t> hidden;
        for (uint32_t age = 0; age <= c.lifetime + 1; ++age) {
            CoinOf(loose.coin).age = age;
            if (loose.coin.IsBlinkedOut())
                hidden.push_back(age);
        }
        EXPECT_EQ(hidden, expected) << "lifetime " << c.lifetime;
    }
}

// Unless told otherwise a coin lives 1000 ticks; every update keeps 0.98 of
// its speed (shown in water, where no gravity adds to it).
TEST(DroppedCoins, AFreshCoinLivesAThousandTicksAndKeeps98PercentOfItsSpeed)
{
    LooseCoin loose;
    cDynamicCoin& coin = loose.coin;
    InstanceFields(coin).flags |= INSTANCE_ENABLED;
    CoinOf(coin).age = 999;
    coin.Update();
    EXPECT_TRUE(coin.HasFlag(INSTANCE_ENABLED));
    coin.Update();
    EXPECT_FALSE(coin.HasFlag(INSTANCE_ENABLED));

    cWorld world;
    WorldTestAccess::Settings(world)[SETTING_FLAGS] = 2;  // a water level without a surface
    LooseCoin swimming;
    InstanceFields(swimming.coin).world = &world;
    swimming.coin.velocity = vec2{10.0f, -5.0f};
    swimming.coin.Update();
    EXPECT_FLOAT_EQ(swimming.coin.velocity.x, 9.8f);
    EXPECT_FLOAT_EQ(swimming.coin.velocity.y, -4.9f);
}

TEST(DroppedCoins, FadeInRaisesTheAlphaOverItsTicks)
{
    LooseCoin loose;
    cDynamicCoin& coin = loose.coin;
    CoinOf(coin).fadeIn = 25;
    const struct {
        uint32_t age;
        int32_t alpha;
    } cases[] = {{0, 0}, {1, 10}, {10, 102}, {24, 244}, {25, -1}, {100, -1}};
    for (const auto& c : cases) {
        CoinOf(coin).age = c.age;
        EXPECT_EQ(coin.FadeInAlpha(), c.alpha) << c.age;
    }
    CoinOf(coin).fadeIn = 0;
    CoinOf(coin).age = 0;
    EXPECT_EQ(coin.FadeInAlpha(), -1);
}

TEST(DroppedCoins, EachTerrainContactTakesEightPercentOfTheBounce)
{
    LooseCoin loose;
    cDynamicCoin& coin = loose.coin;
    vec2 position{0, 0}, velocity{0, 0};
    for (int i = 0; i < 19; ++i)
        coin.OnCollide(nullptr, &position, &velocity);
    EXPECT_NEAR(coin.GetBounce(), 0.205f, 0.001f);
    for (int i = 19; i < 28; ++i)
        coin.OnCollide(nullptr, &position, &velocity);
    EXPECT_LT(coin.GetBounce(), 0.1f);
    EXPECT_GT(coin.GetBounce(), 0.0f);
    coin.Update();
    EXPECT_EQ(coin.GetBounce(), 0.0f);
}

// The update zeroes a bounce only below a tenth; 19 contacts leave about
// 0.205, which stays.
TEST(DroppedCoins, AnUpdateZeroesOnlyABounceBelowATenth)
{
    const struct {
        float bounce;
        float after;
    } cases[] = {{0.0f, 0.0f},         {0.05f, 0.0f},  {0.0999f, 0.0f}, {0.1f, 0.1f},
                 {0.1001f, 0.1001f},   {0.15f, 0.15f}, {0.205f, 0.205f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        LooseCoin loose;
        KinematicTestAccess::Bounce(loose.coin) = c.bounce;
        loose.coin.Update();
        EXPECT_EQ(loose.coin.GetBounce(), c.after) << c.bounce;
    }
}

TEST(DroppedCoins, GravityPullsOutsideWaterOnly)
{
    struct Case {
        uint8_t levelFlags;
        float y;
        bool falls;
    };
    const Case cases[] = {{0, 100, true}, {2, -100, false}, {2, 100, false}, {3, -100, true}, {3, 0, true},
                          {3, 100, false}};
    for (const Case& c : cases) {
        cWorld world;
        LooseCoin loose;
        InstanceFields(loose.coin).world = &world;
        WorldTestAccess::Settings(world)[SETTING_FLAGS] = c.levelFlags;
        InstanceFields(loose.coin).y = c.y;
        loose.coin.Update();
        EXPECT_EQ(loose.coin.velocity.y, c.falls ? 0.3f : 0.0f) << int(c.levelFlags) << " at " << c.y;
    }
}
