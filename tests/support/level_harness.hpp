// The shared harness of the world and level-object tests: a level context
// standing in for the play screen, its world loaded from a map that the test
// builds with the map writer, the level objects installed in the factory,
// the world's particle system, gRandomState and Rand seeded, a recording
// sound manager and the virtual clock. Tests tick it and assert on the world's state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/world/context.hpp"
#include "game/world/world.hpp"
#include "tests/support/fake_sound_manager.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace TestSupport {

// The level context of the tests: the base behaviour with a world from the
// start (the context deletes it).
class TestContext : public cContext {
public:
    TestContext();

    // The reports of the level's objects, counted.
    void OnLifeLost() override;
    void OnLevelWon() override;
    void OnGameOver() override;
    void OnTimeOut() override;
    void OnItemsGathered() override;
    // The freeze and sleep power-ups as the test switches them, with the
    // time they have left.
    bool IsFreezeActive() override { return freezeTime > 0; }
    bool IsSleepActive() override { return sleepTime > 0; }
    int32_t GetFreezeTime() override { return freezeTime; }
    int32_t GetSleepTime() override { return sleepTime; }

    int lifeLostReports = 0;
    int levelWonReports = 0;
    int gameOverReports = 0;
    int timeOutReports = 0;
    int itemsGatheredReports = 0;
    int32_t freezeTime = 0, sleepTime = 0;  // ms; above 0 while running
};

class LevelHarness {
public:
    // Seeds gRandomState (with the game's start value) and Rand, builds the
    // sine tables, installs the level objects and the particle system and
    // turns the virtual clock on.
    explicit LevelHarness(uint32_t randSeed = 1);
    // Turns the virtual clock off and forgets the installed makers.
    ~LevelHarness();
    LevelHarness(const LevelHarness&) = delete;
    LevelHarness& operator=(const LevelHarness&) = delete;

    // Writes the map (and its ".wrf" file) into the harness's folder and
    // loads it into the context's world; then enables every object and sets
    // the 800 x 600 view on the centre. False with the error on failure.
    bool Load(const MapWriter::Map& map, float centerX = 0, float centerY = 0, std::string* error = nullptr);
    // One 10 ms tick: the clock and the play time advance, the view follows
    // the centre and the world updates.
    void Tick(int count = 1);
    // Moves the view (the camera's work in a running level).
    void MoveView(float centerX, float centerY);

    cWorld& World() { return *context.GetWorld(); }
    // The path of the map last loaded.
    const std::string& MapPath() const { return mMapPath; }

    TestContext context;
    FakeSoundManager sounds;
    TempDir folder;

private:
    std::string mMapPath;
};

}  // namespace TestSupport
