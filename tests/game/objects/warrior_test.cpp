// Ground warriors on the hero's test level with the real hero: the stomp
// and its coins, arrows, patrol turns at ledges, steps and the patrol ends,
// the heading tie, idle lengths, the hit and throw delays, kinds outside the
// table or without idles, attack chains without a phase to stop in, the
// preset reader, and what the generated kinds do (sleep, lob stones, throw
// bursts, roll, pounce). Test kinds are registered under a kind's preset key before
// the level loads, so their warriors take them in place of the kind's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/objects/bullet.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/launch_stone.hpp"
#include "game/objects/mine.hpp"
#include "game/objects/warrior.hpp"
#include "tests/game/objects/hero_map_fixture.hpp"
#include "tests/support/dynamic_coin_test_access.hpp"
#include "tests/support/enemy_unit_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/rolling_item_test_access.hpp"
#include "tests/support/warrior_test_access.hpp"

namespace {

// INI text of a test kind: each named animation on a one-cel strip that
// wraps every tick (so phases end on the tick they may) or after the given
// time, then the "param" keys.
std::string TestKindIni(const std::vector<std::string>& animations,
                        const std::vector<std::pair<std::string, std::string>>& params, int celTime = 10)
{
    std::string text =
        "[default]\r\nsprx=-24\r\nspry=-48\r\nbbx=-18\r\nbby=-36\r\nbbxs=36\r\nbbys=36\r\n";
    for (const std::string& name : animations)
        text += "[" + name + "]\r\nname=data\\objects\\dog\\dog_idle\r\nframes=1\r\ntime=" + std::to_string(celTime) +
                "\r\n";
    text += "[param]\r\n";
    for (const auto& [key, value] : params)
        text += key + "=" + value + "\r\n";
    text += "[damage]\r\ncoll_damage=1\r\ndamage_vel_x=5\r\ndamage_vel_y=5\r\n";
    return text;
}

struct WarriorLevel : ::testing::Test, ObjectsTest::HeroMapLevel {
    uint16_t warriorProto = Body(kTypeWarrior);

    // Lets an idle end on the next tick and checks the patrol it turns into
    // heads (and faces) the way expected; `label` names the case.
    template <typename Warrior, typename Label>
    void EndIdleIntoPatrol(Warrior* w, int heading, Label label)
    {
        WarriorOf(*w).stateTimer = 100;
        Tick();
        EXPECT_EQ(WarriorOf(*w).headingRight, heading) << label;
        EXPECT_EQ(w->Facing(), heading ? 1 : -1) << label;
        EXPECT_EQ(w->State(), WARRIOR_STATE_PATROL) << label;
    }

    // The bonus kinds, for the coins a warrior drops.
    WarriorLevel() { context.ResetLevel(); }
    // A warrior standing at (x, y); returns its object number.
    uint16_t Place(float x, float y, uint8_t kind, std::vector<MapWriter::Property> extra = {})
    {
        extra.push_back(MapWriter::Byte(PROP_WARRIOR_KIND, kind));
        return Put(warriorProto, x, y, 48, 48, extra);
    }
    // A test kind under the preset key of the kind's table row.
    void RegisterKind(uint8_t kind, const std::string& ini)
    {
        const std::string name = "kind" + std::to_string(kind) + ".ini";
        level.harness.folder.Write(name, ini);
        GetWarriorPreset(kWarriorKinds[kind].presetKey, level.harness.folder.File(name), context.GetPresets());
    }
    cWarrior* Warrior(uint16_t number) { return Object<cWarrior>(number); }
    // One warrior of a test kind at (300, 200), reset.
    cWarrior* PlaceTestKind(const std::string& ini)
    {
        RegisterKind(4, ini);
        const uint16_t number = Place(300, 200, 4);
        Load();
        cWarrior* w = Warrior(number);
        if (w != nullptr)
            w->Reset();
        return w;
    }
    // One warrior of the kind's generated preset at (300, 200), reset, with
    // the hero parked at heroX.
    cWarrior* PlaceAlone(uint8_t kind, float heroX, uint32_t idleTime = 100000)
    {
        const uint16_t number = Place(300, 200, kind, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, idleTime)});
        Load();
        ParkHero(heroX);
        cWarrior* w = Warrior(number);
        if (w != nullptr)
            w->Reset();
        return w;
    }
    std::vector<cDynamicCoin*> Coins()
    {
        std::vector<cDynamicCoin*> coins;
        cWorld& world = level.harness.World();
        for (uint32_t i = 0; i < world.GetObjectList().count; ++i)
            if (auto* coin = dynamic_cast<cDynamicCoin*>(world.GetObjectList().At<cInstance>(i)))
                coins.push_back(coin);
        return coins;
    }
};

}  // namespace

