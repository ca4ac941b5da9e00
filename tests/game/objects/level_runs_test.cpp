// Every level the world map points at is finished by its recorded run: the
// input script kept as data/levels/runs/<level>.txt (the game's
// --input-script lines "N keydown VK" and "N keyup VK", N counting the
// level's updates from its first, the keys those of the default profile)
// is played into the level on the virtual clock, as the play screen feeds
// keys to the hero, until the hero wins at the gate, with no life lost.
// The update on which the hero reaches the gate is the level's length.
//
// With ORVO_LEVEL_RUN_SEARCH set to a folder, LevelRuns.Search looks for a
// run of every world-map level without one (a controller that holds right
// and jumps where the hero is stuck, on a beat or ahead of beasts, trying a
// few timings) and writes the first run that finishes into that folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include <functional>
#include <memory>

#include "game/hero/hero.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/effects/water_objects.hpp"
#include "game/objects/jumpad.hpp"
#include "game/objects/rolling_stone.hpp"
#include "game/objects/warrior.hpp"
#include "game/profile/player_profile.hpp"
#include "game/world/folder.hpp"
#include "game/world/layer.hpp"
#include "game/world/proto.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/sdl/sdl_window.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/decor_test_access.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/level_run_file.hpp"
#include "tests/support/world_map_levels.hpp"
#include "tests/support/world_objects.hpp"
#include "tools/datagen/content/world_map_data.hpp"
#include "tools/mapwriter/map_vocabulary.hpp"

namespace {

// The hero's control slots of the default profile's seven keys, in order.
constexpr int kRunKeySlots[kKeyBindingCount] = {CONTROL_LEFT,     CONTROL_RIGHT,     CONTROL_UP,      CONTROL_DOWN,
                                                CONTROL_JUMP_KEY, CONTROL_SLINK_KEY, CONTROL_WALK_KEY};
constexpr uint32_t kLeftKey = 37, kUpKey = 38, kRightKey = 39, kDownKey = 40, kJumpKey = 32;
// The longest run: three minutes of updates.
constexpr int kRunLimit = 18000;

using TestSupport::ReadRun;
using TestSupport::RunEvent;
using TestSupport::RunPath;

class RunContext : public TestSupport::TestContext {
public:
    void OnLevelWon() override { won += 1; }
    void OnItemsGathered() override { won += 1; }
    void OnLifeLost() override { lost += 1; }
    int won = 0, lost = 0;
};

// How a run ended: the update on which the hero reached the gate (0 if it
// never did), whether the level was then won, lives lost and where the
// hero stood at the end.
struct RunResult {
    int atGate = 0;
    bool won = false;
    int lost = 0;
    float x = 0, y = 0;
    std::set<int16_t> kinds;  // of every object the level held while played
    // Where each rolling stone was when it began to roll, and whether the
    // player could see it there.
    struct StoneStart {
        float x = 0, y = 0;
        int update = 0;
        bool inView = false;
    };
    std::vector<StoneStart> stoneStarts;
};

// Notes each placed rolling stone that began to roll in this update: its
// place and whether its bounds lay in the view.
void NoteStoneStarts(cWorld& world, int update, std::set<cInstance*>& rolling, RunResult& result)
{
    TestSupport::ForEachWorldObject(world, [&](cInstance* object) {
        auto* stone = dynamic_cast<cRollingStone*>(object);
        if (stone == nullptr || !stone->IsRolling() || !rolling.insert(object).second)
            return;
        vec2 min, max;
        stone->GetBounds(min, max);
        result.stoneStarts.push_back({stone->GetX(), stone->GetY(), update, RectIntersectsView(&world, min, max)});
    });
}

// Adds the kinds of the world's objects (folders' children included).
void AddKinds(cWorld& world, std::set<int16_t>& kinds)
{
    TestSupport::ForEachWorldObject(world, [&](cInstance* object) { kinds.insert(object->GetProto()->type); });
}

// The kinds by their names in the editor, in type order.
std::string KindNames(const std::set<int16_t>& kinds)
{
    std::string names;
    for (int16_t type : kinds) {
        const MapWriter::ObjectKind* kind = MapWriter::FindKind(type);
        names += (names.empty() ? "" : " ") + (kind != nullptr ? std::string(kind->name) : std::to_string(type));
    }
    return names;
}

// Chooses the keys of each update from what the hero does; the search's
// controllers. Returns the events of the update about to run.
struct Controller {
    int jumpHold = 40;      // updates the jump key is held
    int beat = 0;           // jump every this many updates (0: never)
    bool beforeBeasts = false;
    int stuckTicks = 25;    // jump when the hero gained under 2 px in this many

