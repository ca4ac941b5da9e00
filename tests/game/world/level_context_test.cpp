// The level context on a loaded level: loading, the camera on the hero and
// the coin rain, through the shared level harness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/effects/particle_system.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/static_coin.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/context.hpp"
#include "game/world/level_links.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/world.hpp"
#include "tests/support/dynamic_coin_test_access.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/level_objects_test_access.hpp"
#include "tests/support/particle_test_access.hpp"

namespace {

// A hero standing in for the real one: its "stand" box is 20 x 40 above
// its feet, and the test steers its look and hold flags.
class StandInHero : public cDynamic, public cLevelHero {
public:
    // The box runs from -10 to 10 across and from -40 to 0 in height, so its middle lies 20 above
    // the hero's position. The camera start expected by the first test follows from that.
    StandInHero()
    {
        stand.bbx = -10;
        stand.bby = -40;
        stand.bbxs = 20;
        stand.bbys = 40;
    }
    static std::unique_ptr<cInstance> Create() { return std::make_unique<StandInHero>(); }
    // Only counts the calls, so that a test can tell one reset on loading from none or several.
    void ResetHero() override { ++resets; }
    const cAnimDesc& GetStandAnimDesc() override { return stand; }
    vec2 GetCameraLook() override { return look; }
    void GetCameraHold(int32_t& x, int32_t& y) override
    {
        x = holdX;
        y = holdY;
    }
    void TrackMouse(int32_t, int32_t, int32_t) override {}
    void SetControl(int32_t, bool, uint32_t) override {}

    cAnimDesc stand;
    vec2 look;
    int32_t holdX = 0, holdY = 0;
    int resets = 0;
};

// The table has one row, and the fixture passes that length by hand; a row added here needs the
// count there raised too.
const ObjectFactoryEntry kStandInHero[] = {{kTypeHero, &StandInHero::Create}};

// A context whose play can be stopped.
class StoppableContext : public TestSupport::TestContext {
public:
    bool IsPlayStopped() override { return stopped; }
    bool stopped = false;
};

// Tests fill the map in memory with AddHero, AddCoin and the settings, then call Load to write it
// out and read it into the context. The map is kept after loading, so a test can change it and
// load again. The harness is declared before the context and therefore outlives it.
struct LevelFixture : ::testing::Test {
    TestSupport::LevelHarness harness;
    StoppableContext context;
    MapWriter::Map map;
    int32_t player = 0;
    uint16_t coinProto = 0;

    LevelFixture()
    {
        // Has to be in place before Load, since the hero record in the map is turned into an
        // object through this table.
        InstallObjectFactory(kStandInHero, 1);
        map.width = 4000;
        map.height = 4000;
        player = MapWriter::AddLayer(map, "player");
        // One proto serves all coins of a test, so AddCoin only adds object records.
        coinProto = MapWriter::AddProto(map, kTypeStaticCoin, {MapWriter::Byte(PROP_DYNAMIC, 1)});
    }
    ~LevelFixture() override
    {
        // The level's objects go while their classes are still installed.
        context.DropLevel();
    }
    uint16_t AddHero(float x, float y)
    {
        const uint16_t proto = MapWriter::AddProto(map, kTypeHero,
                                                   {MapWriter::Byte(PROP_DYNAMIC, 1),
                                                    MapWriter::Byte(PROP_UPDATED, 1)});
        return MapWriter::AddObject(map, proto, player, x, y, 20, 40);
    }
    void AddCoin(float x, float y) { MapWriter::AddObject(map, coinProto, player, x, y, 16, 16); }
    // Each call writes to the same path, so a second Load replaces the first map. The assertion
    // needs a void function and, when writing fails, leaves Load before LoadLevel runs; the
    // calling test itself still goes on.
    void Load()
    {
        const std::string path = harness.folder.File("level.map");
        std::string error;
        ASSERT_TRUE(MapWriter::WriteMap(map, path, &error)) << error;
        context.LoadLevel(path.c_str());
    }
    // Gives null when the level has no hero, so tests check the result before using it.
    StandInHero* Hero() { return dynamic_cast<StandInHero*>(context.GetHero()); }
    // Adds one for each emitter that is active. A particle system that is absent or of another
    // class gives 0.
    int ActiveEmitters()
    {
        auto* system = dynamic_cast<cParticleSystem*>(context.GetWorld()->GetParticles());
        int n = 0;
        for (int i = 0; system != nullptr && i < ParticleTestAccess::EmitterCount(*system); ++i)
            n += ParticleTestAccess::Emitters(*system)[i].IsActive();
        return n;
    }
};

using LevelContext = LevelFixture;

}  // namespace