TEST_F(WarriorLevel, AStompedWarriorDiesDropsTwoToFourCoinsAndTheirKindsAddToTheScore)
{
    const uint16_t number = Place(300, 200, 0, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    cWarrior* dog = Warrior(number);
    ASSERT_NE(dog, nullptr);
    ASSERT_NE(WarriorOf(*dog).warriorPreset, nullptr);
    EXPECT_EQ(dog->State(), WARRIOR_STATE_IDLE);
    EXPECT_FLOAT_EQ(dog->GetPlayer().GetScaleX(), 1.2f);  // the dog's scale

    // The hero drops onto the dog from above.
    InstanceFields(level.hero).x = 300;
    InstanceFields(level.hero).y = 100;
    level.hero->velocity = vec2{0, 0};
    for (int i = 0; i < 60 && dog->State() != WARRIOR_STATE_DEAD; ++i)
        level.Tick();
    ASSERT_EQ(dog->State(), WARRIOR_STATE_DEAD);
    EXPECT_EQ(context.GetEnemiesDefeated(), 1);
    EXPECT_FLOAT_EQ(context.GetHealth(), 4.0f);
    EXPECT_EQ(dog->GetCollisionCategory(), 0);
    EXPECT_EQ(dog->GetMask(), 0);
    level.Tick();
    const std::vector<cDynamicCoin*> coins = Coins();
    ASSERT_GE(coins.size(), 2u);
    ASSERT_LE(coins.size(), 4u);

    // The coins land; the hero walks over each of them in turn (a taken
    // coin leaves the world).
    level.Tick(150);
    int32_t expected = 0;
    for (cDynamicCoin* coin : Coins()) {
        ASSERT_NE(CoinOf(coin).kindRecord, nullptr);
        expected += CoinOf(coin).kindRecord->score;
    }
    const int32_t before = context.GetScore();
    for (int visits = 0; visits < 8 && !Coins().empty(); ++visits) {
        InstanceFields(level.hero).x = Coins().front()->GetX();
        InstanceFields(level.hero).y = 196;
        level.hero->velocity = vec2{0, 0};
        level.Tick(3);
    }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(context.GetScore() - before, expected);
    EXPECT_TRUE(Coins().empty());
    // A dead warrior is hit no more.
    EXPECT_FALSE(dog->OnImpact(-1.0f, level.hero, vec2{0, 0}, 1));
    EXPECT_EQ(context.GetEnemiesDefeated(), 1);
}

TEST_F(WarriorLevel, AnArchersArrowFliesFromItsBoxEdgeAndExplodesAtTheFirstWall)
{
    // A wall between the archer and the hero; the archer wakes and shoots.
    map.segments.push_back({500, 200, 500, 100, 9, SEGMENT_SOLID, 0});
    const uint16_t number = Place(650, 200, 3);
    Load();
    cWarrior* archer = Warrior(number);
    ASSERT_NE(archer, nullptr);
    view = {500, 100};
    ParkHero(420);
    Tick();
    // The arrow in flight, found afresh each tick (the world deletes it
    // when it explodes).
    const auto flying = [&]() -> cBullet* {
        cWorld& world = level.harness.World();
        for (uint32_t k = 0; k < world.GetObjectList().count; ++k)
            if (auto* bullet = dynamic_cast<cBullet*>(world.GetObjectList().At<cInstance>(k)))
                return bullet;
        return nullptr;
    };
    cBullet* arrow = nullptr;
    for (int i = 0; i < 200 && arrow == nullptr; ++i) {
        Tick();
        arrow = flying();
    }
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(archer->Facing(), -1);
    EXPECT_EQ(arrow->GetBulletFlags(), BULLET_EXPLODE_ON_LAND);
    EXPECT_EQ(arrow->GetOwner(), archer);
    EXPECT_EQ(arrow->GetLauncher(), archer);
    EXPECT_EQ(arrow->GetMask(), kBulletContactMask);
    EXPECT_EQ(arrow->GetResponseMask(), kBulletCollisionMask);
    EXPECT_EQ(arrow->GetOutOfRangeLimit(), 25);
    EXPECT_FLOAT_EQ(arrow->GetVerticalAcceleration(), 0.0f);
    ASSERT_NE(arrow->GetProtoCopy().image, nullptr);
    EXPECT_FALSE(arrow->GetProtoCopy().flags & PROTO_FLIP_X);  // the image points left already
    EXPECT_EQ(arrow->velocity.y, 0.0f);
    // Spawned at the archer's left box edge, 0.4 of the box down.
    EXPECT_NEAR(arrow->GetSpawn().x, archer->GetX() + InstanceTestAccess::BoxX(*archer), 10.0f);
    EXPECT_NEAR(arrow->GetSpawn().y, archer->GetY() + InstanceTestAccess::BoxY(*archer) + 0.4f * InstanceTestAccess::BoxHeight(*archer), 1.0f);
    // It flies to the wall and is gone there, well before its range limit.
    int ticks = 0;
    for (; ticks < 20 && (arrow = flying()) != nullptr; ++ticks) {
        EXPECT_GE(arrow->GetX(), 500.0f - 1.0f);
        Tick();
    }
    EXPECT_EQ(flying(), nullptr);
    EXPECT_LT(ticks, 20);
    EXPECT_FLOAT_EQ(context.GetHealth(), 4.0f);
}

TEST_F(WarriorLevel, APatrolTurnsAtItsEndsAtLedgesAndAtSteps)
{
    // Three walkers: on the open floor (ends at 200 and 400), on the
    // one-way platform that ends at 440 before the patrol end at 500, and on
    // a raised floor that steps down by 10 at -340.
    RegisterKind(4, TestKindIni({"idle0", "move"}, {{"gravity", "0.5"},
                                                    {"accel", "0.5"},
                                                    {"max_velocity", "2"},
                                                    {"damp", "1"},
                                                    {"idle_damp", "0.5"}}));
    const uint16_t open = Place(
        200, 200, 4, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 200), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    const uint16_t ledge = Place(
        300, 80, 4, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 200), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    const uint16_t step = Place(
        -500, 190, 4, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 300), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    map.segments.push_back({-700, 190, -340, 190, 10, SEGMENT_SOLID, 0});
    map.segments.push_back({-340, 190, -340, 200, 11, SEGMENT_SOLID, 0});
    Load();
    ParkHero(-800);
    view = {0, 100};
    cWarrior* walkers[3] = {Warrior(open), Warrior(ledge), Warrior(step)};
    for (cWarrior* w : walkers)
        ASSERT_NE(w, nullptr);
    float maxX[3] = {-1e9f, -1e9f, -1e9f};
    int turns[3] = {0, 0, 0};
    for (int i = 0; i < 1500; ++i) {
        int facing[3];
        for (int k = 0; k < 3; ++k)
            facing[k] = walkers[k]->Facing();
        Tick();
        for (int k = 0; k < 3; ++k) {
            maxX[k] = std::max(maxX[k], walkers[k]->GetX());
            if (walkers[k]->Facing() != facing[k] && facing[k] == 1)
                ++turns[k];
        }
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_GE(turns[k], 2) << k;
    // Past the right end by a step, then sliding to rest in the idle.
    EXPECT_GT(maxX[0], 400.0f);
    EXPECT_LT(maxX[0], 406.0f);
    // Never over the platform's edge, never down the step.
    EXPECT_LT(maxX[1] + InstanceTestAccess::BoxX(*(walkers[1])) + InstanceTestAccess::BoxWidth(*(walkers[1])), 440.0f);
    EXPECT_GT(maxX[1], 380.0f);
    EXPECT_LT(maxX[2] + InstanceTestAccess::BoxX(*(walkers[2])) + InstanceTestAccess::BoxWidth(*(walkers[2])), -340.0f);
    EXPECT_GT(maxX[2], -420.0f);
    EXPECT_NEAR(walkers[1]->GetY(), 80.0f, 0.5f);
    EXPECT_NEAR(walkers[2]->GetY(), 190.0f, 0.5f);
}

TEST_F(WarriorLevel, TheNextIdleHeadsForTheFartherEndAndATieHeadsRight)
{
    RegisterKind(4, TestKindIni({"idle0", "move"}, {{"accel", "0.5"}, {"max_velocity", "2"}, {"damp", "1"}}));
    const uint16_t number = Place(
        0, 200, 4, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 200), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    Load();
    ParkHero(-600);
    cWarrior* w = Warrior(number);
    ASSERT_NE(w, nullptr);
    struct Case {
        float x;
        int heading;
    };
    // The ends are 0 and 200.
    for (const Case& c : {Case{100, 1}, Case{99, 1}, Case{101, 0}, Case{20, 1}, Case{180, 0}}) {
        w->EnterIdle(false);
        InstanceFields(w).x = c.x;
        EndIdleIntoPatrol(w, c.heading, c.x);
    }
}

TEST_F(WarriorLevel, TheFirstIdleLastsTheStartDelayAndLaterOnesTheIdleTime)
{
    // Standing still (no patrol extent): every idle ends into the next one.
    RegisterKind(4, TestKindIni({"idle0", "idle2", "move"}, {}));
    const uint16_t number =
        Place(0, 200, 4, {MapWriter::U32(PROP_ENEMY_START_DELAY, 500), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 1200)});
    Load();
    ParkHero(-600);
    cWarrior* w = Warrior(number);
    ASSERT_NE(w, nullptr);
    w->Reset();
    EXPECT_EQ(w->State(), WARRIOR_STATE_IDLE);
    EXPECT_EQ(WarriorOf(*w).firstIdle, 1);
    std::vector<int> lengths;
    int ticks = 0;
    for (int i = 0; i < 400 && lengths.size() < 3; ++i) {
        Tick();
        ++ticks;
        if (WarriorOf(*w).stateTimer == 0) {
            lengths.push_back(ticks);
            ticks = 0;
        }
    }
    // Ends once the timer is above the length: 510 ms, then 1210 ms.
    EXPECT_EQ(lengths, (std::vector<int>{51, 121, 121}));
    EXPECT_EQ(w->State(), WARRIOR_STATE_IDLE);
    EXPECT_TRUE(w->GetAction() == WARRIOR_IDLE0 || w->GetAction() == WARRIOR_IDLE2);
}

TEST_F(WarriorLevel, TheHitDelayEndsStrictlyAboveItsTimeAndTheThrowDelayAtIt)
{
    RegisterKind(4, TestKindIni({"idle0", "hit_start", "hit_delay", "attack_outro"},
                                {{"attack_dist", "40"}, {"hit_dist", "40"}, {"damage_power", "1"},
                                 {"hit_delay", "300"}}));
    RegisterKind(5, TestKindIni({"idle0", "throw_out", "throw_delay"},
                                {{"throw_id", "7"}, {"throw_dist", "300"}, {"throw_delay", "300"}}));
    const uint16_t biter = Place(-300, 200, 4, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    const uint16_t thrower = Place(300, 200, 5, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    cWarrior* b = Warrior(biter);
    cWarrior* t = Warrior(thrower);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(t, nullptr);
    // The hero stands right of the biter and within the thrower's reach.
    ParkHero(-260);
    const auto ticksIn = [&](cWarrior* w, int state) {
        for (int i = 0; i < 100 && w->State() != state; ++i)
            Tick();
        int n = 0;
        while (w->State() == state && n < 200) {
            Tick();
            ++n;
        }
        return n;
    };
    HeroTestAccess::Life(*level.hero).invulnerableTicks = 1000000;
    EXPECT_EQ(ticksIn(b, WARRIOR_STATE_HIT_DELAY), 31);  // timer 310 > 300
    EXPECT_EQ(b->Facing(), 1);
    ParkHero(100);
    // throw_id 7 throws nothing, but the animations play: 300 >= 300.
    EXPECT_EQ(ticksIn(t, WARRIOR_STATE_THROW_DELAY), 30);
    EXPECT_EQ(t->Facing(), -1);
}

TEST_F(WarriorLevel, AKindOutsideTheTableIsLeftOutAndAKindWithoutIdlesWalksOnTheSpot)
{
    // Both are logged.
    const std::string log = level.harness.folder.File("debug.log");
    setenv("ORVO_DEBUG_LOG", log.c_str(), 1);
    RegisterKind(4, TestKindIni({"move"}, {}));
    const uint16_t unknown = Place(-200, 200, 9);
    const uint16_t noIdle = Place(200, 200, 4, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    unsetenv("ORVO_DEBUG_LOG");
    std::ifstream in(log);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("kind 9 is not a warrior kind (0-8); the warrior is left out"), std::string::npos);
    EXPECT_NE(logged.find("warrior w_hippo: no idle0 to idle3"), std::string::npos);
    // Refused: no preset, touches nothing, never updated again.
    cWarrior* refused = Warrior(unknown);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(WarriorOf(*refused).warriorPreset, nullptr);
    EXPECT_FALSE(refused->HasFlag(INSTANCE_ENABLED));
    EXPECT_EQ(refused->GetCollisionCategory(), 0);
    EXPECT_EQ(EnemyOf(refused).alive, 0);
    Tick(5);
    EXPECT_FALSE(refused->HasFlag(INSTANCE_ENABLED));
    EXPECT_FALSE(refused->OnImpact(-1.0f, level.hero, vec2{0, 0}, 1));
    EXPECT_EQ(context.GetEnemiesDefeated(), 0);

    cWarrior* walker = Warrior(noIdle);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->State(), WARRIOR_STATE_IDLE);
    EXPECT_EQ(walker->GetAction(), WARRIOR_MOVE);
    EXPECT_EQ(walker->PickIdleAction(), WARRIOR_MOVE);
}

TEST_F(WarriorLevel, AnAttackWithoutAHitPhaseEndsInsteadOfRestartingForEver)
{
    // Intro and outro only: the hit comes between them in one tick.
    RegisterKind(4, TestKindIni({"idle0", "attack_intro", "attack_outro"},
                                {{"attack_dist", "60"}, {"hit_dist", "60"}, {"damage_power", "1"}}));
    const uint16_t number = Place(300, 200, 4, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    cWarrior* w = Warrior(number);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->State(), WARRIOR_STATE_IDLE);
    // Within reach but not touching.
    ParkHero(300 - 18 - 30 - InstanceTestAccess::BoxX(*level.hero) - InstanceTestAccess::BoxWidth(*level.hero));
    std::vector<int> states;
    for (int i = 0; i < 6; ++i) {
        Tick();
        states.push_back(w->State());
    }
    // Intro, then the hit and the outro in one tick, then again.
    EXPECT_EQ(states, (std::vector<int>{6, 12, 6, 12, 6, 12}));
    // Knocked away from the warrior (the hero stands left of it).
    EXPECT_LT(level.hero->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(context.GetHealth(), 3.0f);  // the hit landed (then the hero blinks)
}

TEST(WarriorPreset, TheReaderTakesEveryKeyAndCutsSoundNames)
{
    TestSupport::ScopedWorkingDir cwd{TestSupport::GameDataDir()};
    cPresetList list;
    cWarriorPreset* archer = GetWarriorPreset("w_archer", DataGen::kArcherIniPath, list);
    ASSERT_NE(archer, nullptr);
    for (int a = 0; a < kWarriorActionCount; ++a)
        EXPECT_FALSE(archer->Has(a)) << "no image cache: no images";
    EXPECT_EQ(archer->throwId, WARRIOR_THROW_ARROW);
    EXPECT_FLOAT_EQ(archer->throwDist, 300.0f);
    EXPECT_EQ(archer->throwDelay, 600u);
    EXPECT_FLOAT_EQ(archer->watchDist, 250.0f);
    EXPECT_EQ(archer->fireSound, "ARCHER_FIRE");
    EXPECT_EQ(archer->runSound.name, "MEDIUM_MONSTER_STEP");
    EXPECT_EQ(archer->runSound.offset, 100);
    EXPECT_EQ(GetWarriorPreset("w_archer", DataGen::kArcherIniPath, list), archer);

    TestSupport::TempDir dir;
    dir.Write("k.ini", "[sound]\r\nstun=" + std::string(40, 'S') + "\r\n[damage]\r\ncoll_damage=2\r\n");
    cWarriorPreset* cut = GetWarriorPreset("k", dir.File("k.ini"), list);
    EXPECT_EQ(cut->stunSound, std::string(31, 'S'));
    EXPECT_FLOAT_EQ(cut->collDamage, 2.0f);
    EXPECT_EQ(cut->damagePower, 0.0f);  // missing keys read as 0
    EXPECT_EQ(cut->attackSound, "");
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(WarriorLevel, ASleeperWakesWhenItSeesAStandingHeroAndAStartDelayKeepsItAwake)
{
    const uint16_t sleeper = Place(300, 200, 3, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    const uint16_t delayed = Place(
        -300, 200, 3, {MapWriter::U32(PROP_ENEMY_START_DELAY, 5000), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    ParkHero(-700);
    cWarrior* s = Warrior(sleeper);
    cWarrior* d = Warrior(delayed);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(d, nullptr);
    s->Reset();
    d->Reset();
    EXPECT_EQ(s->State(), WARRIOR_STATE_ASLEEP);
    EXPECT_EQ(d->State(), WARRIOR_STATE_IDLE);
    Tick();
    EXPECT_EQ(EnemyOf(s).harmless, 1);  // asleep: a stomp always defeats it, a touch does nothing
    EXPECT_EQ(EnemyOf(d).harmless, 0);
    Tick(50);
    EXPECT_EQ(s->State(), WARRIOR_STATE_ASLEEP);

    // Within the watch distance of 250: unseen while crouching.
    ParkHero(100);
    HeroTestAccess::Land(*level.hero).crouching = 1;
    EXPECT_FALSE(s->SeesHero());
    HeroTestAccess::Land(*level.hero).crouching = 0;
    EXPECT_TRUE(s->SeesHero());
    Tick();
    EXPECT_EQ(s->State(), WARRIOR_STATE_WAKING);
    EXPECT_EQ(s->GetAction(), WARRIOR_SLEEP_OUT);
    for (int i = 0; i < 60 && s->State() == WARRIOR_STATE_WAKING; ++i)
        Tick();
    EXPECT_NE(s->State(), WARRIOR_STATE_ASLEEP);
    EXPECT_NE(s->State(), WARRIOR_STATE_WAKING);
}

TEST_F(WarriorLevel, AWarriorWithAWatchDistanceBelowAHundredthWakesOnItsFirstTick)
{
    RegisterKind(4, TestKindIni({"idle0", "sleep"}, {{"watch_dist", "0.005"}}));
    const uint16_t number = Place(300, 200, 4, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    ParkHero(-700);
    cWarrior* w = Warrior(number);
    ASSERT_NE(w, nullptr);
    w->Reset();
    EXPECT_EQ(w->State(), WARRIOR_STATE_ASLEEP);
    Tick();
    EXPECT_EQ(w->State(), WARRIOR_STATE_IDLE);  // no sleep_out: straight to idle
}

TEST_F(WarriorLevel, TheSleepBonusPutsEveryoneToSleepAndItsEndWakesOnlyThoseThatCannotSleep)
{
    // A natural sleeper that starts awake (start delay) and a dog.
    RegisterKind(4, TestKindIni({"idle0", "sleep", "sleep_out"}, {{"watch_dist", "250"}}));
    const uint16_t dog = Place(
        -300, 200, 0, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 100), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    const uint16_t archer = Place(
        300, 200, 4, {MapWriter::U32(PROP_ENEMY_START_DELAY, 100), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    // The hero stands within the sleeper's watch: it wakes only by itself.
    ParkHero(150);
    HeroTestAccess::Life(*level.hero).invulnerableTicks = 1000000;
    cWarrior* d = Warrior(dog);
    cWarrior* a = Warrior(archer);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(a, nullptr);
    context.sleepTime = 5000;
    Tick();
    EXPECT_EQ(d->State(), WARRIOR_STATE_ASLEEP);  // the dog has no sleep_out
    EXPECT_EQ(a->State(), WARRIOR_STATE_FALLING_ASLEEP);
    EXPECT_EQ(a->GetAction(), WARRIOR_SLEEP_OUT);
    Tick(100);
    // While the bonus lasts nobody wakes, whatever they see.
    EXPECT_EQ(d->State(), WARRIOR_STATE_ASLEEP);
    EXPECT_EQ(a->State(), WARRIOR_STATE_ASLEEP);
    context.sleepTime = 0;
    Tick();
    EXPECT_EQ(d->State(), WARRIOR_STATE_IDLE);
    // The archer sleeps by nature: it wakes by its own watch test, which
    // sees the hero within 250 on the same tick.
    EXPECT_EQ(a->State(), WARRIOR_STATE_WAKING);
}

TEST_F(WarriorLevel, AFrozenWarriorHoldsItsStateWithoutGravityAndADeadOneKeepsFalling)
{
    const uint16_t walker = Place(
        -300, 200, 0, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 300), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    const uint16_t victim = Place(300, 200, 0, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    ParkHero(-700);
    cWarrior* w = Warrior(walker);
    cWarrior* v = Warrior(victim);
    for (int i = 0; i < 100 && w->State() != WARRIOR_STATE_PATROL; ++i)
        Tick();
    ASSERT_EQ(w->State(), WARRIOR_STATE_PATROL);
    ASSERT_TRUE(v->OnImpact(-1.0f, level.hero, vec2{0, 0}, 1));
    EXPECT_EQ(context.GetEnemiesDefeated(), 1);
    context.freezeTime = 5000;
    Tick();
    ASSERT_EQ(EnemyOf(w).frozen, 1);
    const uint32_t timer = WarriorOf(*w).stateTimer;
    const float y = w->GetY();
    const float deadSpeed = v->velocity.y;
    const float speed = w->velocity.x;
    Tick(20);
    EXPECT_EQ(w->State(), WARRIOR_STATE_PATROL);
    EXPECT_EQ(WarriorOf(*w).stateTimer, timer);
    EXPECT_FLOAT_EQ(w->GetY(), y);
    EXPECT_NEAR(w->velocity.x, speed * std::pow(0.8f, 20.0f), 1e-5f);  // idle_damp every tick
    EXPECT_FLOAT_EQ(v->velocity.y, deadSpeed + 20 * 0.5f);  // gravity goes on
    EXPECT_EQ(v->State(), WARRIOR_STATE_DEAD);
    context.freezeTime = 0;
    // Out of the view it leaves the world.
    for (int i = 0; i < 200 && v->HasFlag(INSTANCE_ENABLED); ++i)
        Tick();
    EXPECT_FALSE(v->HasFlag(INSTANCE_ENABLED));
    EXPECT_GT(v->GetY(), 400.0f);
}

TEST_F(WarriorLevel, BurstsThrowInTheFacingDirectionWhereverTheHeroIs)
{
    RegisterKind(4, TestKindIni({"idle0", "throw_out"},
                                {{"throw_id", "2"}, {"throw_dist", "300"}, {"throw_rapid", "3"}}));
    RegisterKind(5, TestKindIni({"idle0", "throw_out"},
                                {{"throw_id", "1"}, {"throw_dist", "300"}, {"throw_rapid", "1"}}));
    const uint16_t archer = Place(0, 200, 4, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 200)});
    // The stone thrower patrols to the right: it throws away from the archer.
    const uint16_t thrower = Place(
        300, 200, 5, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 100), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 200)});
    Load();
    ParkHero(600);  // behind the archer, which faces left
    cWarrior* a = Warrior(archer);
    cWarrior* t = Warrior(thrower);
    a->Reset();
    t->Reset();
    EXPECT_EQ(a->Facing(), -1);
    std::vector<cBullet*> arrows;
    std::vector<cLaunchStone*> stones;
    cWorld& world = level.harness.World();
    for (int i = 0; i < 40; ++i) {
        const uint32_t before = world.GetObjectList().count;
        Tick();
        for (uint32_t k = before; k < world.GetObjectList().count; ++k) {
            cInstance* made = world.GetObjectList().At<cInstance>(k);
            if (auto* arrow = dynamic_cast<cBullet*>(made))
                arrows.push_back(arrow);
            else if (auto* stone = dynamic_cast<cLaunchStone*>(made))
                stones.push_back(stone);
        }
    }
    ASSERT_EQ(arrows.size(), 3u);
    for (cBullet* arrow : arrows)
        EXPECT_FLOAT_EQ(arrow->velocity.x, -10.0f);
    EXPECT_EQ(a->Facing(), -1);
    ASSERT_GE(stones.size(), 1u);
    cLaunchStone* stone = stones[0];
    EXPECT_EQ(ThrowerOf(*stone).Get(), t);
    EXPECT_EQ(RollingOf(*stone).rolling, 1);
    EXPECT_EQ(stone->GetOutOfRangeLimit(), 25);
    ASSERT_NE(stone->GetProtoCopy().image, nullptr);
    EXPECT_FLOAT_EQ(stone->GetWidth(), 16.0f);  // the stone image at scale 1
    EXPECT_GT(stone->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(stone->GetSpawn().x, t->GetX() + InstanceTestAccess::BoxX(*t) + InstanceTestAccess::BoxWidth(*t));
    EXPECT_FLOAT_EQ(stone->GetSpawn().y, t->GetY() + InstanceTestAccess::BoxY(*t) + 0.5f * InstanceTestAccess::BoxHeight(*t));
}

TEST_F(WarriorLevel, AChaseRunsPastThePatrolEndAndStopsAtTheLedge)
{
    RegisterKind(4, TestKindIni({"idle0", "move", "run"}, {{"gravity", "0.5"},
                                                           {"run_dist", "300"},
                                                           {"run_accel", "0.5"},
                                                           {"max_run_velocity", "3"},
                                                           {"run_damp", "1"},
                                                           {"idle_damp", "0.5"}}));
    // The hero waits on a ledge across a gap from the platform's end at 440.
    map.segments.push_back({500, 80, 700, 80, 12, SEGMENT_SOLID, 0});
    const uint16_t number = Place(
        300, 80, 4, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 40), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    cWarrior* w = Warrior(number);
    ASSERT_NE(w, nullptr);
    InstanceFields(level.hero).x = 600;
    InstanceFields(level.hero).y = 76;
    level.hero->velocity = vec2{0, 0};
    w->Reset();
    float maxRight = -1e9f;
    bool chased = false;
    for (int i = 0; i < 200; ++i) {
        Tick();
        chased = chased || w->State() == WARRIOR_STATE_CHASE;
        maxRight = std::max(maxRight, w->GetX() + InstanceTestAccess::BoxX(*w) + InstanceTestAccess::BoxWidth(*w));
    }
    EXPECT_TRUE(chased);
    EXPECT_GT(maxRight, 340.0f + 18.0f);  // beyond the patrol end
    EXPECT_LT(maxRight, 440.0f);          // but not off the platform
    EXPECT_NEAR(w->GetY(), 80.0f, 0.5f);
}

TEST(WarriorPreset, TruncatedAndCorruptedPresetFilesReadWithoutHarm)
{
    TestSupport::ScopedWorkingDir cwd{TestSupport::GameDataDir()};
    const auto contents = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string archer = contents(DataGen::kArcherIniPath);
    const std::string mine = contents(DataGen::kMineIniFile);
    ASSERT_FALSE(archer.empty());
    ASSERT_FALSE(mine.empty());
    TestSupport::TempDir dir;
    uint32_t seed = 7;
    int read = 0;
    for (const std::string* text : {&archer, &mine}) {
        for (size_t cut = 0; cut <= text->size(); cut += 13) {
            std::string damaged = text->substr(0, cut);
            // Every other cut also gets a few bytes overwritten.
            for (int i = 0; i < int(cut % 2) * 4 && !damaged.empty(); ++i) {
                seed = seed * 1103515245u + 12345u;
                damaged[(seed >> 8) % damaged.size()] = char(seed >> 24);
            }
            dir.Write("p.ini", damaged);
            IniReleaseCache();
            cPresetList list;
            cWarriorPreset* preset = GetWarriorPreset("w", dir.File("p.ini"), list);
            cMinePreset minePreset;
            minePreset.Load(kMinePresetKey, dir.File("p.ini"));
            ASSERT_NE(preset, nullptr);
            EXPECT_LE(preset->stunSound.size(), 31u);
            EXPECT_LE(preset->fireSound.size(), 31u);
            ++read;
        }
    }
    EXPECT_GT(read, 100);
}

namespace {

// The generated kinds' table rows.
constexpr uint8_t kPanda = 1, kHippo = 4, kBeaver = 5, kTurtle = 7, kJaguar = 8;

// Stones thrown while ticking `count` times.
int StonesThrown(ObjectsTest::HeroMapLevel& fixture, int count)
{
    cWorld& world = fixture.level.harness.World();
    int stones = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t before = world.GetObjectList().count;
        fixture.Tick();
        for (uint32_t k = before; k < world.GetObjectList().count; ++k)
            stones += dynamic_cast<cLaunchStone*>(world.GetObjectList().At<cInstance>(k)) != nullptr;
    }
    return stones;
}

}  // namespace

TEST_F(WarriorLevel, ThePandaAndTurtleSleepUntilTheHeroComesAndTheOthersStartAwake)
{
    std::vector<std::pair<uint8_t, uint16_t>> placed;
    for (uint8_t kind = 0; kind < kWarriorKindCount; ++kind)
        placed.emplace_back(kind, Place(-400.0f + 100.0f * float(kind), 200, kind,
                                        {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)}));
    Load();
    ParkHero(-2000);
    for (const auto& [kind, number] : placed) {
        cWarrior* w = Warrior(number);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(WarriorOf(*w).warriorPreset, nullptr) << kWarriorKinds[kind].presetKey;
        w->Reset();
        const bool sleeper = kind == kPanda || kind == kTurtle || kind == 3;  // 3: the archer
        EXPECT_EQ(w->State(), sleeper ? WARRIOR_STATE_ASLEEP : WARRIOR_STATE_IDLE) << kWarriorKinds[kind].presetKey;
    }
    // The turtle wakes when the hero stands near.
    cWarrior* turtle = Warrior(placed[kTurtle].second);
    ParkHero(turtle->GetX() - 120.0f);
    Tick();
    EXPECT_EQ(turtle->State(), WARRIOR_STATE_WAKING);
}

TEST_F(WarriorLevel, TheHippoLobsStonesAtTheHeroAheadOfIt)
{
    cWarrior* hippo = PlaceAlone(kHippo, 80);  // 200 pixels ahead of the hippo, which faces left
    ASSERT_NE(hippo, nullptr);
    EXPECT_GE(StonesThrown(*this, 150), 1);
    EXPECT_EQ(hippo->Facing(), -1);
}

TEST_F(WarriorLevel, TheBeaverThrowsBurstsOfThreeAtTheEndOfItsIdle)
{
    ASSERT_NE(PlaceAlone(kBeaver, -1500, 500), nullptr);
    // One idle of half a second, then three throws of 0.4 s each; the next
    // burst comes after another idle.
    EXPECT_EQ(StonesThrown(*this, 200), 3);
}

TEST_F(WarriorLevel, TheHedgehogRollsAtTheHeroSpinningAndHurtsToTouchWhileRolled)
{
    cWarrior* hedgehog = PlaceAlone(kWarriorHedgehog, 180);
    ASSERT_NE(hedgehog, nullptr);
    bool rolled = false;
    float fastest = 0;
    for (int i = 0; i < 80 && !rolled; ++i) {
        Tick();
        if (hedgehog->State() == WARRIOR_STATE_HIT_START) {
            rolled = true;
            EXPECT_EQ(EnemyOf(hedgehog).armoured, 1);
            EXPECT_GT(WarriorOf(*hedgehog).warriorPreset->attackRotate, 0.0f);
        }
    }
    ASSERT_TRUE(rolled);
    for (int i = 0; i < 20; ++i) {
        Tick();
        fastest = std::min(fastest, hedgehog->velocity.x);
    }
    EXPECT_LT(fastest, -2.0f);  // towards the hero on its left
}

TEST_F(WarriorLevel, TheJaguarPouncesWithALeap)
{
    cWarrior* jaguar = PlaceAlone(kJaguar, 230);
    ASSERT_NE(jaguar, nullptr);
    float highest = jaguar->GetY();
    bool pounced = false;
    for (int i = 0; i < 120; ++i) {
        Tick();
        pounced = pounced || jaguar->State() == WARRIOR_STATE_HIT_START;
        highest = std::min(highest, jaguar->GetY());
    }
    EXPECT_TRUE(pounced);
    EXPECT_LT(highest, 200.0f - 20.0f);
}

TEST_F(WarriorLevel, AHitThrowsTheHeroUpWhenItsFeetAreAboveTheWarriorsMiddleElseDown)
{
    cWarrior* w = PlaceTestKind(TestKindIni({"idle0"}, {{"hit_dist", "60"}}));
    ASSERT_NE(w, nullptr);
    cHero& hero = *level.hero;
    const vec2 middle = w->GetCenter();
    struct Case {
        float dx, feetBelowMiddle, vx, vy;
    };
    // damage_vel_x and damage_vel_y are 5: the side follows the hero, the
    // vertical push depends on where his feet are.
    const Case cases[] = {{-40, 10, -5, 5}, {40, 10, 5, 5}, {-40, -10, -5, -5}, {40, -10, 5, -5}};
    for (const Case& c : cases) {
        InstanceFields(hero).x = middle.x + c.dx;
        InstanceFields(hero).y = middle.y + c.feetBelowMiddle - (InstanceTestAccess::BoxY(hero) + InstanceTestAccess::BoxHeight(hero));
        hero.velocity = vec2{0, 0};
        HeroTestAccess::Life(hero).invulnerableTicks = 0;
        w->DealHit();
        EXPECT_EQ(hero.velocity.x, c.vx) << c.dx << " " << c.feetBelowMiddle;
        EXPECT_EQ(hero.velocity.y, c.vy) << c.dx << " " << c.feetBelowMiddle;
    }
}

TEST_F(WarriorLevel, AChaseOrAttackHoldsAtOnePointOneTimesItsReachWhereNoneStarts)
{
    cWarrior* w = PlaceTestKind(TestKindIni({"idle0", "run", "hit_start"}, {{"run_dist", "200"}, {"attack_dist", "50"}}));
    ASSERT_NE(w, nullptr);
    cHero& hero = *level.hero;
    // The hero's box edge a gap away from the warrior's, on its right.
    auto heroAtGap = [&](float gap) {
        InstanceFields(hero).x = w->GetX() + InstanceTestAccess::BoxX(*w) + InstanceTestAccess::BoxWidth(*w) + gap - InstanceTestAccess::BoxX(hero);
        InstanceFields(hero).y = w->GetY() + InstanceTestAccess::BoxY(*w) + InstanceTestAccess::BoxHeight(*w) - (InstanceTestAccess::BoxY(hero) + InstanceTestAccess::BoxHeight(hero));
    };
    for (const float reach : {200.0f, 50.0f}) {
        heroAtGap(1.1f * reach);
        const bool chase = reach == 200.0f;
        EXPECT_FALSE(chase ? w->CanChase(true, false, false) : w->CanAttack(true, false)) << reach;
        EXPECT_TRUE(chase ? w->CanChase(true, true, false) : w->CanAttack(true, true)) << reach;
        heroAtGap(1.25f * reach);
        EXPECT_FALSE(chase ? w->CanChase(true, true, false) : w->CanAttack(true, true)) << reach;
    }
}

// Each kind's generated preset and the scale of its table row: the dog at
// 1.2, the hiena at 1.3, every other kind at 1.
TEST_F(WarriorLevel, EveryKindTakesTheScaleOfItsTableRow)
{
    const float scales[kWarriorKindCount] = {1.2f, 1.0f, 1.3f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<uint16_t> numbers;
    for (uint8_t kind = 0; kind < kWarriorKindCount; ++kind)
        numbers.push_back(Place(-400.0f + 100.0f * float(kind), 200, kind));
    Load();
    for (uint8_t kind = 0; kind < kWarriorKindCount; ++kind) {
        cWarrior* w = Warrior(numbers[kind]);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(WarriorOf(*w).warriorPreset, nullptr) << int(kind);
        EXPECT_FLOAT_EQ(w->GetPlayer().GetScaleX(), scales[kind]) << int(kind);
        EXPECT_FLOAT_EQ(w->GetPlayer().GetScaleY(), scales[kind]) << int(kind);
    }
}

// A throw leaves facing either way at its kind's speed: an arrow at 10
// along the facing, a stone at 5 along it and 7 up; a killed warrior jumps
// up at 10.
TEST_F(WarriorLevel, ThrownThingsLeaveAtTheirSpeedsAndAKilledWarriorJumpsUp)
{
    RegisterKind(4, TestKindIni({"idle0", "throw_out"}, {{"throw_id", "2"}, {"throw_dist", "300"}}));
    RegisterKind(5, TestKindIni({"idle0", "throw_out"}, {{"throw_id", "1"}, {"throw_dist", "300"}}));
    const uint16_t archer = Place(0, 200, 4, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    const uint16_t thrower = Place(300, 200, 5, {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)});
    Load();
    ParkHero(-2000);
    cWorld& world = level.harness.World();
    struct Case {
        uint16_t number;
        int facing;
        float vx, vy;
    };
    const Case cases[] = {{archer, -1, -10, 0}, {archer, 1, 10, 0}, {thrower, -1, -5, -7}, {thrower, 1, 5, -7}};
    for (const Case& c : cases) {
        cWarrior* w = Warrior(c.number);
        ASSERT_NE(w, nullptr);
        WarriorOf(*w).facing = c.facing;
        const uint32_t before = world.GetSpawnQueue().count;
        w->Throw();
        ASSERT_EQ(world.GetSpawnQueue().count, before + 1) << c.number << " " << c.facing;
        auto* made = dynamic_cast<cUnit*>(world.GetSpawnQueue().At<cInstance>(before));
        ASSERT_NE(made, nullptr);
        EXPECT_FLOAT_EQ(made->velocity.x, c.vx) << c.number << " " << c.facing;
        EXPECT_FLOAT_EQ(made->velocity.y, c.vy) << c.number << " " << c.facing;
    }
    cWarrior* w = Warrior(thrower);
    w->Die();
    EXPECT_EQ(w->State(), WARRIOR_STATE_DEAD);
    EXPECT_FLOAT_EQ(w->velocity.y, -10.0f);
}

// At home: without a patrol extent always; with one, only while heading for
// the spawn end (left for an extent to the right, right for one to the
// left) and with the spawn x within the box, both box edges included.
TEST_F(WarriorLevel, AWarriorIsAtHomeHeadingForTheSpawnEndWithTheSpawnInItsBox)
{
    RegisterKind(4, TestKindIni({"idle0"}, {}));
    const int16_t extents[] = {100, -100, 0};
    std::vector<uint16_t> numbers;
    for (const int16_t dx : extents)
        numbers.push_back(Place(0, 200, 4, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, dx)}));
    Load();
    struct Case {
        int extent;  // index into extents
        int32_t headingRight;
        float boxLeftFromSpawn;  // box left - spawn x
        bool home;
    };
    const Case cases[] = {
        // The spawn x at the box's left edge and one either side of it.
        {0, 0, -1, true}, {0, 0, 0, true}, {0, 0, 1, false},
        // At the right edge (box width 36) and one either side of it.
        {0, 0, -35, true}, {0, 0, -36, true}, {0, 0, -37, false},
        // Heading away from the spawn end.
        {0, 1, -10, false}, {1, 1, -10, true}, {1, 0, -10, false},
        {1, 1, 0, true}, {1, 1, 1, false}, {1, 1, -36, true}, {1, 1, -37, false},
        // No patrol: at home anywhere, whatever the heading.
        {2, 0, 200, true}, {2, 1, -200, true},
    };
    for (const Case& c : cases) {
        cWarrior* w = Warrior(numbers[size_t(c.extent)]);
        ASSERT_NE(w, nullptr);
        ASSERT_FLOAT_EQ(InstanceTestAccess::BoxWidth(*w), 36.0f);
        WarriorOf(*w).headingRight = c.headingRight;
        InstanceFields(w).x = w->GetSpawn().x + c.boxLeftFromSpawn - InstanceTestAccess::BoxX(*w);
        EXPECT_EQ(w->IsAtHome(), c.home) << extents[c.extent] << " " << c.headingRight << " " << c.boxLeftFromSpawn;
    }
}

// Through one update of each state of the chain: the state timer counts 10,
// the hit timer 10 from hit prefix to hit delay only; only an asleep
// warrior is harmless; damage_on_attack armours it from hit start to the
// attack outro.
TEST_F(WarriorLevel, EachStateCountsItsTimersAndSetsHarmlessAndArmouredForOneUpdate)
{
    // Every cel lasts long: no phase ends within the update.
    cWarrior* w = PlaceTestKind(TestKindIni({"idle0", "sleep", "sleep_out", "hit_prefix", "hit_start", "hit_process",
                                             "hit_postfix", "hit_delay", "attack_outro", "throw_in"},
                                            {{"watch_dist", "100"}, {"damage_on_attack", "1"}}, 100000));
    ASSERT_NE(w, nullptr);
    ParkHero(-2000);
    struct Case {
        void (cWarrior::*enter)();
        int32_t state;
        bool harmless, armoured, hitTimerCounts;
    };
    const Case cases[] = {
        {&cWarrior::EnterSleep, WARRIOR_STATE_ASLEEP, true, false, false},
        {&cWarrior::GoToSleep, WARRIOR_STATE_FALLING_ASLEEP, false, false, false},
        {&cWarrior::WakeFromSleep, WARRIOR_STATE_WAKING, false, false, false},
        {&cWarrior::StartHitPrefix, WARRIOR_STATE_HIT_PREFIX, false, false, true},
        {&cWarrior::StartHitStart, WARRIOR_STATE_HIT_START, false, true, true},
        {&cWarrior::StartHitProcess, WARRIOR_STATE_HIT_PROCESS, false, true, true},
        {&cWarrior::StartHitPostfix, WARRIOR_STATE_HIT_POSTFIX, false, true, true},
        {&cWarrior::StartHitDelay, WARRIOR_STATE_HIT_DELAY, false, true, true},
        {&cWarrior::EndAttack, WARRIOR_STATE_ATTACK_OUTRO, false, true, false},
        {&cWarrior::StartThrow, WARRIOR_STATE_THROW_IN, false, false, false},
    };
    for (const Case& c : cases) {
        (w->*c.enter)();
        ASSERT_EQ(w->State(), c.state);
        WarriorOf(*w).stateTimer = 0;
        WarriorOf(*w).hitTimer = 0;
        w->Update();
        ASSERT_EQ(w->State(), c.state) << "the phase holds";
        EXPECT_EQ(WarriorOf(*w).stateTimer, 10u) << c.state;
        EXPECT_EQ(WarriorOf(*w).hitTimer, c.hitTimerCounts ? 10u : 0u) << c.state;
        EXPECT_EQ(EnemyOf(w).harmless != 0, c.harmless) << c.state;
        EXPECT_EQ(EnemyOf(w).armoured != 0, c.armoured) << c.state;
    }
}

// The lunge adds attack_imp_x along the facing and attack_imp_y, faded by
// (attack_imp_time - elapsed) / attack_imp_time, until attack_imp_time has
// passed since the hit started.
TEST_F(WarriorLevel, TheLungeFadesOutOverItsTimeAlongTheFacing)
{
    cWarrior* w = PlaceTestKind(TestKindIni(
        {"idle0", "hit_start"},
        {{"attack_imp_x", "4"}, {"attack_imp_y", "-6"}, {"attack_imp_time", "50"}, {"attack_damp", "1"}}));
    ASSERT_NE(w, nullptr);
    ParkHero(-2000);
    struct Case {
        int32_t facing;
        uint32_t elapsed;
        float k;
    };
    const Case cases[] = {{1, 0, 1.0f},   {1, 10, 0.8f}, {1, 40, 0.2f}, {1, 49, 0.02f}, {1, 50, 0.0f},
                          {1, 51, 0.0f},  {-1, 0, 1.0f}, {-1, 30, 0.4f}, {-1, 50, 0.0f}};
    for (const Case& c : cases) {
        WarriorOf(*w).facing = c.facing;
        WarriorOf(*w).hitStartTime = 1000;
        WarriorOf(*w).stateTimer = 1000 + c.elapsed;
        w->velocity = vec2{0, 0};
        w->AttackMove();
        EXPECT_NEAR(w->velocity.x, float(c.facing) * 4.0f * c.k, 1e-5f) << c.facing << " " << c.elapsed;
        EXPECT_NEAR(w->velocity.y, -6.0f * c.k, 1e-5f) << c.facing << " " << c.elapsed;
    }
}

// The heading an idle picks is reversed when a wall blocks it: with the
// farther end to the right behind a wall a pixel from its box, the warrior
// heads left; further from the wall it heads right as the farther end says.
TEST_F(WarriorLevel, AnIdleTurnsAwayFromAWallBlockingTheFartherEnd)
{
    RegisterKind(4, TestKindIni({"idle0", "move"}, {{"accel", "0.5"}, {"max_velocity", "2"}, {"damp", "1"}}));
    const uint16_t number = Place(
        0, 200, 4, {MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 200), MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100)});
    map.segments.push_back({40, 200, 40, 100, 9, SEGMENT_SOLID, 0});
    Load();
    ParkHero(-600);
    cWarrior* w = Warrior(number);
    ASSERT_NE(w, nullptr);
    struct Case {
        float boxRightToWall;
        int heading;
    };
    // The ends are 0 and 200, the wall at 40: every x here is nearer the left end.
    for (const Case& c : {Case{1, 0}, Case{30, 1}}) {
        w->EnterIdle(false);
        InstanceFields(w).x = 40.0f - c.boxRightToWall - (InstanceTestAccess::BoxX(*w) + InstanceTestAccess::BoxWidth(*w));
        w->velocity = vec2{0, 0};
        EndIdleIntoPatrol(w, c.heading, c.boxRightToWall);
    }
}

// The pauses off the 10 ms grid: a hit delay ends at the first timer above
// it, a throw delay at the first timer at or above it.
TEST_F(WarriorLevel, PausesOffTheTenMillisecondGridEndAtTheFirstStepPastThem)
{
    struct Case {
        int delay, hitTicks, throwTicks;
    };
    const Case cases[] = {{295, 30, 30}, {300, 31, 30}, {305, 31, 31}};
    const uint8_t biterKinds[] = {1, 3, 4}, throwerKinds[] = {5, 7, 8};
    std::vector<uint16_t> biters, throwers;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string delay = std::to_string(cases[i].delay);
        RegisterKind(biterKinds[i], TestKindIni({"idle0", "hit_start", "hit_delay", "attack_outro"},
                                                {{"attack_dist", "40"}, {"hit_dist", "40"}, {"hit_delay", delay}}));
        RegisterKind(throwerKinds[i], TestKindIni({"idle0", "throw_out", "throw_delay"},
                                                  {{"throw_id", "7"}, {"throw_dist", "60"}, {"throw_delay", delay}}));
        biters.push_back(Place(-900.0f + 300.0f * float(i), 200, biterKinds[i],
                               {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)}));
        throwers.push_back(Place(200.0f + 300.0f * float(i), 200, throwerKinds[i],
                                 {MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 100000)}));
    }
    Load();
    HeroTestAccess::Life(*level.hero).invulnerableTicks = 1000000;
    const auto ticksIn = [&](cWarrior* w, int state) {
        for (int i = 0; i < 100 && w->State() != state; ++i)
            Tick();
        int n = 0;
        while (w->State() == state && n < 200) {
            Tick();
            ++n;
        }
        return n;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        cWarrior* b = Warrior(biters[i]);
        cWarrior* t = Warrior(throwers[i]);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(t, nullptr);
        view = {b->GetX(), 100};
        ParkHero(b->GetX() + 40.0f);
        EXPECT_EQ(ticksIn(b, WARRIOR_STATE_HIT_DELAY), cases[i].hitTicks) << cases[i].delay;
        view = {t->GetX(), 100};
        ParkHero(t->GetX() - 50.0f);
        EXPECT_EQ(ticksIn(t, WARRIOR_STATE_THROW_DELAY), cases[i].throwTicks) << cases[i].delay;
    }
}
