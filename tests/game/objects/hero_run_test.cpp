// The game's hero runs through the generated level: it takes the coins and
// the secret, wakes the checkpoint, falls into the pit and comes back at
// the checkpoint, jumps the pit, reaches the gate and wins.
#include <vector>

#include "game/hero/hero.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/objects/checkpoint.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/entrance.hpp"
#include "game/objects/static_coin.hpp"
#include "game/world/sound_table.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/entrance_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/levels/objects_level.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_objects_test_access.hpp"

namespace {

// The play screen's part: it counts the lives lost and the level won, by
// the tick they came in.
class RunContext : public TestSupport::TestContext {
public:
    void OnLifeLost() override { lifeLostAt.push_back(tick); }
    void OnLevelWon() override { levelWonAt.push_back(tick); }
    int32_t tick = 0;
    // Lists rather than flags, so an event reported twice shows up as a second entry.
    std::vector<int32_t> lifeLostAt, levelWonAt;
};

// Plays a generated map in its own context, `run`. Step() drives it and notes when the gate and
// the hero change state, so the test can compare tick numbers at the end.
struct HeroRun : ObjectsTest::LevelFixture {
    RunContext run;
    cHero* hero = nullptr;
    cEntrance* gate = nullptr;
    // -1 stands for not seen yet. Step() counts from 1, so a recorded tick can't be mistaken for
    // it.
    int32_t gateCrumblingAt = -1, gateOpenAt = -1, cheeringAt = -1;
    int32_t wallCells = 0;  // the wall's cells that hold something

    HeroRun() : LevelFixture(false) {}
    void SetUp() override
    {
        InitSoundTable();
        run.ResetLevel();
        run.SetHealthState(4.0f, 5.0f);
        run.SetLivesLeft(3);
        run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/objects_test.map").c_str());
        hero = dynamic_cast<cHero*>(run.GetHero());
        ASSERT_NE(hero, nullptr);
        // The cast gives null for objects of other types, so the search goes on until the first
        // entrance.
        for (uint32_t i = 0; i < run.GetWorld()->GetObjectList().count && gate == nullptr; ++i)
            gate = dynamic_cast<cEntrance*>(run.GetWorld()->GetObjectList().At<cInstance>(i));
        ASSERT_NE(gate, nullptr);
        // Summed before the first tick, while the wall is still as loaded; the crumbling time is
        // worked out from this count later.
        for (int j = 0; j < EntranceOf(*gate).coverage.columns; ++j)
            wallCells += EntranceOf(*gate).coverage.cellsLeft[size_t(j)];
    }
    void TearDown() override
    {
        // The level goes before the sound table, the reverse of the order in SetUp().
        run.DropLevel();
        DestroySoundTable();
    }
    void Step()
    {
        // Counted up before the update, so a life lost or a win reported during UpdateLevel() gets
        // the same tick number as the states read after it.
        run.tick += 1;
        run.AddPlayTime(10);
        run.UpdateLevel();
        if (gate->GetGateState() == ENTRANCE_CRUMBLING && gateCrumblingAt < 0)
            gateCrumblingAt = run.tick;
        if (gate->GetGateState() == ENTRANCE_OPEN && gateOpenAt < 0)
            gateOpenAt = run.tick;
        if (hero->GetWinState() == WIN_CHEERING && cheeringAt < 0)
            cheeringAt = run.tick;
    }
    // The stamp lies 1 ms ahead of the play time and so inside the next step of 10 ms: pressed at
    // 500, the key is stamped 501 and the next update runs at 510.
    void Press(int slot) { run.SetHeroControl(slot, true, run.GetPlayTimeMs() + 1); }
    void Release(int slot) { run.SetHeroControl(slot, false, run.GetPlayTimeMs() + 1); }
    template <typename Until>
    bool RunUntil(Until done, int limit = 3000)
    {
        // The condition is tested before each step, so one that already holds costs no tick. It is
        // asked once more after the loop, so it must not change anything itself.
        for (int i = 0; i < limit && !done(); ++i)
            Step();
        return done();
    }
};

}  // namespace