TEST_F(LevelContext, LoadingFindsTheHeroResetsItAndStartsTheCameraOnIt)
{
    // The hero is placed between two coins, so finding it and counting the coins must not depend
    // on which record comes first.
    AddCoin(0, 0);
    AddHero(300, 100);
    AddCoin(50, 0);
    Load();
    ASSERT_NE(Hero(), nullptr);
    EXPECT_EQ(Hero()->resets, 1);
    EXPECT_EQ(context.GetCoinsTotal(), 2);
    EXPECT_EQ(context.GetRainSources().count, 0u);  // no rain in this level
    // The view starts on the middle of the hero's standing box.
    EXPECT_EQ(context.GetWorld()->GetViewCenterX(), 300.0f);
    // The feet are at 100 and the box's middle is at -40 + 40 / 2 = -20, which gives 80.
    EXPECT_EQ(context.GetWorld()->GetViewCenterY(), 80.0f);
    EXPECT_EQ(context.GetCamera().GetPosition().x, 300.0f);
    EXPECT_EQ(context.GetCamera().GetShakeTicks(), -1);
    // Every object is enabled again.
    for (uint32_t i = 0; i < context.GetWorld()->GetObjectList().count; ++i)
        EXPECT_TRUE(context.GetWorld()->GetObjectList().At<cInstance>(i)->GetFlags() & INSTANCE_ENABLED) << i;
}

TEST_F(LevelContext, WithoutAHeroTheCameraStartsAtTheOriginAndStays)
{
    AddCoin(0, 0);
    Load();
    EXPECT_EQ(context.GetHero(), nullptr);
    EXPECT_EQ(context.GetWorld()->GetViewCenterX(), 0.0f);
    EXPECT_EQ(context.GetWorld()->GetViewCenterY(), 0.0f);
    // An update without a hero must neither fail nor move the view.
    context.UpdateLevel();
    EXPECT_EQ(context.GetWorld()->GetViewCenterX(), 0.0f);
}

TEST_F(LevelContext, CameraFollowsTheHeroAndTakesItsLookFromTheNextTick)
{
    AddHero(300, 100);
    Load();
    StandInHero* hero = Hero();
    ASSERT_NE(hero, nullptr);
    // The position is set directly, so no movement code takes part. Of the 80 units to catch up,
    // the first tick covers 12.5, from 300 to 312.5.
    InstanceFields(hero).x = 380;  // 80 right of the camera
    hero->look = vec2{1, 0};
    hero->holdY = 1;
    context.UpdateLevel();
    EXPECT_FLOAT_EQ(context.GetWorld()->GetViewCenterX(), 312.5f);
    EXPECT_EQ(context.GetCamera().GetLookTarget().x, 120.0f);  // stored after this tick's step
    EXPECT_EQ(context.GetCamera().GetLookOffset().x, 0.0f);
    EXPECT_EQ(context.GetCamera().GetHoldY(), 1);
    // The target stored by the previous tick takes effect only now, so the look offset leaves 0 on
    // this second update.
    context.UpdateLevel();
    EXPECT_GT(context.GetCamera().GetLookOffset().x, 0.0f);
    // After a lose trigger the view stays where it was.
    const float kept = context.GetWorld()->GetViewCenterX();
    context.SetPlayEnded(true);
    // Far enough away that a camera still following would clearly move the view.
    InstanceFields(hero).x = 1500;
    context.UpdateLevel();
    EXPECT_EQ(context.GetWorld()->GetViewCenterX(), kept);
}

