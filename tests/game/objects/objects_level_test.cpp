// The generated level played through by a stand-in hero that the test moves
// from object to object: coins, the box, the secret area, the checkpoint
// and the gate.
#include <cmath>
#include <vector>

#include "game/objects/box.hpp"
#include "game/objects/checkpoint.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/entrance.hpp"
#include "game/objects/secret_trigger.hpp"
#include "game/objects/static_coin.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_objects_test_access.hpp"
#include "tests/support/dynamic_coin_test_access.hpp"
#include "tests/support/entrance_test_access.hpp"
#include "tests/support/fake_sound_manager.hpp"
#include "tests/support/game_sound.hpp"
#include "tests/support/game_test_app.hpp"

using ObjectsTest::LevelFixture;

namespace {

// The numbers of the generated level's objects (1-based, in map order).
enum LevelObject : uint32_t {
    HERO = 1,
    FIRST_COIN = 2,   // five coins
    BOX = 7,
    SECRET_FOLDER = 8,
    SECRET_A = 9,
    SECRET_B = 10,
    CHECKPOINT = 11,
    PIT = 12,
    GATE_FOLDER = 13,
    GATE = 14,
    FLAG = 15,
};

// The wall cells of the gate image that hold something, counted from the
// image's pixels by the same cell bounds.
int NonEmptyCells(Orvo::Image* wall)
{
    auto* image = dynamic_cast<Orvo::MemoryImage*>(wall);
    const uint32_t* bits = image->GetBits();
    const int w = image->GetWidth(), h = image->GetHeight();
    int cells = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            uint64_t sum = 0, count = 0;
            for (int y = i * h / 32; y < (i + 1) * h / 32; ++y)
                for (int x = j * w / 32; x < (j + 1) * w / 32; ++x, ++count)
                    sum += bits[y * w + x] >> 24;
            cells += count != 0 && sum / count != 0;
        }
    return cells;
}

struct GeneratedLevel : LevelFixture {
    void SetUp() override
    {
        Load(std::string(TestSupport::GameDataDir()) + "/data/maps/objects_test.map");
        ASSERT_NE(Hero(), nullptr);
        context.GetCamera().SetSnap(true);
        // The first tick activates the hero, which puts it on its spawn
        // position: only then may the test move it.
        Tick();
    }
    // Puts the hero on the object's box centre and ticks once.
    void Visit(cInstance* object, int ticks = 1)
    {
        const vec2 centre = object->GetCenter();
        Hero()->MoveTo(centre.x, centre.y + 20.0f);
        Tick(ticks);
    }
};

}  // namespace

TEST_F(GeneratedLevel, CoinsAddTheirKindsScoresOnceEach)
{
    int32_t expected = 0;
    for (uint32_t n = FIRST_COIN; n < FIRST_COIN + 5; ++n) {
        auto* coin = Object<cStaticCoin>(n);
        ASSERT_NE(coin, nullptr) << n;
        ASSERT_NE(StaticCoinOf(coin).kindRecord, nullptr) << n;
        EXPECT_EQ(StaticCoinOf(coin).kindRecord, &context.GetBonusKind(coin->GetBonusKind()));
        expected += context.GetBonusKind(coin->GetBonusKind()).score;
        Visit(coin);
        EXPECT_FALSE(coin->HasFlag(INSTANCE_ENABLED)) << n;
        EXPECT_EQ(coin->GetCollisionCategory(), 0) << n;
    }
    EXPECT_EQ(expected, 10 + 50 + 100 + 300 + 1000);
    EXPECT_EQ(context.GetScore(), expected);
    EXPECT_EQ(context.GetCoinsTaken(), 5);
    Tick(5);
    EXPECT_EQ(context.GetScore(), expected);
}

TEST_F(GeneratedLevel, TheBoxBouncesOpenIntoFiveToNineCoinsThatIgnoreTheHeroAtFirst)
{
    auto* box = Object<cBox>(BOX);
    ASSERT_NE(box, nullptr);
    const uint32_t before = context.GetWorld()->GetObjectList().count;
    int32_t state = gRandomState;
    const int expected = 5 + NextRandom(state, 5);
    Visit(box);
    EXPECT_FALSE(box->HasFlag(INSTANCE_ENABLED));
    ASSERT_EQ(context.GetWorld()->GetObjectList().count, before + uint32_t(expected));
    for (uint32_t i = before; i < context.GetWorld()->GetObjectList().count; ++i) {
        auto* coin = context.GetWorld()->GetObjectList().At<cDynamicCoin>(i);
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(CoinOf(coin).owner.Get(), context.GetHero());
        EXPECT_TRUE(CoinOf(coin).kind == 0 || CoinOf(coin).kind == 1 || CoinOf(coin).kind == 12 || CoinOf(coin).kind == 13);
        EXPECT_LE(coin->velocity.y, 0.0f);  // thrown upward over a half circle
        EXPECT_EQ(coin->GetOutOfRangeLimit(), 800);  // destroy_time 8000 ms
        EXPECT_TRUE(coin->HasFlag(INSTANCE_ACTIVE));
    }
    // Still on the box: the hero does not take its own coins at once.
    const int32_t score = context.GetScore();
    Tick();
    EXPECT_EQ(context.GetScore(), score);
}