TEST_F(HeroRun, RightThroughTheGeneratedLevel)
{
    const DataGen::ObjectsLevelLayout layout;
    int32_t coinScores = 0;
    std::vector<cStaticCoin*> coins;
    cCheckpoint* checkpoint = nullptr;
    for (uint32_t i = 0; i < run.GetWorld()->GetObjectList().count; ++i) {
        cInstance* object = run.GetWorld()->GetObjectList().At<cInstance>(i);
        if (auto* coin = dynamic_cast<cStaticCoin*>(object)) {
            coins.push_back(coin);
            // The expected score is added up from the level's own coins, before the first step.
            coinScores += run.GetBonusKind(coin->GetBonusKind()).score;
        }
        if (auto* found = dynamic_cast<cCheckpoint*>(object))
            checkpoint = found;
    }
    ASSERT_EQ(coins.size(), layout.coinKinds.size());
    ASSERT_NE(checkpoint, nullptr);

    // Through the spawn phase, then right until the pit takes a life.
    ASSERT_TRUE(RunUntil([&] { return HeroTestAccess::Life(*hero).spawning == 0; }));
    Press(CONTROL_RIGHT);
    // Stops on the tick that takes the first of the three lives, so the counts below belong to one
    // fall.
    ASSERT_TRUE(RunUntil([&] { return run.GetLives() < 3; })) << "hero at " << hero->GetX() << ", " << hero->GetY();
    // An exact match: the secret and the checkpoint passed on the way add nothing to the score.
    EXPECT_EQ(run.GetScore(), coinScores);
    EXPECT_EQ(run.GetCoinsTaken(), int32_t(coins.size()));
    EXPECT_EQ(run.GetSecretsFound(), 1);
    EXPECT_EQ(CheckpointOf(checkpoint).activated, 1);
    EXPECT_EQ(hero->GetSpawn().x, checkpoint->GetX());
    EXPECT_EQ(hero->GetSpawn().y, checkpoint->GetY());
    EXPECT_EQ(run.GetLives(), 2);
    EXPECT_EQ(run.lifeLostAt.size(), 1u);

    // The play screen puts the hero back after a lost life.
    Release(CONTROL_RIGHT);
    // Carries the play time past the stamp of the release before the level is reset.
    Step();
    run.Reset();
    EXPECT_EQ(hero->GetX(), checkpoint->GetX());
    EXPECT_EQ(hero->GetY(), checkpoint->GetY());
    ASSERT_TRUE(RunUntil([&] { return HeroTestAccess::Life(*hero).spawning == 0; }));

    // Over the pit this time, on to the gate.
    Press(CONTROL_RIGHT);
    // The sum is the right edge of the hero's box. With a pit starting at 500 he jumps as soon as
    // the edge is at 496 or beyond, with the right key still held.
    ASSERT_TRUE(RunUntil([&] { return hero->GetX() + InstanceTestAccess::BoxX(*hero) + InstanceTestAccess::BoxWidth(*hero) >= layout.pitLeft - 4.0f; }));
    Press(CONTROL_JUMP_KEY);
    // A second lost life also ends the wait, so a missed jump fails at once instead of using up
    // the step limit.
    ASSERT_TRUE(RunUntil([&] { return hero->GetWinState() != WIN_NONE || run.GetLives() < 2; }))
        << "hero at " << hero->GetX() << ", " << hero->GetY();
    EXPECT_EQ(run.GetLives(), 2);
    EXPECT_EQ(run.GetReachedExit(), gate);
    Release(CONTROL_JUMP_KEY);
    Release(CONTROL_RIGHT);

    ASSERT_TRUE(RunUntil([&] { return !run.levelWonAt.empty(); }));
    // Unchanged since the first run: the reset neither took the coins' score away nor let it be
    // earned twice.
    EXPECT_EQ(run.GetScore(), coinScores);
    EXPECT_EQ(run.GetSecretsFound(), 1);
    // The gate opens exactly ceil(N / 5) + 25 ticks into its crumbling.
    ASSERT_GT(wallCells, 0);
    // Adding 4 before the whole-number division rounds up: 12 cells give 16 / 5 = 3, so 28 ticks;
    // 10 cells give 14 / 5 = 2, so 27.
    EXPECT_EQ(gateOpenAt - gateCrumblingAt, (wallCells + 4) / 5 + 25);
    // The level is won after 150 full ticks of cheering that follow the
    // tick in which the win animation was seen to end.
    EXPECT_EQ(run.levelWonAt[0] - cheeringAt, 151);
    EXPECT_EQ(run.levelWonAt.size(), 1u);
}

namespace {

struct HeroAndBox : ObjectsTest::LevelFixture {
    HeroAndBox() : LevelFixture(false) {}
};

}  // namespace

TEST_F(HeroAndBox, TheHeroBreaksABoxAndIsBouncedUp)
{
    map.width = 2000;
    map.height = 1000;
    const int32_t player = MapWriter::AddLayer(map, "player");
    const auto proto = [&](int16_t type) {
        return MapWriter::AddProto(map, type,
                                   {MapWriter::Byte(PROP_DYNAMIC, 1),
                                    MapWriter::Byte(PROP_UPDATED, 1), MapWriter::Byte(PROP_CONTACT_SHAPE, 1)});
    };
    MapWriter::AddObject(map, proto(kTypeHero), player, 0, 390, 0, 0);
    // 368 + 32 = 400, the height of the floor segment, so the box stands on the floor to the right
    // of the hero, in his way.
    const uint16_t boxNumber = MapWriter::AddObject(map, proto(kTypeBox), player, 60, 368, 32, 32);
    map.segments.push_back({-1000, 400, 1000, 400, 0, 1, 0});
    context.SetLivesLeft(3);
    context.SetHealthState(4.0f, 5.0f);
    Load();
    auto* hero = dynamic_cast<cHero*>(context.GetHero());
    ASSERT_NE(hero, nullptr);
    cInstance* box = Object<cInstance>(boxNumber);
    for (int i = 0; i < 400 && HeroTestAccess::Life(*hero).spawning != 0; ++i)
        Tick();
    context.SetHeroControl(CONTROL_RIGHT, true, context.GetPlayTimeMs() + 1);
    // A broken box loses its enabled flag. The limit keeps a hero who misses it from looping
    // forever, and the assertion after the loop tells the two apart.
    for (int i = 0; i < 300 && box->HasFlag(INSTANCE_ENABLED); ++i)
        Tick();
    ASSERT_FALSE(box->HasFlag(INSTANCE_ENABLED));
    // Bounced: the boost of 200 ms runs for 19 ticks after the impulse.
    EXPECT_EQ(HeroTestAccess::Land(*hero).boostTicksTotal, 19u);
    EXPECT_EQ(HeroTestAccess::Land(*hero).boost.y, -1.7f);
    // y grows downwards, so a negative speed means he is rising.
    EXPECT_LT(hero->velocity.y, 0.0f);
    int coins = 0;
    // The map was built with just a hero and a box, so the dynamic coins found here appeared after
    // loading. Each comparison adds 0 or 1.
    for (uint32_t i = 0; i < context.GetWorld()->GetObjectList().count; ++i)
        coins += dynamic_cast<cDynamicCoin*>(context.GetWorld()->GetObjectList().At<cInstance>(i)) != nullptr;
    EXPECT_GE(coins, 5);
    EXPECT_LE(coins, 9);
}