    std::vector<float> beastJumps;
    size_t nextBeast = 0;
    int releaseAt = -1, lastJump = -1000;
    std::vector<float> xs;

    void Start(cWorld& world)
    {
        beastJumps.clear();
        for (uint32_t i = 0; beforeBeasts && i < world.GetObjectList().count; ++i)
            if (auto* warrior = dynamic_cast<cWarrior*>(world.GetObjectList().At<cInstance>(i)))
                beastJumps.push_back(warrior->GetX() - 200.0f);
        std::sort(beastJumps.begin(), beastJumps.end());
    }

    std::vector<RunEvent> Keys(int update, const cHero& hero)
    {
        std::vector<RunEvent> keys;
        // The right key held down, its repeats every half second.
        if (HeroTestAccess::Life(hero).spawning == 0 && update % 50 == 1)
            keys.push_back({update, kRightKey, true});
        if (update == releaseAt)
            keys.push_back({update, kJumpKey, false});
        xs.push_back(hero.GetX());
        bool jump = false;
        while (nextBeast < beastJumps.size() && hero.GetX() > beastJumps[nextBeast]) {
            jump = true;
            ++nextBeast;
        }
        if (beat > 0 && update - lastJump >= beat)
            jump = true;
        if (xs.size() > size_t(stuckTicks) && hero.GetX() - xs[xs.size() - 1 - size_t(stuckTicks)] < 2.0f &&
            update - lastJump > jumpHold + 10)
            jump = true;
        if (jump && releaseAt < update && HeroTestAccess::Life(hero).spawning == 0) {
            keys.push_back({update, kJumpKey, true});
            releaseAt = update + jumpHold;
            lastJump = update;
        }
        return keys;
    }
};

// A run written from a plan: lines "X ACTION [N]", each done once the
// hero has passed X (world x; "<X" for a hero going left) or, as "+U", U
// updates after the line before. Actions: "jump [N]" (a press of N
// updates, 12 by default), "double" (a jump and a second press in the air),
// "stop N" (the right key let go for N updates), "left N", "up N", "down N"
// (the key held N updates, the right key let go meanwhile), "rise N" (the
// up key held N updates with the right key: swimming up) and "hold" (the
// right key let go until the next line; "go" presses it again). The right
// key is held from the hero's first update on.
struct PlanStep {
    bool after = false, leftward = false;
    float x = 0;
    int updates = 0;
    std::string action;
    int count = 0;
};

bool ReadPlan(const std::string& path, std::vector<PlanStep>& steps, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string where;
        PlanStep step;
        static const std::set<std::string> actions = {"jump", "double", "stop", "hold", "go",
                                                      "left", "up",   "down", "rise"};
        if (!(words >> where >> step.action) || actions.count(step.action) == 0) {
            error = path + ":" + std::to_string(number) + ": " + line;
            return false;
        }
        words >> step.count;
        step.after = where[0] == '+';
        step.leftward = where[0] == '<';
        const std::string place = step.after || step.leftward ? where.substr(1) : where;
        if (step.after)
            step.updates = std::atoi(place.c_str());
        else
            step.x = float(std::atof(place.c_str()));
        steps.push_back(step);
    }
    return true;
}

struct PlanController {
    std::vector<PlanStep> steps;
    size_t next = 0;
    int lastAt = 0;
    bool started = false;
    std::vector<RunEvent> pending;

    std::vector<RunEvent> Keys(int update, const cHero& hero)
    {
        std::vector<RunEvent> keys;
        if (!started && HeroTestAccess::Life(hero).spawning == 0) {
            keys.push_back({update, kRightKey, true});
            started = true;
        }
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->update <= update) {
                keys.push_back({update, it->key, it->down});
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (next >= steps.size() || HeroTestAccess::Life(hero).spawning != 0)
            return keys;
        const PlanStep& step = steps[next];
        const bool due = step.after ? update >= lastAt + step.updates
                                    : (step.leftward ? hero.GetX() <= step.x : hero.GetX() >= step.x);
        if (!due)
            return keys;
        ++next;
        lastAt = update;
        auto later = [&](int delay, uint32_t key, bool down) { pending.push_back({update + delay, key, down}); };
        const std::string& a = step.action;
        if (a == "jump" || a == "double") {
            keys.push_back({update, kJumpKey, true});
            later(step.count > 0 ? step.count : 12, kJumpKey, false);
            if (a == "double") {
                later(22, kJumpKey, true);
                later(32, kJumpKey, false);
            }
        } else if (a == "stop") {
            keys.push_back({update, kRightKey, false});
            later(step.count, kRightKey, true);
        } else if (a == "hold") {
            keys.push_back({update, kRightKey, false});
        } else if (a == "go") {
            keys.push_back({update, kRightKey, true});
        } else if (a == "rise") {
            keys.push_back({update, kUpKey, true});
            later(step.count, kUpKey, false);
        } else {
            const uint32_t key = a == "left" ? kLeftKey : a == "up" ? kUpKey : a == "down" ? kDownKey : 0u;
            if (key != 0) {
                keys.push_back({update, kRightKey, false});
                keys.push_back({update, key, true});
                later(step.count, key, false);
                later(step.count, kRightKey, true);
            }
        }
        std::sort(keys.begin(), keys.end(), [](const RunEvent& l, const RunEvent& r) { return l.update < r.update; });
        return keys;
    }
};