TEST_F(LevelContext, CoinRainDropsCopiesOfTheStaticCoinsInTurn)
{
    // Three coins from two sources force the rain to start over at the first source within one
    // call.
    map.settings[SETTING_COINS_PER_RAIN] = 3;
    // The setting counts in hundreds of the coin's own lifetime unit: 7 becomes the 700 checked
    // below.
    map.settings[SETTING_COIN_LIFETIME] = 7;
    AddCoin(100, 10);
    AddCoin(200, 20);
    Load();
    ASSERT_EQ(context.GetRainSources().count, 2u);
    auto* second = context.GetRainSources().At<cStaticCoin>(1);
    // Changed after loading, so the copies must take the kind from the source at the time of the
    // rain. Only the middle coin, copied from this source, may show 4.
    StaticCoinOf(second).kind = 4;
    // Static coins wait while the level rains.
    EXPECT_FALSE(context.GetRainSources().At<cInstance>(0)->GetFlags() & INSTANCE_ENABLED);

    context.RainCoins();
    ASSERT_EQ(context.GetWorld()->GetSpawnQueue().count, 3u);
    EXPECT_EQ(context.GetRainCoinsAlive(), 3);
    // The index runs on past the number of sources instead of returning to 0; 3 modulo 2 picks the
    // second source next.
    EXPECT_EQ(context.GetRainIndex(), 3u);
    EXPECT_EQ(ActiveEmitters(), 6);  // two sparkle emitters per coin
    const float xs[3] = {100, 200, 100};
    for (uint32_t i = 0; i < 3; ++i) {
        auto* coin = context.GetWorld()->GetSpawnQueue().At<cDynamicCoin>(i);
        EXPECT_EQ(coin->GetX(), xs[i]) << i;
        EXPECT_EQ(CoinOf(coin).kind, i == 1 ? 4 : 0) << i;
        // Compares addresses: the coin must point at the context's own record for its kind, not at
        // an equal one.
        EXPECT_EQ(CoinOf(coin).kindRecord, &context.GetBonusKind(CoinOf(coin).kind));
        EXPECT_EQ(coin->GetDrawLayer(), second->GetDrawLayer());
        EXPECT_EQ(CoinOf(coin).lifetime, 700u);
        EXPECT_EQ(CoinOf(coin).fadeIn, 25u);
        EXPECT_EQ(CoinOf(coin).gravityY, 0.0f);
        EXPECT_EQ(CoinOf(coin).rainCoin, 1);
        EXPECT_EQ(coin->velocity.x, 0.0f);
    }
    // No new rain while coins of the last one are alive.
    context.RainCoins();
    EXPECT_EQ(context.GetWorld()->GetSpawnQueue().count, 3u);
    // Only the count of living coins goes down here. The three queued coins stay in the spawn
    // queue, which is why the next rain brings it to 6.
    while (context.GetRainCoinsAlive() > 0)
        context.CountRainCoinGone();
    context.RainCoins();
    EXPECT_EQ(context.GetWorld()->GetSpawnQueue().count, 6u);
    // Entry 3 is the first coin of the second rain. The index stood at 3, so it comes from source
    // 1, at x 200.
    EXPECT_EQ(context.GetWorld()->GetSpawnQueue().At<cDynamicCoin>(3)->GetX(), 200.0f);  // the cycle goes on
}