namespace {

// The generated level with the game's sound table and an application whose
// sound manager records the plays; the coins' and the box's sounds are
// recorded under ids of their own.
struct SoundedLevel : GeneratedLevel {
    TestSupport::TempDir appDir;
    TestSupport::GameTestApp app{appDir};
    // The application works in its own folder; the level and its sound table
    // are read from the data's.
    TestSupport::ScopedWorkingDir dataCwd{TestSupport::GameDataDir()};
    TestSupport::FakeSoundManager* sounds = new TestSupport::FakeSoundManager();
    TestSupport::ScopedSoundIds ids{{&SOUND_BONUS_COIN_SMALL, &SOUND_BONUS_COIN_BIG, &SOUND_BONUS_DIAMOND,
                                     &SOUND_BONUS_STUFF, &SOUND_BONUS_STAR, &SOUND_BOX},
                                    kFirstId};
    static constexpr int kFirstId = 60;

    void SetUp() override
    {
        app.soundManager = sounds;  // the application deletes it
        for (int id = kFirstId; id < kFirstId + 6; ++id)
            sounds->loaded[id] = "sound" + std::to_string(id);
        InitSoundTable();
        GeneratedLevel::SetUp();
        sounds->plays.clear();
    }
    void TearDown() override { DestroySoundTable(); }
    // The recorded ids, in order.
    std::vector<int> Played() const
    {
        std::vector<int> played;
        for (const TestSupport::RecordedPlay& play : sounds->plays)
            played.push_back(play.id);
        return played;
    }
};

}  // namespace

TEST_F(SoundedLevel, EachTakenCoinPlaysItsKindsSoundAndTheBoxItsOwn)
{
    // The five coins are a small coin, a big coin, a diamond, an eye and a
    // star.
    for (uint32_t n = FIRST_COIN; n < FIRST_COIN + 5; ++n)
        Visit(Object<cStaticCoin>(n));
    EXPECT_EQ(Played(), (std::vector<int>{60, 61, 62, 63, 64}));
    sounds->plays.clear();
    Visit(Object<cBox>(BOX));
    ASSERT_FALSE(Played().empty());
    EXPECT_EQ(Played().front(), 65);
}

TEST_F(GeneratedLevel, TwoTriggersInOneFolderCountOneSecret)
{
    EXPECT_EQ(context.GetSecretsTotal(), 2);
    auto* a = Object<cSecretTrigger>(SECRET_A);
    auto* b = Object<cSecretTrigger>(SECRET_B);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ArmedOf(a), 1);
    Visit(a);
    EXPECT_EQ(context.GetSecretsFound(), 1);
    EXPECT_EQ(ArmedOf(a), 0);
    EXPECT_EQ(ArmedOf(b), 0);
    Visit(b, 3);
    EXPECT_EQ(context.GetSecretsFound(), 1);
}

TEST_F(GeneratedLevel, TheCheckpointWakesAndBecomesTheSpawnPosition)
{
    auto* checkpoint = Object<cCheckpoint>(CHECKPOINT);
    ASSERT_NE(checkpoint, nullptr);
    ASSERT_NE(CheckpointOf(checkpoint).preset, nullptr);
    EXPECT_EQ(checkpoint->GetAction(), CHECKPOINT_SLEEP);
    Visit(checkpoint);
    EXPECT_EQ(CheckpointOf(checkpoint).activated, 1);
    EXPECT_EQ(checkpoint->GetAction(), CHECKPOINT_WAKE_UP);
    EXPECT_EQ(Hero()->GetSpawn().x, checkpoint->GetX());
    EXPECT_EQ(Hero()->GetSpawn().y, checkpoint->GetY());
    // Awake it only idles.
    for (int i = 0; i < 2000; ++i) {
        Tick();
        if (checkpoint->GetAction() != CHECKPOINT_WAKE_UP) {
            EXPECT_GE(checkpoint->GetAction(), CHECKPOINT_IDLE1);
        }
    }
    EXPECT_GE(checkpoint->GetAction(), CHECKPOINT_IDLE1);
}

// Awake, each time its animation ends the checkpoint picks the next idle
// among all six (the changes of idle are counted).
TEST_F(GeneratedLevel, AWokenCheckpointPicksItsIdlesAmongAllSix)
{
    auto* checkpoint = Object<cCheckpoint>(CHECKPOINT);
    ASSERT_NE(checkpoint, nullptr);
    Visit(checkpoint);
    ASSERT_EQ(CheckpointOf(checkpoint).activated, 1);
    std::vector<int> seen(CHECKPOINT_IDLE1 + 6, 0);
    int picks = 0;
    for (int i = 0; i < 30000 && picks < 60; ++i) {
        const uint8_t before = checkpoint->GetAction();
        Tick();
        if (checkpoint->GetAction() == before)
            continue;
        ASSERT_GE(checkpoint->GetAction(), CHECKPOINT_IDLE1);
        ASSERT_LT(checkpoint->GetAction(), CHECKPOINT_IDLE1 + 6);
        seen[checkpoint->GetAction()] += 1;
        ++picks;
    }
    EXPECT_EQ(picks, 60);
    for (int idle = CHECKPOINT_IDLE1; idle < CHECKPOINT_IDLE1 + 6; ++idle)
        EXPECT_GT(seen[size_t(idle)], 0) << idle;
}