struct LevelRuns : ObjectsTest::LevelFixture {
    RunContext run;
    LevelRuns() : LevelFixture(false) {}
    void SetUp() override { InitSoundTable(); }
    void TearDown() override
    {
        run.DropLevel();
        DestroySoundTable();
    }

    std::vector<std::string> WorldMapLevels()
    {
        run.ResetLevel();
        run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/map.map").c_str());
        return run.GetWorld() != nullptr ? TestSupport::WorldMapLevels(*run.GetWorld()) : std::vector<std::string>{};
    }

    // A key as the play screen takes it: the profile's binding sets the
    // hero's control at the play time, and the arrows also point the hero.
    void Press(const RunEvent& event)
    {
        for (int i = 0; i < kKeyBindingCount; ++i) {
            if (kDefaultKeys[i] != event.key)
                continue;
            run.SetHeroControl(kRunKeySlots[i], event.down, run.GetPlayTimeMs());
            if (event.down)
                run.ForwardInputToHero(0, 0, i < 4 ? 1 : 0);
            return;
        }
    }

    // The run made ready for a level as the play screen starts one
    // (cGame::Reset); the shared generator from its start, so that no run
    // depends on the one before.
    void ResetRun()
    {
        run.ResetLevel();
        run.won = run.lost = 0;
        run.SetHealthState(4.0f, 5.0f);
        run.SetAirState(0.0f, 40000.0f);
        run.SetLivesLeft(3);
        gRandomState = kRandomSeed;
    }

    // The level loaded as the play screen starts it, for a test that plays
    // a part of it key by key (Tick); its hero, or null.
    int updates = 0;
    cHero* Start(const std::string& level)
    {
        ResetRun();
        updates = 0;
        std::string error;
        EXPECT_TRUE(run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/" + level + ".map").c_str(),
                                  &error))
            << level << ": " << error;
        return dynamic_cast<cHero*>(run.GetHero());
    }
    // One update with the keys pressed or let go before it.
    void Tick(const std::vector<RunEvent>& keys = {})
    {
        ++updates;
        for (RunEvent key : keys) {
            key.update = updates;
            Press(key);
        }
        run.AddPlayTime(10);
        run.ForwardInputToHero(0, 0, 0);
        run.UpdateLevel();
    }

    // Plays the level with the recorded events, or with the controller's
    // (recording them) where there is one. Ends when the level is won or a
    // life is lost, or at the limit. Where `through` is given, the events of
    // each update pass through it and the keys it gives back are played.
    using Through = std::function<std::vector<RunEvent>(const std::vector<RunEvent>&)>;
    RunResult Play(const std::string& level, std::vector<RunEvent>& events, Controller* controller = nullptr,
                   PlanController* plan = nullptr, const Through& through = nullptr)
    {
        ResetRun();
        std::string error;
        RunResult result;
        EXPECT_TRUE(run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/" + level + ".map").c_str(),
                                  &error))
            << level << ": " << error;
        auto* hero = dynamic_cast<cHero*>(run.GetHero());
        EXPECT_NE(hero, nullptr) << level;
        if (hero == nullptr)
            return result;
        if (controller != nullptr) {
            controller->Start(*run.GetWorld());
            events.clear();
        }
        if (plan != nullptr)
            events.clear();
        // ORVO_LEVEL_RUN_TRACE=N prints the hero's place every N updates, to
        // design a run by.
        const char* traceText = std::getenv("ORVO_LEVEL_RUN_TRACE");
        const int trace = traceText != nullptr ? std::atoi(traceText) : 0;
        size_t next = 0;
        std::set<cInstance*> rollingStones;
        for (int update = 1; update <= kRunLimit && run.won == 0 && run.lost == 0; ++update) {
            if (controller != nullptr)
                for (const RunEvent& event : controller->Keys(update, *hero))
                    events.push_back(event);
            if (plan != nullptr)
                for (const RunEvent& event : plan->Keys(update, *hero))
                    events.push_back(event);
            std::vector<RunEvent> due;
            for (; next < events.size() && events[next].update <= update; ++next)
                due.push_back(events[next]);
            if (through)
                due = through(due);
            for (const RunEvent& event : due)
                Press(event);
            // The clock stands while the hero dies or wins.
            if (hero->GetDeathState() == DEATH_NONE && hero->GetWinState() == WIN_NONE)
                run.AddPlayTime(10);
            run.ForwardInputToHero(0, 0, 0);
            run.UpdateLevel();
            if (result.atGate == 0 && hero->GetWinState() != WIN_NONE)
                result.atGate = update;
            if (update % 10 == 1)
                AddKinds(*run.GetWorld(), result.kinds);
            NoteStoneStarts(*run.GetWorld(), update, rollingStones, result);
            if (trace > 0 && update % trace == 0)
                std::printf("%s %d: %.0f, %.0f\n", level.c_str(), update, hero->GetX(), hero->GetY());
        }
        result.won = run.won != 0;
        result.lost = run.lost;
        result.x = hero->GetX();
        result.y = hero->GetY();
        return result;
    }
};

