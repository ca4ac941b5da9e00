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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/objects/warrior.hpp"
#include "game/profile/player_profile.hpp"
#include "game/world/folder.hpp"
#include "game/world/proto.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/world_map_levels.hpp"
#include "tests/support/world_objects.hpp"
#include "tools/datagen/content/world_map_data.hpp"
#include "tools/mapwriter/map_vocabulary.hpp"

namespace {

// The hero's control slots of the default profile's seven keys, in order.
constexpr int kRunKeySlots[kKeyBindingCount] = {CONTROL_LEFT,     CONTROL_RIGHT,     CONTROL_UP,      CONTROL_DOWN,
                                                CONTROL_JUMP_KEY, CONTROL_SLINK_KEY, CONTROL_WALK_KEY};
constexpr uint32_t kRightKey = 39, kJumpKey = 32;
// The longest run: three minutes of updates.
constexpr int kRunLimit = 18000;

struct RunEvent {
    int update = 0;  // from 1
    uint32_t key = 0;
    bool down = false;
};

// Reads a run; false with the line's number and text on a line that is not
// "N keydown VK" or "N keyup VK" (blank lines and '#' comments aside), or
// on updates out of order.
bool ReadRun(const std::string& path, std::vector<RunEvent>& events, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        RunEvent event;
        std::string kind, rest;
        if (!(words >> event.update >> kind >> event.key) || (words >> rest) || event.update < 1 ||
            (kind != "keydown" && kind != "keyup") || (!events.empty() && event.update < events.back().update)) {
            error = path + ":" + std::to_string(number) + ": " + line;
            return false;
        }
        event.down = kind == "keydown";
        events.push_back(event);
    }
    return true;
}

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
};

// Adds the kinds of the world's objects (folders' children included).
void AddKinds(cWorld& world, std::set<int16_t>& kinds)
{
    TestSupport::ForEachWorldObject(world, [&](cInstance* object) { kinds.insert(object->proto->type); });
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
        for (uint32_t i = 0; beforeBeasts && i < world.objectList.count; ++i)
            if (auto* warrior = dynamic_cast<cWarrior*>(world.objectList.At<cInstance>(i)))
                beastJumps.push_back(warrior->x - 200.0f);
        std::sort(beastJumps.begin(), beastJumps.end());
    }

    std::vector<RunEvent> Keys(int update, const cHero& hero)
    {
        std::vector<RunEvent> keys;
        // The right key held down, its repeats every half second.
        if (hero.life.spawning == 0 && update % 50 == 1)
            keys.push_back({update, kRightKey, true});
        if (update == releaseAt)
            keys.push_back({update, kJumpKey, false});
        xs.push_back(hero.x);
        bool jump = false;
        while (nextBeast < beastJumps.size() && hero.x > beastJumps[nextBeast]) {
            jump = true;
            ++nextBeast;
        }
        if (beat > 0 && update - lastJump >= beat)
            jump = true;
        if (xs.size() > size_t(stuckTicks) && hero.x - xs[xs.size() - 1 - size_t(stuckTicks)] < 2.0f &&
            update - lastJump > jumpHold + 10)
            jump = true;
        if (jump && releaseAt < update && hero.life.spawning == 0) {
            keys.push_back({update, kJumpKey, true});
            releaseAt = update + jumpHold;
            lastJump = update;
        }
        return keys;
    }
};

struct LevelRuns : ObjectsTest::LevelFixture {
    RunContext run;
    LevelRuns() : LevelFixture(false) {}
    void SetUp() override { InitSoundTable(); }
    void TearDown() override
    {
        run.world.reset();
        DestroySoundTable();
    }

    std::vector<std::string> WorldMapLevels()
    {
        run.ResetLevel();
        run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/map.map").c_str());
        return run.world != nullptr ? TestSupport::WorldMapLevels(*run.world) : std::vector<std::string>{};
    }

    // A key as the play screen takes it: the profile's binding sets the
    // hero's control at the play time, and the arrows also point the hero.
    void Press(const RunEvent& event)
    {
        for (int i = 0; i < kKeyBindingCount; ++i) {
            if (kDefaultKeys[i] != event.key)
                continue;
            run.SetHeroControl(kRunKeySlots[i], event.down, run.playTimeMs);
            if (event.down)
                run.ForwardInputToHero(0, 0, i < 4 ? 1 : 0);
            return;
        }
    }

    // Plays the level with the recorded events, or with the controller's
    // (recording them) where there is one. Ends when the level is won or a
    // life is lost, or at the limit.
    RunResult Play(const std::string& level, std::vector<RunEvent>& events, Controller* controller = nullptr)
    {
        run.ResetLevel();
        run.won = run.lost = 0;
        run.health = 4.0f;
        run.maxHealth = 5.0f;
        run.lives = 3;
        // The breath the play screen gives the hero under water.
        run.maxAir = 40000.0f;
        std::string error;
        RunResult result;
        EXPECT_TRUE(run.LoadLevel((std::string(TestSupport::GameDataDir()) + "/data/maps/" + level + ".map").c_str(),
                                  &error))
            << level << ": " << error;
        auto* hero = dynamic_cast<cHero*>(run.hero);
        EXPECT_NE(hero, nullptr) << level;
        if (hero == nullptr)
            return result;
        if (controller != nullptr) {
            controller->Start(*run.world);
            events.clear();
        }
        size_t next = 0;
        for (int update = 1; update <= kRunLimit && run.won == 0 && run.lost == 0; ++update) {
            if (controller != nullptr)
                for (const RunEvent& event : controller->Keys(update, *hero))
                    events.push_back(event);
            for (; next < events.size() && events[next].update <= update; ++next)
                Press(events[next]);
            // The clock stands while the hero dies or wins.
            if (hero->life.deathState == DEATH_NONE && hero->life.winState == WIN_NONE)
                run.playTimeMs += 10;
            run.ForwardInputToHero(0, 0, 0);
            run.UpdateLevel();
            if (result.atGate == 0 && hero->life.winState != WIN_NONE)
                result.atGate = update;
            if (update % 10 == 1)
                AddKinds(*run.world, result.kinds);
        }
        result.won = run.won != 0;
        result.lost = run.lost;
        result.x = hero->x;
        result.y = hero->y;
        return result;
    }
};

std::string RunPath(const std::string& level) { return std::string(TestSupport::LevelsDir()) + "/runs/" + level + ".txt"; }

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
    std::printf("%s: %d updates, %.2f s; %s\n", level.c_str(), result.atGate, result.atGate / 100.0,
                KindNames(result.kinds).c_str());
}

INSTANTIATE_TEST_SUITE_P(WorldMap, EveryLevelRun, ::testing::Range(0, DataGen::kSampleMapPoints));

// The replay follows the keys: with no keys the hero stays at its start,
// and the first level's run without its jumps ends in its first ditch.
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
    EXPECT_EQ(running.lost, 1);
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