TEST_F(GeneratedLevel, TheRaisedFlagUnfoldsOverHalfASecond)
{
    auto* gate = Object<cEntrance>(GATE);
    auto* flag = Object<cEntranceFlag>(FLAG);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(FlagOf(*flag).player.GetScaleX(), 0.0f);
    context.SetReachedExit(gate);
    Visit(gate);
    ASSERT_TRUE(flag->IsRaised());
    // Its scale is the timer over 500 ms, taken before the timer steps.
    const uint32_t start = flag->RaisedTime();
    while (flag->RaisedTime() < 250u)
        Tick();
    Tick();
    EXPECT_FLOAT_EQ(FlagOf(*flag).player.GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(FlagOf(*flag).player.GetScaleY(), 0.5f);
    while (flag->RaisedTime() < 490u)
        Tick();
    Tick();
    EXPECT_FLOAT_EQ(FlagOf(*flag).player.GetScaleX(), 0.98f);
    Tick();
    EXPECT_FLOAT_EQ(FlagOf(*flag).player.GetScaleX(), 1.0f);
    EXPECT_LE(start, 10u);
}

TEST_F(GeneratedLevel, TheGateOpensOnTickCeilNOverFivePlusTwentyFiveOfItsCrumbling)
{
    auto* gate = Object<cEntrance>(GATE);
    auto* flag = Object<cEntranceFlag>(FLAG);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(gate->GetProto()->image, nullptr);
    const int n = NonEmptyCells(gate->GetProto()->image);
    EXPECT_GT(n, 900);
    EXPECT_LT(n, 1024);  // the arch leaves the top corners clear
    int cellsLeft = 0;
    for (int j = 0; j < 32; ++j)
        cellsLeft += EntranceOf(*gate).coverage.cellsLeft[j];
    EXPECT_EQ(cellsLeft, n);

    // The hero reports the gate it touches; the context asks it whether it
    // has opened.
    context.SetReachedExit(gate);
    Visit(gate);
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_FLAG_RAISED);
    EXPECT_FALSE(context.IsExitOpen());
    EXPECT_TRUE(flag->IsRaised());
    // The flag's timer reaches 1000 ms in its hundredth update; the gate
    // starts crumbling in that tick.
    int ticks = 0;
    while (gate->GetGateState() == ENTRANCE_FLAG_RAISED && ticks < 200) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(gate->GetGateState(), ENTRANCE_CRUMBLING);
    EXPECT_GE(flag->RaisedTime(), 1000u);
    int crumbling = 0;
    while (gate->GetGateState() == ENTRANCE_CRUMBLING && crumbling < 1000) {
        Tick();
        ++crumbling;
    }
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_OPEN);
    EXPECT_EQ(crumbling, (n + 4) / 5 + 25);
    EXPECT_TRUE(context.IsExitOpen());
}

TEST_F(GeneratedLevel, ARunFromTheStartToTheOpenGate)
{
    int32_t coinScores = 0;
    for (uint32_t n = FIRST_COIN; n < FIRST_COIN + 5; ++n) {
        coinScores += StaticCoinOf(Object<cStaticCoin>(n)).kindRecord->score;
        Visit(Object<cInstance>(n));
    }
    EXPECT_EQ(context.GetScore(), coinScores);
    Visit(Object<cInstance>(SECRET_A));
    Visit(Object<cInstance>(SECRET_B));
    EXPECT_EQ(context.GetSecretsFound(), 1);
    auto* checkpoint = Object<cCheckpoint>(CHECKPOINT);
    Visit(checkpoint);
    EXPECT_EQ(Hero()->GetSpawn().x, checkpoint->GetX());
    EXPECT_EQ(Hero()->GetSpawn().y, checkpoint->GetY());
    auto* gate = Object<cEntrance>(GATE);
    context.SetReachedExit(gate);
    Visit(gate);
    int ticks = 0;
    while (!context.IsExitOpen() && ticks < 1000) {
        Tick();
        ++ticks;
    }
    EXPECT_TRUE(context.IsExitOpen());
    // The gate comes before its flag in the map, so it sees the flag's
    // timer at 1000 ms in the tick after the flag's hundredth update; then
    // the crumbling.
    EXPECT_EQ(ticks, 101 + (NonEmptyCells(gate->GetProto()->image) + 4) / 5 + 25);
    EXPECT_EQ(context.GetScore(), coinScores);
}