TEST(LevelRunFile, ReadsKeyLinesAndRefusesAnythingElse)
{
    TestSupport::TempDir folder;
    struct Case {
        const char* text;
        bool good;
        size_t events;
    };
    const Case cases[] = {
        {"# a run\n1 keydown 39\n\n30 keydown 32\n70 keyup 32\n", true, 3},
        {"", true, 0},
        {"1 keypress 39\n", false, 0},
        {"1 keydown\n", false, 0},
        {"1 keydown 39 40\n", false, 0},
        {"0 keydown 39\n", false, 0},
        {"20 keydown 39\n10 keyup 39\n", false, 0},
        {"x keydown 39\n", false, 0},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File("run.txt");
        std::ofstream(path) << c.text;
        std::vector<RunEvent> events;
        std::string error;
        EXPECT_EQ(ReadRun(path, events, error), c.good) << c.text;
        if (c.good)
            EXPECT_EQ(events.size(), c.events) << c.text;
        else
            EXPECT_NE(error.find("run.txt:"), std::string::npos) << error;
    }
    std::vector<RunEvent> events;
    std::string error;
    EXPECT_FALSE(ReadRun(folder.File("missing.txt"), events, error));
}

TEST(LevelRunPlan, ReadsPlacesDelaysAndCounts)
{
    TestSupport::TempDir folder;
    const std::string path = folder.File("map9-1.plan");
    std::ofstream(path) << "# a plan\n-300 jump\n+40 up 120\n<-500.5 left 30\n\n250 double\n100 fly\n";
    std::vector<PlanStep> steps;
    std::string error;
    EXPECT_FALSE(ReadPlan(path, steps, error));
    EXPECT_NE(error.find("map9-1.plan:7: 100 fly"), std::string::npos) << error;
    ASSERT_EQ(steps.size(), 4u);
    struct Expected {
        bool after, leftward;
        float x;
        int updates;
        const char* action;
        int count;
    };
    const Expected expected[] = {{false, false, -300, 0, "jump", 0},
                                 {true, false, 0, 40, "up", 120},
                                 {false, true, -500.5f, 0, "left", 30},
                                 {false, false, 250, 0, "double", 0}};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].after, expected[i].after) << i;
        EXPECT_EQ(steps[i].leftward, expected[i].leftward) << i;
        EXPECT_FLOAT_EQ(steps[i].x, expected[i].x) << i;
        EXPECT_EQ(steps[i].updates, expected[i].updates) << i;
        EXPECT_EQ(steps[i].action, expected[i].action) << i;
        EXPECT_EQ(steps[i].count, expected[i].count) << i;
    }
}

