// The level loading screen: Enter goes on to the play screen only once the
// level it builds is there, never to one left from an earlier level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/fade.hpp"
#include "game/screens/load_level.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/object_bar.hpp"
#include "game/world/map_file.hpp"
#include "game/world/level_links.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/screens_test_access.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace {

using namespace Orvo;
using ScreensTest::DataFolder;
using ScreensTest::TestGameApp;

std::string WriteLevel(const DataFolder& folder, const char* name)
{
    MapWriter::SampleLevelOptions options;
    options.sprites = 3;
    MapWriter::Map map = MapWriter::MakeSampleLevel(options);
    const std::string path = folder.dir.File(name);
    std::string error;
    EXPECT_TRUE(MapWriter::WriteMap(map, path, &error)) << error;
    return path;
}

}  // namespace

TEST(LoadLevel, EnterDuringTheFadeDoesNotGoOnToThePlayScreenLeftFromBefore)
{
    DataFolder folder;
    TestGameApp app{folder};
    ScreensTest::StartWithPlayer(app, "Mia");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The play screen of the level played before is still kept.
    app.PutScreen(SCREEN_PLAY, std::make_unique<cGame>("mnGame", 0, 0, WriteLevel(folder, "old.map"), 0));
    CBaseMenu* old = app.Screen(SCREEN_PLAY);
    ASSERT_NE(old, nullptr);

    gPendingMapFile = WriteLevel(folder, "level.map");
    gPendingBonusLevel = gPendingLastOfMap = gPendingLastOfStage = 0;
    SwitchScreen(-1, SCREEN_LOAD_LEVEL);
    auto* loading = dynamic_cast<CLoadLevel*>(app.Screen(SCREEN_LOAD_LEVEL));
    ASSERT_NE(loading, nullptr);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_DARKENING);
    loading->Update();
    ASSERT_EQ(loading->State(), LOAD_WAITING);
    for (int key : {13, 32}) {
        loading->KeyDown(key);
        loading->KeyUp(key);
        EXPECT_NE(app.Fade()->To(), SCREEN_PLAY) << key;
    }
    EXPECT_EQ(app.Screen(SCREEN_PLAY), old);

    // Once the fade is over the new level is built, and Enter goes on to it.
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    loading->Update();
    ASSERT_EQ(loading->State(), LOAD_DONE);
    CBaseMenu* play = app.Screen(SCREEN_PLAY);
    loading->KeyDown(13);
    loading->KeyUp(13);
    EXPECT_EQ(app.Fade()->State(), FADE_DARKENING);
    EXPECT_EQ(app.Fade()->To(), SCREEN_PLAY);
    app.TickUntilIdle();
    EXPECT_EQ(app.Screen(SCREEN_PLAY), play);
}

namespace {

// The loading screen's bar at each step of the level's loading, as the
// screen shows it.
CLoadLevel* gWatched = nullptr;
std::vector<std::pair<int, float>> gBarAtPercent;

void WatchProgress(int32_t percent)
{
    gWatched->SetProgress(percent);
    gBarAtPercent.push_back({percent, gWatched->Bar()->Target()});
}

}  // namespace

// The bar fills by the share of the level built: half at 50 per cent, full
// only at the end.
TEST(LoadLevel, TheBarFillsByTheShareOfTheLevelBuilt)
{
    DataFolder folder;
    TestGameApp app{folder};
    ScreensTest::StartWithPlayer(app, "Mia");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    gPendingMapFile = WriteLevel(folder, "level.map");
    gPendingBonusLevel = gPendingLastOfMap = gPendingLastOfStage = 0;
    SwitchScreen(-1, SCREEN_LOAD_LEVEL);
    auto* loading = dynamic_cast<CLoadLevel*>(app.Screen(SCREEN_LOAD_LEVEL));
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->Bar(), nullptr);
    gWatched = loading;
    gBarAtPercent.clear();
    SetLoadProgressHandler(WatchProgress);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    loading->Update();
    SetLoadProgressHandler(nullptr);
    gWatched = nullptr;
    ASSERT_EQ(loading->State(), LOAD_DONE);
    ASSERT_FALSE(gBarAtPercent.empty());
    bool between = false;
    for (const auto& [percent, filled] : gBarAtPercent) {
        EXPECT_FLOAT_EQ(filled, float(percent) / 100.0f) << percent << " per cent";
        between = between || (percent > 0 && percent < 100);
    }
    EXPECT_TRUE(between) << "the loading tells steps between its start and end";
    EXPECT_EQ(gBarAtPercent.back().first, 100);
}
