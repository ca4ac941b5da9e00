/*
 * Runs a cContext through a level's bookkeeping, such as lives, health, score, coins, exit and
 * hero, and reads the results back through its getters. The fixture writes bonus.ini into a
 * temporary working folder before ResetLevel reads it, so the expected scores come from that text.
 * Small test objects pair cDynamic with one role interface, through which the context asks them
 * for values or passes calls on. Objects in the world's list stay owned by the tests. The last
 * test covers the preset list alone, without a context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/objects/bomb_bird.hpp"
#include "game/objects/box.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/fish_warrior.hpp"
#include "game/objects/level_objects.hpp"
#include "game/objects/secret_trigger.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/context.hpp"
#include "game/world/instance.hpp"
#include "game/world/level_links.hpp"
#include "game/world/world.hpp"
#include "tests/support/bonus_test_access.hpp"
#include "tests/support/game_sound.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/world_test_access.hpp"

using TestSupport::ScopedWorkingDir;
using TestSupport::TempDir;

namespace {

// A context that records the reports the base sends through the vtable.
class RecordingContext : public cContext {
public:
    // Both overrides append, so a test sees how many reports one call sent as well as which.
    void OnLifeLost() override { reports.push_back("life lost"); }
    void OnGameOver() override { reports.push_back("game over"); }
    std::vector<std::string> reports;
};

// A coin of the given map type carrying a bonus kind.
class TestCoin : public cDynamic, public cCollectible {
public:
    TestCoin(int16_t type, uint8_t kind_, bool rain_ = false) : kind(kind_), rain(rain_)
    {
        // proto points into the object itself, so the object must stay at its address; the tests
        // keep coins behind unique_ptr and never copy them.
        protoCopy.type = type;
        proto = &protoCopy;
    }
    uint8_t GetBonusKind() override { return kind; }
    bool CountsAsCoinTaken() override { return rain; }
    uint8_t kind;
    bool rain;
};

// A warrior with a fixed drop range of 2 to 2 + 3 = 5 coins. Two of them give at least 4 coins and
// at most 10, which the counting test prices at 10 and 50 each.
class TestWarrior : public cDynamic, public cCoinDropper {
public:
    TestWarrior()
    {
        protoCopy.type = kTypeWarrior;
        proto = &protoCopy;
    }
    void GetDropRange(int32_t& minimum, int32_t& delta) override
    {
        minimum = 2;
        delta = 3;
    }
};

// A gate whose state the test sets by hand; the initial 0 counts as not yet open.
class TestGate : public cDynamic, public cExitGate {
public:
    int32_t GetGateState() override { return state; }
    int32_t state = 0;
};

// Records what the context passes on. mouse and control stay empty until a first call, so a test
// can also tell that a call never arrived.
class TestHero : public cDynamic, public cLevelHero {
public:
    TestHero()
    {
        protoCopy.type = kTypeHero;  // the hero's map type
        proto = &protoCopy;
        // The box is offset from the position and 21 wide, so half its width is 10.5; halving in
        // whole numbers would give 10 and fail the camera check.
        stand.bbx = -10;
        stand.bby = -40;
        stand.bbxs = 21;
        stand.bbys = 40;
    }
    void ResetHero() override { ++resets; }
    const cAnimDesc& GetStandAnimDesc() override { return stand; }
    vec2 GetCameraLook() override { return look; }
    void GetCameraHold(int32_t& x, int32_t& y) override
    {
        x = holdX;
        y = holdY;
    }
    void TrackMouse(int32_t source, int32_t x, int32_t y) override { mouse = {source, x, y}; }
    // The three arguments go into one int vector for a single comparison; the braced list would
    // not accept the uint32_t time without the cast.
    void SetControl(int32_t slot, bool pressed, uint32_t time) override { control = {slot, pressed, int(time)}; }

    cAnimDesc stand;
    vec2 look;
    int32_t holdX = 0, holdY = 0;
    int resets = 0;
    std::vector<int> mouse, control;
};

// Kinds without a section here keep score 0. The score 70000 does not fit 16 bits: 70000 - 65536
// leaves 4464, the value the later totals contain.
constexpr const char* kBonusIni =
    "[default]\nframes=1\n"
    "[coin_small]\nscore=10\nsound=BONUS_COIN_SMALL\n"
    "[coin_big]\nscore=50\n"
    "[life]\nscore=5\n"
    "[armor]\nscore=7\n"
    "[lucky_star]\nscore=70000\n"
    // The empty glow0 stands last: the reader takes a value from the next
    // line when its own is empty.
    "[diamond1]\nscore=100\nglow_size0=5\nglow1=missing_image\nglow_rotate_period1=1000\nglow_delta_r1=-2.9\n"
    "glow_color_period1=5\nglow_size1=24\nglow0=";

// A context reset in a working folder that holds the bonus kinds.
struct ContextFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the folder exists before cwd
    // enters it, and cwd is gone before the folder is.
    TempDir dir;
    ScopedWorkingDir cwd{dir.Path()};
    RecordingContext context;

    ContextFixture()
    {
        dir.Write("data/objects/bonus/bonus.ini", kBonusIni);
        context.ResetLevel();
        // The second arguments are the ceilings, 5 for health and 40000 for air, that the clamping
        // test runs into.
        context.SetHealthState(context.GetHealth(), 5);
        context.SetAirState(context.GetAir(), 40000);
        context.StartCount(3);
    }
    // Puts an object into the world's object list; the test keeps it.
    template <typename T>
    T& Add(std::unique_ptr<T> object, std::vector<std::unique_ptr<cInstance>>& keep)
    {
        // The reference is taken first because object is null after the move into keep. The
        // world's list gets a bare pointer and owns nothing.
        T& ref = *object;
        PushObject(WorldTestAccess::ObjectList(*context.GetWorld()), object.get());
        keep.push_back(std::move(object));
        return ref;
    }
    // keep is a local of the test body, so its objects are already destroyed here. Zeroing the
    // count drops their pointers without touching them, before the context member goes.
    ~ContextFixture() override
    {
        // The test's objects go before the world that lists them.
        WorldTestAccess::ObjectList(*context.GetWorld()).count = 0;
    }
};

using Context = ContextFixture;

}  // namespace

TEST_F(Context, LosingLivesReportsLifeLostOrGameOver)
{
    struct Case {
        int32_t value;
        int32_t stored;
        const char* report;
    };
    for (const Case& c : {Case{2, 2, "life lost"}, Case{1, 1, "life lost"}, Case{0, 0, "game over"},
                          Case{-2, 0, "game over"}, Case{5, 5, nullptr}, Case{3, 3, nullptr}}) {
        // Each case starts again from 3 lives, because the report depends on the step from the
        // current count: 2 is a loss, while 3 and 5 are silent.
        context.StartCount(3);
        context.reports.clear();
        context.SetLives(c.value);
        EXPECT_EQ(context.GetLives(), c.stored) << c.value;
        if (c.report != nullptr)
            EXPECT_EQ(context.reports, std::vector<std::string>{c.report}) << c.value;
        else
            EXPECT_TRUE(context.reports.empty()) << c.value;
    }
}

// One value goes to both quantities to show their separate ceilings: 7 is cut to 5 as health but
// stays 7 as air.
TEST_F(Context, HealthAndAirAreClampedAtBothEnds)
{
    struct Case {
        float value, health, air;
    };
    for (const Case& c : {Case{-1, 0, 0}, Case{2.5f, 2.5f, 2.5f}, Case{7, 5, 7}, Case{50000, 5, 40000}}) {
        context.SetHealth(c.value);
        context.SetAir(c.value);
        EXPECT_EQ(context.GetHealth(), c.health) << c.value;
        EXPECT_EQ(context.GetAir(), c.air) << c.value;
    }
    context.SetHealth(5);
    context.AddHealth(1);
    EXPECT_EQ(context.GetHealth(), 5.0f);
    // The refused extra point is not remembered: 5 - 1.5 gives 3.5, not 4.5.
    context.AddHealth(-1.5f);
    EXPECT_EQ(context.GetHealth(), 3.5f);
}

TEST_F(Context, ResetLevelReadsTheBonusKindsAndClearsTheLevel)
{
    EXPECT_EQ(context.GetBonusKind(0).score, 10);
    EXPECT_STREQ(context.GetBonusKind(0).sound, "BONUS_COIN_SMALL");
    EXPECT_EQ(context.GetBonusKind(1).score, 50);
    EXPECT_EQ(context.GetBonusKind(18).score, int16_t(70000 & 0xFFFF));  // kept in 16 bits
    EXPECT_EQ(context.GetBonusKind(18).index, 18);
    EXPECT_EQ(context.GetBonusKind(17).score, 0);  // missing section
    EXPECT_EQ(context.GetBonusKind(0).animation.frames, 1);  // from [default]
    // An empty glow0 stops that layer; glow1 is read on.
    const cBonusType& diamond = context.GetBonusKind(2);
    EXPECT_EQ(BonusTestAccess::Image(diamond.glows[0]), nullptr);
    // The text sets glow_size0=5, yet the size stays 0: without an image name the layer's size is
    // not taken.
    EXPECT_EQ(BonusTestAccess::Size(diamond.glows[0]), 0.0f);
    // Periods are stored as a tenth in whole numbers, so 1000 gives 100 and 5 gives 0. The colour
    // step -2.9 loses its fraction towards zero; rounding down would give -3.
    EXPECT_EQ(BonusTestAccess::RotatePeriod(diamond.glows[1]), 100);
    EXPECT_EQ(BonusTestAccess::DeltaRed(diamond.glows[1]), -2);
    EXPECT_EQ(BonusTestAccess::ColorPeriod(diamond.glows[1]), 0);
    EXPECT_EQ(BonusTestAccess::Size(diamond.glows[1]), 24.0f);

    ASSERT_NE(context.GetWorld(), nullptr);
    EXPECT_EQ(context.GetWorld()->GetOwner(), &context);
    // The values to be cleared are first made non-empty or non-zero, or the checks after the
    // second reset would prove nothing.
    context.GetPresets().push_back(std::make_unique<cPreset>());
    for (int i = 0; i < 4; ++i)
        context.OnSecretFound();
    context.SetCoinCount(9, 0);
    context.AddPlayTime(1000);
    context.SetStage(2);
    context.SetLivesKept(true);
    context.ResetLevel();
    EXPECT_TRUE(context.GetPresets().empty());
    EXPECT_EQ(context.GetSecretsFound(), 0);
    EXPECT_EQ(context.GetCoinsTaken(), 0);
    EXPECT_EQ(context.GetPlayTimeMs(), 0u);
    EXPECT_EQ(context.GetStage(), 0);
    EXPECT_FALSE(context.AreLivesKept());
    EXPECT_NE(context.GetWorld(), nullptr);
}

TEST_F(Context, CollectingCoinsCountsScoresLivesHealthAndStars)
{
    // Health starts below its ceiling of 5 so that the gain from kind 13, 2 to 3, can be seen.
    context.SetHealth(2);
    std::vector<std::unique_ptr<cInstance>> keep;
    struct Case {
        int16_t type;
        uint8_t kind;
        bool rain;
        int coinsTaken, score, lives;
        float health;
        int stars;
    };
    // Expectations are running totals over one context, so inserting or moving a case changes all
    // later ones. The score goes 10, 60, 70, then 75 with the life's 5 and 82 with the armor's 7.
    // The last two cases repeat the totals before them, as nothing may change.
    const Case cases[] = {
        {kTypeStaticCoin, 0, false, 1, 10, 3, 2, 0},
        {kTypeDynamicCoin, 1, false, 1, 60, 3, 2, 0},  // an enemy's drop: not counted as taken
        {kTypeDynamicCoin, 0, true, 2, 70, 3, 2, 0},   // a rain coin counts
        {kTypeStaticCoin, 12, false, 3, 75, 4, 2, 0},
        {kTypeStaticCoin, 13, false, 4, 82, 4, 3, 0},
        {kTypeStaticCoin, 18, false, 5, 82 + int16_t(70000 & 0xFFFF), 4, 3, 1},
        {kTypeStaticCoin, 19, false, 5, 82 + int16_t(70000 & 0xFFFF), 4, 3, 1},  // no such kind
        {kTypeBox, 0, false, 5, 82 + int16_t(70000 & 0xFFFF), 4, 3, 1},  // not a coin
    };
    for (const Case& c : cases) {
        auto coin = std::make_unique<TestCoin>(c.type, c.kind, c.rain);
        context.OnItemCollected(coin.get());
        EXPECT_EQ(context.GetCoinsTaken(), c.coinsTaken) << int(c.kind);
        EXPECT_EQ(context.GetScore(), c.score) << int(c.kind);
        EXPECT_EQ(context.GetLives(), c.lives) << int(c.kind);
        EXPECT_EQ(context.GetHealth(), c.health) << int(c.kind);
        EXPECT_EQ(context.GetLuckyStarsTaken(), c.stars) << int(c.kind);
        keep.push_back(std::move(coin));
    }
    EXPECT_TRUE(context.reports.empty());  // a life gained reports nothing
    context.OnItemCollected(nullptr);
}

TEST_F(Context, AllItemsTakenOnlyInLevelsWonByCoins)
{
    context.SetCoinCount(3, 3);
    EXPECT_FALSE(context.AreAllItemsTaken());
    // The setting is written after the counts, and the answer changes without another
    // SetCoinCount.
    WorldTestAccess::Settings(*context.GetWorld())[SETTING_ITEMS_GOAL] = 1;
    EXPECT_TRUE(context.AreAllItemsTaken());
    context.SetCoinCount(2, 3);
    EXPECT_FALSE(context.AreAllItemsTaken());
}

TEST_F(Context, CountingWalksTheObjectsOnce)
{
    // The kinds' traits tell the enemies.
    InstallLevelObjects();
    std::vector<std::unique_ptr<cInstance>> keep;
    Add(std::make_unique<TestCoin>(kTypeStaticCoin, 0), keep);
    Add(std::make_unique<TestCoin>(kTypeStaticCoin, 1), keep);
    Add(std::make_unique<TestCoin>(kTypeStaticCoin, 18), keep);
    Add(std::make_unique<TestCoin>(kTypeDynamicCoin, 1), keep);  // not counted
    Add(std::make_unique<TestWarrior>(), keep);
    Add(std::make_unique<TestWarrior>(), keep);
    // The fish warrior and the bomb bird join the two warriors for 4 enemies. They are plain
    // cDynamic objects without a drop range, so they add nothing to the drop scores. The single
    // box accounts for 5 to 10 coins.
    for (int16_t type : {kTypeSecretTrigger, kTypeSecretTrigger, kTypeBox, kTypeFishWarrior, kTypeBombBird}) {
        auto& plain = Add(std::make_unique<cDynamic>(), keep);
        InstanceTestAccess::ProtoCopy(plain).type = type;
        InstanceFields(plain).proto = &InstanceTestAccess::ProtoCopy(plain);
    }
    context.CountCollectibles();
    EXPECT_EQ(context.GetSecretsTotal(), 2);
    EXPECT_EQ(context.GetCoinScoreTotal(), 10 + 50 + int16_t(70000 & 0xFFFF));
    EXPECT_EQ(context.GetLuckyStarsTotal(), 1);
    EXPECT_EQ(context.GetEnemiesTotal(), 4);
    EXPECT_EQ(context.GetDropScoreMin(), 4 * 10);        // minimum 2 per warrior, in small coins
    EXPECT_EQ(context.GetDropScoreMax(), 10 * 50);       // 2 + 3 per warrior, in big coins
    EXPECT_EQ(context.GetBoxScoreMin(), 5 * 10);
    EXPECT_EQ(context.GetBoxScoreMax(), 10 * 50);
    // Totals that the level reset clears keep counting; the scores start over.
    context.SetLivesKept(true);
    // The same eleven objects are counted again, so secrets go from 2 to 4 and enemies from 4 to
    // 8, while the box maximum stays 500.
    context.CountCollectibles();
    EXPECT_EQ(context.GetSecretsTotal(), 4);
    EXPECT_EQ(context.GetEnemiesTotal(), 8);
    EXPECT_EQ(context.GetDropScoreMin(), 0);  // no drops in a level where lives are kept
    EXPECT_EQ(context.GetBoxScoreMax(), 10 * 50);
    // The installed table is not tied to this context, so it is removed for the tests that follow.
    // The checks above are all EXPECT, so a failure still reaches this line.
    ResetObjectFactory();
}

TEST_F(Context, ExitOpensWhenTheReachedGateHasFinished)
{
    EXPECT_FALSE(context.IsExitOpen());
    TestGate gate;
    context.SetReachedExit(&gate);
    EXPECT_EQ(context.GetReachedExit(), &gate);
    EXPECT_FALSE(context.IsExitOpen());
    // Changing the gate alone opens the exit: the context asks the gate on each call and keeps no
    // copy of its state.
    gate.state = kExitGateOpen;
    EXPECT_TRUE(context.IsExitOpen());
    // The gate is a local and dies before the context, so its pointer is withdrawn first.
    context.SetReachedExit(nullptr);
}

TEST_F(Context, HeroReceivesResetInputAndGivesTheCameraPoint)
{
    EXPECT_EQ(context.HeroCameraPoint().x, 0.0f);
    context.ForwardInputToHero(1, 2, 1);  // no hero: nothing
    TestHero hero;
    InstanceFields(hero).x = 100;
    InstanceFields(hero).y = 50;
    context.SetHero(&hero);
    context.SetPlayEnded(true);
    context.Reset();
    EXPECT_EQ(context.IsPlayEnded(), 0);
    EXPECT_EQ(hero.resets, 1);
    // The camera point is the centre of the stand box placed at the hero: 100.5 and 30.
    const vec2 point = context.HeroCameraPoint();
    EXPECT_EQ(point.x, 100 - 10 + 10.5f);
    EXPECT_EQ(point.y, 50 - 40 + 20.0f);
    // The sum is 0x82345, which leaves 0x2345. The half is read as signed, so -3 stays -3 instead
    // of becoming 65533. The source is the last argument here but the first the hero receives.
    context.ForwardInputToHero(0x12345 + 0x70000, -3, -1);  // the low 16 bits of each
    EXPECT_EQ(hero.mouse, (std::vector<int>{-1, 0x2345, -3}));
    context.SetHeroControl(4, true, 1230);
    EXPECT_EQ(hero.control, (std::vector<int>{4, 1, 1230}));
    // Emptied because it still holds the slot 4 call; slot 9 must then leave it empty.
    hero.control.clear();
    context.SetHeroControl(9, true, 0);
    EXPECT_TRUE(hero.control.empty());
    context.SetHero(nullptr);
}

// RecordingContext overrides just the two life reports, so these calls run cContext's own
// versions.
TEST_F(Context, BaseOperationsAnswerTheQuietDefaults)
{
    context.OnSecretFound();
    context.OnSecretFound();
    EXPECT_EQ(context.GetSecretsFound(), 2);
    EXPECT_FALSE(context.HasBoots());
    EXPECT_FALSE(context.IsFreezeActive());
    EXPECT_FALSE(context.IsSleepActive());
    EXPECT_FALSE(context.IsTutorialMessageShown());
    EXPECT_FALSE(context.IsPlayStopped());
    EXPECT_FALSE(context.IsStoryActive());
    EXPECT_EQ(context.GetFreezeTime(), 0);
    EXPECT_EQ(context.GetSleepTime(), 0);
    context.RequestTutorialTip("tip");
    context.ShowFloatingText(vec2{}, "text", vec2{1, 1});
    context.SetScore(123);
    EXPECT_EQ(context.GetScore(), 123);
}

TEST(Presets, FoundByExactNameAndClearedTogether)
{
    cPresetList list;
    // The exact match for "a" stands last, so a lookup that accepted a longer name or ignored case
    // would stop too early.
    for (const char* name : {"ab", "A", "a"}) {
        list.push_back(std::make_unique<cPreset>());
        list.back()->Load(name, "data\\objects\\none.ini");
    }
    EXPECT_EQ(FindPreset(list, "a"), list[2].get());
    EXPECT_EQ(FindPreset(list, "A"), list[1].get());
    EXPECT_EQ(FindPreset(list, "b"), nullptr);
    EXPECT_EQ(FindPreset(list, ""), nullptr);
    list.erase(list.begin() + 2);
    EXPECT_EQ(FindPreset(list, "a"), nullptr);  // neither "ab" nor "A"
    ClearPresetList(list);
    EXPECT_TRUE(list.empty());
}