// Each level the world map points at, by the point's number, a case of its
// own so that they run side by side.
struct EveryLevelRun : LevelRuns, ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelRun, FinishesAtTheGate)
{
    const std::vector<std::string> levels = WorldMapLevels();
    ASSERT_LT(size_t(GetParam()), levels.size());
    const std::string& level = levels[size_t(GetParam())];
    std::vector<RunEvent> events;
    std::string error;
    ASSERT_TRUE(ReadRun(RunPath(level), events, error)) << level << ": " << error;
    const RunResult result = Play(level, events);
    EXPECT_GT(result.atGate, 0) << level << ": the hero ends at " << result.x << ", " << result.y;
    EXPECT_TRUE(result.won) << level;
    EXPECT_EQ(result.lost, 0) << level << ": a life lost at " << result.x << ", " << result.y;
    // A rolling stone's start delay counts from its first update, and every
    // stone is updated through its first seven seconds wherever it lies: a
    // stone whose delay ends sooner rolls off unseen and breaks. The levels
    // give their stones delays that end once they are in view.
    for (const RunResult::StoneStart& start : result.stoneStarts)
        EXPECT_TRUE(start.inView) << level << ": a rolling stone starts to roll out of view at " << start.x << ", "
                                  << start.y << " on update " << start.update;
    std::printf("%s: %d updates, %.2f s; %s\n", level.c_str(), result.atGate, result.atGate / 100.0,
                KindNames(result.kinds).c_str());
}

INSTANTIATE_TEST_SUITE_P(WorldMap, EveryLevelRun, ::testing::Range(0, DataGen::kSampleMapPoints));

// The replay follows the keys: with no keys the hero stays at its start,
// and the first level's run without its jumps moves him but never reaches
// the gate (a log blocks the way, a ditch swallows him).
// A turning jump pad takes a cat whose head meets it while he is in the
// air (or standing with down pressed), carries him round and throws him
// when jump is pressed; a cat running across it passes through. So the
// summit of 1-5 holds its turning pad over the plank, where a cat jumping
// under it is caught: riding it and pressing jump as it points up throws
// him to the lucky star above.
TEST_F(LevelRuns, TheSummitsTurningPadCatchesAJumpingCatAndThrowsHimToTheStar)
{
    cHero* cat = Start("map1-5");
    ASSERT_NE(cat, nullptr);
    cJumpad* pad = nullptr;
    TestSupport::ForEachWorldObject(*run.GetWorld(), [&](cInstance* object) {
        if (auto* turning = dynamic_cast<cJumpad*>(object); turning != nullptr && turning->IsJumpadActive())
            pad = turning;
    });
    ASSERT_NE(pad, nullptr) << "1-5 has a turning pad";
    // The cat comes down onto the summit's plank (one way, at the editor's
    // y 370, the map 1,700 high) left of the pad.
    const vec2 padCentre = pad->GetCenter();
    cat->SetPosition(padCentre.x - 150.0f, 370.0f - 850.0f - 120.0f);
    int& update = updates;
    const auto tick = [&](std::vector<RunEvent> keys = {}) { Tick(keys); };
    while (update < 300 && HeroTestAccess::Life(*cat).spawning != 0)
        tick();
    tick({{0, kRightKey, true}});
    while (update < 600 && cat->GetX() < padCentre.x - 24.0f)
        tick();
    // A jump under the pad, the right key let go.
    tick({{0, kRightKey, false}, {0, kJumpKey, true}});
    for (int i = 0; i < 12; ++i)
        tick();
    tick({{0, kJumpKey, false}});
    while (update < 900 && !cat->IsOnJumpad())
        tick();
    ASSERT_TRUE(cat->IsOnJumpad()) << "the cat at " << cat->GetX() << ", " << cat->GetY() << ", the pad at "
                                   << padCentre.x << ", " << padCentre.y;
    // Jump as the pad points up.
    while (update < 1500 && std::fabs(AngleDifference(pad->GetRotation() * 3.1415927f / 180.0f, 0.0f)) > 0.05f)
        tick();
    const int starsBefore = run.GetLuckyStarsTaken();
    tick({{0, kJumpKey, true}});
    EXPECT_FALSE(cat->IsOnJumpad());
    float highest = cat->GetY(), highestX = cat->GetX();
    for (int i = 0; i < 150; ++i) {
        tick(i == 12 ? std::vector<RunEvent>{{0, kJumpKey, false}} : std::vector<RunEvent>{});
        if (cat->GetY() < highest) {
            highest = cat->GetY();
            highestX = cat->GetX();
        }
    }
    EXPECT_LT(highest, padCentre.y - 150.0f) << "the cat's highest at " << highestX << ", " << highest;
    EXPECT_EQ(run.GetLuckyStarsTaken(), starsBefore + 1) << "the cat's highest at " << highestX << ", " << highest;
}

