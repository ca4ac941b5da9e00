// Every level's recorded run played the world-map way: a player at that
// level on the world map, the map run for a while (its token, effects and
// sounds draw from the shared generator), its Play, the play screen built
// as the level loading screen builds it (the profile's stage, the level's
// story, the pending level's flags), the story skipped as the level starts,
// and the run's keys pressed on the play screen. The run must reach the
// gate with no life lost, as it does when the level is played on its own
// (tests/game/objects/level_runs_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/objects/map_point.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/map_menu.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/world/math_helpers.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/address_sanitizer.hpp"
#include "tests/support/level_run_file.hpp"
#include "tests/support/screens_test_access.hpp"

namespace {

using namespace Orvo;

// The longest run: three minutes of updates.
constexpr int kRunLimit = 18000;
// How long the world map runs before its Play.
constexpr int kMapUpdates = 250;
// The world map's points (tools/datagen/content/world_map_data.hpp).
constexpr int kMapPoints = 39;

// The update on which the run reaches the gate, from its first line
// ("# map1-1: reaches the gate on update 4684"); 0 when it does not say.
int GateUpdate(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const size_t at = line.find("gate on update ");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 15);
}

struct WorldMapRun : ::testing::TestWithParam<int> {
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Mia");
        if (HasFatalFailure())
            return;
        cache = std::make_unique<ScreensTest::InstalledImageCache>();
        // The story's cast, as the game's loading reads it: a level with a
        // story starts with it.
        cast = std::make_unique<StoryDialogue>();
        gStoryCharacters = cast.get();
        LoadStoryCharacters(*gStoryCharacters);
    }
    void TearDown() override
    {
        game.reset();
        map.reset();
        cache.reset();
        if (gStoryCharacters == cast.get())
            gStoryCharacters = nullptr;
    }

    // The stage and level (from 0) of the world map's point by its number
    // in the points' order; false past the last point.
    bool MapPoint(int index, int& stage, int& level)
    {
        map = std::make_unique<CMapMenu>("mnMapMenu");
        const cMapPoint* point = map->PointAt(uint32_t(index));
        if (point != nullptr) {
            stage = point->Stage();
            level = point->Level();
        }
        map.reset();
        return point != nullptr;
    }

    // From the world map with the player at the level: the map runs, its
    // Play fills the pending level, and the play screen is built from it.
    void StartFromTheMap(int stage, int level)
    {
        PlayerProfile& p = *gCurrentProfile;
        p.currentStage = p.furthestStage = uint32_t(stage);
        p.currentLevel = p.furthestLevel = uint32_t(level);
        p.levels[stage][level].bought = 1;
        map = std::make_unique<CMapMenu>("mnMapMenu");
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        for (int i = 0; i < kMapUpdates; ++i)
            map->Update();
        map->StartMapLevel();
        map.reset();
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        game = std::make_unique<cGame>("mnGame", gPendingLastOfMap, gPendingLastOfStage, gPendingMapFile,
                                       gPendingBonusLevel);
    }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
    std::unique_ptr<ScreensTest::InstalledImageCache> cache;
    std::unique_ptr<StoryDialogue> cast;
    std::unique_ptr<CMapMenu> map;
    std::unique_ptr<cGame> game;
};

TEST_P(WorldMapRun, FinishesAtTheGateAsOnItsOwn)
{
    // The sanitizer build, at some ten times the cost of an update, plays
    // every fourth point (the first level's story among them): it looks
    // for memory faults along the way the plain build checks in full.
    if (kUnderAddressSanitizer && GetParam() % 4 != 0)
        GTEST_SKIP() << "the sanitizer build plays every fourth point";
    int stage = 0, level = 0;
    ASSERT_TRUE(MapPoint(GetParam(), stage, level)) << "the world map has no point " << GetParam();
    const std::string name = "map" + std::to_string(stage + 1) + "-" + std::to_string(level + 1);
    std::vector<TestSupport::RunEvent> events;
    std::string error;
    ASSERT_TRUE(TestSupport::ReadRun(TestSupport::RunPath(name), events, error)) << error;

    StartFromTheMap(stage, level);
    ASSERT_FALSE(game->LoadFailed()) << name << ": " << game->LoadError();
    EXPECT_EQ(gPendingMapFile, std::string("DATA\\MAPS\\") + name + ".map");
    cHero* cat = game->Hero();
    ASSERT_NE(cat, nullptr) << name;
    // A level with a story starts with it; the player skips it (the button
    // does nothing in a level without one).
    game->OnButton("btnSkip");
    size_t next = 0;
    int update = 1, atGate = 0;
    for (; update <= kRunLimit && game->GetEndState() == END_NONE; ++update) {
        for (; next < events.size() && events[next].update <= update; ++next) {
            if (events[next].down)
                game->KeyDown(int(events[next].key));
            else
                game->KeyUp(int(events[next].key));
        }
        game->Update();
        if (atGate == 0 && cat->GetWinState() != WIN_NONE)
            atGate = update;
    }
    const int end = game->GetEndState();
    EXPECT_TRUE(end == END_LEVEL_WON || end == END_GAME_WON || end == END_ITEMS_GATHERED)
        << name << ": the play ends in state " << end << " on update " << update << ", the hero at " << cat->GetX()
        << ", " << cat->GetY();
    EXPECT_GT(atGate, 0) << name;
    // On the same update as when the level is played on its own, which the
    // run's first line tells.
    EXPECT_EQ(atGate, GateUpdate(TestSupport::RunPath(name))) << name;
    std::printf("%s from the world map: at the gate on update %d\n", name.c_str(), atGate);
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, WorldMapRun, ::testing::Range(0, kMapPoints));

}  // namespace