TEST_F(LevelContext, ARainLevelLoadedAgainListsEachCoinOnce)
{
    map.settings[SETTING_COINS_PER_RAIN] = 2;
    AddCoin(100, 10);
    AddCoin(200, 20);
    Load();
    // The second load must rebuild the list of sources; adding to the old one would give four
    // entries.
    Load();
    ASSERT_EQ(context.GetRainSources().count, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_NE(context.GetRainSources().At<cInstance>(i), nullptr) << i;
        // The coins were added at 100 and 200, so entry i lies at 100 * (i + 1) and map order is
        // checked as well.
        EXPECT_EQ(context.GetRainSources().At<cInstance>(i)->GetX(), 100.0f * float(i + 1)) << i;
    }
}

TEST_F(LevelContext, RainInAGatheringLevelIsLimitedToTheCoinsStillMissing)
{
    map.settings[SETTING_COINS_PER_RAIN] = 3;
    map.settings[SETTING_ITEMS_GOAL] = 1;
    AddCoin(100, 10);
    AddCoin(200, 20);
    Load();
    // One of two coins is taken, so a rain set to 3 may drop only the 1 still missing.
    context.SetCoinCount(1, context.GetCoinsTotal());
    context.RainCoins();
    EXPECT_EQ(context.GetRainCoinsAlive(), 1);
    while (context.GetRainCoinsAlive() > 0)
        context.CountRainCoinGone();
    context.SetCoinCount(2, context.GetCoinsTotal());
    EXPECT_TRUE(context.AreAllItemsTaken());
    context.RainCoins();
    EXPECT_EQ(context.GetRainCoinsAlive(), 0);
    // The one coin queued is from the first rain; with nothing missing the second call adds none.
    EXPECT_EQ(context.GetWorld()->GetSpawnQueue().count, 1u);
}

TEST_F(LevelContext, NoRainWithoutCoinsPerRainWithoutStaticCoinsOrWhilePlayStops)
{
    AddCoin(100, 10);
    Load();  // coins per rain 0
    // The update itself starts a rain when one is due, so these cases do not call RainCoins.
    context.UpdateLevel();
    EXPECT_EQ(context.GetRainCoinsAlive(), 0);
    EXPECT_EQ(context.GetRainSources().count, 0u);

    // Only the object records go. The protos and layers stay, so coinProto is still valid for the
    // AddCoin further down.
    map.objects.clear();  // a rain level without static coins
    map.settings[SETTING_COINS_PER_RAIN] = 2;
    Load();
    EXPECT_EQ(context.GetCoinsTotal(), 0);
    context.UpdateLevel();
    EXPECT_EQ(context.GetRainCoinsAlive(), 0);

    AddCoin(100, 10);
    Load();
    context.stopped = true;
    context.UpdateLevel();
    EXPECT_EQ(context.GetRainCoinsAlive(), 0);
    // The same level rains on the next update once play runs, which shows that the stop alone held
    // it back.
    context.stopped = false;
    context.UpdateLevel();
    EXPECT_EQ(context.GetRainCoinsAlive(), 2);
}

TEST_F(LevelContext, RainCoinsTakenCountAndDroppedOnesDoNot)
{
    map.settings[SETTING_COINS_PER_RAIN] = 1;
    AddCoin(100, 10);
    Load();
    context.RainCoins();
    auto* rain = context.GetWorld()->GetSpawnQueue().At<cDynamicCoin>(0);
    // Collecting is reported by hand on a coin still in the spawn queue, so the hero and
    // collisions play no part.
    context.OnItemCollected(rain);
    EXPECT_EQ(context.GetCoinsTaken(), 1);
    CoinOf(rain).rainCoin = 0;  // as an enemy's drop
    context.OnItemCollected(rain);
    EXPECT_EQ(context.GetCoinsTaken(), 1);
    // A static coin counts even though the rain level keeps it disabled.
    context.OnItemCollected(context.GetRainSources().At<cInstance>(0));
    EXPECT_EQ(context.GetCoinsTaken(), 2);
}