// Every turning pad of the world's levels hangs over a floor where a cat
// jumping under it is caught (his head meets it in the air), and throws him
// up when jump is pressed as it points up.
TEST_F(LevelRuns, EveryTurningPadCatchesACatJumpingUnderItAndThrowsHimUp)
{
    int tried = 0;
    for (const std::string& level : WorldMapLevels()) {
        for (size_t k = 0;; ++k) {
            cHero* cat = Start(level);
            ASSERT_NE(cat, nullptr) << level;
            std::vector<cJumpad*> turning;
            TestSupport::ForEachWorldObject(*run.GetWorld(), [&](cInstance* object) {
                if (auto* pad = dynamic_cast<cJumpad*>(object); pad != nullptr && pad->IsJumpadActive())
                    turning.push_back(pad);
            });
            if (k >= turning.size())
                break;
            ++tried;
            cJumpad* pad = turning[k];
            const vec2 centre = pad->GetCenter();
            // Dropped at the pad's height left of it, onto the floor below.
            cat->SetPosition(centre.x - 100.0f, centre.y);
            while (updates < 300 && HeroTestAccess::Life(*cat).spawning != 0)
                Tick();
            Tick({{0, kRightKey, true}});
            while (updates < 600 && cat->GetX() < centre.x - 24.0f)
                Tick();
            Tick({{0, kRightKey, false}, {0, kJumpKey, true}});
            for (int i = 0; i < 12; ++i)
                Tick();
            Tick({{0, kJumpKey, false}});
            while (updates < 900 && !cat->IsOnJumpad())
                Tick();
            EXPECT_TRUE(cat->IsOnJumpad()) << level << ": the cat at " << cat->GetX() << ", " << cat->GetY()
                                           << ", the pad at " << centre.x << ", " << centre.y;
            if (!cat->IsOnJumpad())
                continue;
            while (updates < 1500 && std::fabs(AngleDifference(pad->GetRotation() * 3.1415927f / 180.0f, 0.0f)) > 0.05f)
                Tick();
            Tick({{0, kJumpKey, true}});
            float highest = cat->GetY();
            for (int i = 0; i < 150; ++i) {
                Tick(i == 12 ? std::vector<RunEvent>{{0, kJumpKey, false}} : std::vector<RunEvent>{});
                highest = std::min(highest, cat->GetY());
            }
            EXPECT_LT(highest, centre.y - 150.0f) << level << ": the pad at " << centre.x << ", " << centre.y;
            EXPECT_EQ(run.lost, 0) << level;
        }
    }
    // 1-5's, and those of the forest, the desert and the snow.
    EXPECT_GE(tried, 4);
}

// A cat on the ground takes a ladder only with down pressed, and in the
// air only where his middle meets it: up beside a ladder makes him jump in
// place. So 3-9's ladder out of the root tunnel leans on a stump: a cat
// running on along the roots stops at its foot, and up there takes it and
// climbs to the canopy.
TEST_F(LevelRuns, ACatRunningOnStopsAtTheFootOfTheLadderOutOfTheRootsAndClimbsIt)
{
    cHero* cat = Start("map3-9");
    ASSERT_NE(cat, nullptr);
    // Out of the tunnel under the roots (the editor's 4,100, 1,040; the map
    // 12,800 by 1,400), running right until he stops.
    cat->SetPosition(4100.0f - 6400.0f, 1040.0f - 700.0f - 20.0f);
    while (updates < 300 && HeroTestAccess::Life(*cat).spawning != 0)
        Tick();
    Tick({{0, kRightKey, true}});
    float last = cat->GetX();
    for (int still = 0; updates < 1200 && still < 30 && run.lost == 0;) {
        Tick();
        still = cat->GetX() - last < 0.5f ? still + 1 : 0;
        last = cat->GetX();
    }
    ASSERT_EQ(run.lost, 0) << "the cat ran on into the ravine";
    Tick({{0, kRightKey, false}, {0, kUpKey, true}});
    const float foot = cat->GetY();
    while (updates < 1400 && !cat->IsOnStair())
        Tick();
    EXPECT_TRUE(cat->IsOnStair()) << "the cat stopped at " << cat->GetX() << ", " << cat->GetY();
    for (int i = 0; i < 400; ++i)
        Tick();
    EXPECT_LT(cat->GetY(), foot - 300.0f);
    EXPECT_EQ(run.lost, 0);
}

// A level's water is drawn behind the cat, so that he and the fish show
// under it: every water object lies in a layer drawn before the hero's.
// A pond's water plane lies flat (its near parallax its layer's), since a
// plane's near edge stands still sideways, as for a surface across the
// whole level, and a pond's would spread its band over the screen.
TEST_F(LevelRuns, EveryLevelsWaterLiesBehindTheCatAndItsPondsLieFlat)
{
    int waterLevels = 0;
    for (const std::string& level : WorldMapLevels()) {
        cHero* cat = Start(level);
        ASSERT_NE(cat, nullptr) << level;
        const cPtrList& layers = run.GetWorld()->GetLayers();
        auto layerAt = [&](const cInstance* object) {
            for (uint32_t i = 0; i < layers.count; ++i)
                if (layers.At<cLayer>(i) == object->GetDrawLayer())
                    return int(i);
            return -1;
        };
        const int heroLayer = layerAt(cat);
        bool water = false;
        TestSupport::ForEachWorldObject(*run.GetWorld(), [&](cInstance* object) {
            const bool plane = dynamic_cast<cWaterPlane*>(object) != nullptr;
            if (!plane && dynamic_cast<cWaterBorder*>(object) == nullptr && dynamic_cast<cWaterCaustic*>(object) == nullptr)
                return;
            water = true;
            EXPECT_LT(layerAt(object), heroLayer) << level << ": water at " << object->GetX() << ", " << object->GetY()
                                                  << " is drawn over the cat";
            auto* surface = dynamic_cast<cWaterPlane*>(object);
            if (surface == nullptr || dynamic_cast<cWaterMirror*>(object) != nullptr ||
                object->GetWidth() >= float(run.GetWorld()->GetLevelWidth()) || object->GetDrawLayer() == nullptr)
                return;
            EXPECT_EQ(DecorTestAccess::Plane(*surface).nearParallax, object->GetDrawLayer()->GetParallaxY())
                << level << ": the pond's plane at " << object->GetX() << ", " << object->GetY() << " does not lie flat";
        });
        waterLevels += water ? 1 : 0;
    }
    EXPECT_GE(waterLevels, 5);
}

TEST_F(LevelRuns, ARunWithoutItsKeysDoesNotFinish)
{
    std::vector<RunEvent> events;
    std::string error;
    ASSERT_TRUE(ReadRun(RunPath("map1-1"), events, error)) << error;
    std::vector<RunEvent> none;
    const RunResult idle = Play("map1-1", none);
    EXPECT_EQ(idle.atGate, 0);
    EXPECT_FALSE(idle.won);
    EXPECT_EQ(idle.lost, 0);
    events.erase(std::remove_if(events.begin(), events.end(), [](const RunEvent& e) { return e.key == kJumpKey; }),
                 events.end());
    ASSERT_FALSE(events.empty());
    const RunResult running = Play("map1-1", events);
    EXPECT_EQ(running.atGate, 0);
    EXPECT_FALSE(running.won);
    EXPECT_GT(std::fabs(running.x - idle.x), 100.0f);
}

// The first level played with a game controller: SDL's virtual pad presses
// the buttons the pad's table gives the run's keys (the d-pad for the
// arrows, A for the jump), and the keys the window system makes of them play
// the level, update by update on the virtual clock, to its gate.
TEST_F(LevelRuns, AVirtualPadPlaysTheFirstLevelToItsGate)
{
    std::vector<RunEvent> events;
    std::string error;
    ASSERT_TRUE(ReadRun(RunPath("map1-1"), events, error)) << error;

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy driver's window never has the focus, and SDL passes on a
    // pad's input only to a program that has it unless asked.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    auto ws = std::make_unique<Platform::SdlWindowSystem>();
    ASSERT_TRUE(ws->Started());
    ASSERT_NE(ws->CreateMainWindow(Platform::WindowDesc{}), 0u);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    Platform::Message m;
    SDL_JoystickUpdate();
    // The window system asks for the screen saver's check on every look
    // (a system command): a look takes the messages waiting, up to a bound.
    constexpr int kMessagesALook = 64;
    for (int i = 0; i < kMessagesALook && ws->PeekMessage(m); ++i) {
    }
    ASSERT_EQ(ws->PadCount(), 1);

    // The pad's button for each key of the run, from the table the window
    // system plays with.
    using Platform::PadButton;
    const SDL_GameControllerButton kSdlButtons[Platform::kPadButtonCount] = {
        SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,
        SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    const Platform::PadKeyTable table = Platform::DefaultPadKeys();
    int buttonPresses = 0;
    const auto throughPad = [&](const std::vector<RunEvent>& due) {
        if (due.empty())
            return due;
        for (const RunEvent& event : due) {
            int button = 0;
            while (button < Platform::kPadButtonCount && table[size_t(button)].vk != event.key)
                ++button;
            EXPECT_LT(button, Platform::kPadButtonCount) << "no pad button presses key " << event.key;
            if (button < Platform::kPadButtonCount) {
                SDL_JoystickSetVirtualButton(pad, kSdlButtons[button], event.down ? 1 : 0);
                buttonPresses += event.down ? 1 : 0;
            }
        }
        SDL_JoystickUpdate();
        std::vector<RunEvent> keys;
        for (int i = 0; i < kMessagesALook && ws->PeekMessage(m); ++i)
            if (m.kind == Platform::MessageKind::KeyDown || m.kind == Platform::MessageKind::KeyUp)
                keys.push_back({due.front().update, uint32_t(m.wparam & 0xFF),
                                m.kind == Platform::MessageKind::KeyDown});
        return keys;
    };
    const RunResult result = Play("map1-1", events, nullptr, nullptr, throughPad);
    EXPECT_GT(buttonPresses, 0);
    EXPECT_GT(result.atGate, 0) << "the hero ends at " << result.x << ", " << result.y;
    EXPECT_TRUE(result.won);
    EXPECT_EQ(result.lost, 0);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
}

// Writes the run of a plan (see PlanStep): ORVO_LEVEL_RUN_PLAN names the
// plan file "<level>.plan", the run goes to the folder ORVO_LEVEL_RUN_SEARCH
// (default: the plan's) when it finishes.
TEST_F(LevelRuns, FromPlan)
{
    const char* planPath = std::getenv("ORVO_LEVEL_RUN_PLAN");
    if (planPath == nullptr)
        GTEST_SKIP() << "set ORVO_LEVEL_RUN_PLAN to a plan file to write its run";
    const std::string path = planPath;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string level = file.substr(0, file.find('.'));
    PlanController plan;
    std::string error;
    ASSERT_TRUE(ReadPlan(path, plan.steps, error)) << error;
    std::vector<RunEvent> events;
    const RunResult result = Play(level, events, nullptr, &plan);
    std::printf("%s: plan done to step %zu of %zu; %s at update %d, hero at %.0f, %.0f, lives lost %d\n",
                level.c_str(), plan.next, plan.steps.size(), result.won ? "won" : "not won", result.atGate, result.x,
                result.y, result.lost);
    std::printf("%s: coins %d of %d, lucky stars %d of %d, beasts %d of %d, secrets %d of %d\n", level.c_str(),
                run.GetCoinsTaken(), run.GetCoinsTotal(), run.GetLuckyStarsTaken(), run.GetLuckyStarsTotal(), run.GetEnemiesDefeated(),
                run.GetEnemiesTotal(), run.GetSecretsFound(), run.GetSecretsTotal());
    ASSERT_TRUE(result.won && result.lost == 0) << level;
    const char* out = std::getenv("ORVO_LEVEL_RUN_SEARCH");
    std::ofstream run((out != nullptr ? std::string(out) : folder) + "/" + level + ".txt");
    run << "# " << level << ": reaches the gate on update " << result.atGate << "\n";
    for (const RunEvent& event : events)
        run << event.update << (event.down ? " keydown " : " keyup ") << event.key << "\n";
}

TEST_F(LevelRuns, Search)
{
    const char* out = std::getenv("ORVO_LEVEL_RUN_SEARCH");
    if (out == nullptr)
        GTEST_SKIP() << "set ORVO_LEVEL_RUN_SEARCH to a folder to look for runs";
    std::vector<Controller> tries;
    for (bool beasts : {false, true})
        for (int beat : {0, 120, 80, 60})
            for (int hold : {40, 25, 60, 12})
                {
                    Controller controller;
                    controller.jumpHold = hold;
                    controller.beat = beat;
                    controller.beforeBeasts = beasts;
                    tries.push_back(controller);
                }
    for (const std::string& level : WorldMapLevels()) {
        if (Platform::FileExists(RunPath(level)))
            continue;
        bool found = false;
        for (Controller& tried : tries) {
            Controller controller = tried;
            std::vector<RunEvent> events;
            const RunResult result = Play(level, events, &controller);
            if (!result.won || result.lost != 0)
                continue;
            std::ofstream file(std::string(out) + "/" + level + ".txt");
            file << "# " << level << ": reaches the gate on update " << result.atGate << "\n";
            for (const RunEvent& event : events)
                file << event.update << (event.down ? " keydown " : " keyup ") << event.key << "\n";
            std::printf("%s: %d updates (jump %d, beat %d, beasts %d)\n", level.c_str(), result.atGate,
                        tried.jumpHold, tried.beat, tried.beforeBeasts ? 1 : 0);
            found = true;
            break;
        }
        if (!found)
            std::printf("%s: no run found\n", level.c_str());
    }
}

}  // namespace
