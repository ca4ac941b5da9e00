// The play screen's story and tutorial tips on the sample data: the first
// level's story hides the menu and shows the skip button, holds the tips
// back and ends on a skip; the guides' tips are registered once; and the
// level loading screen shows the pending tip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/objects/tutorial.hpp"
#include "game/screens/load_level.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/screens/story_dialogue.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace {

using namespace Orvo;

class PlayStoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Mia");
        if (HasFatalFailure())
            return;
        // The test owns the cast it publishes; TearDown takes it back.
        cast = std::make_unique<StoryDialogue>();
        gStoryCharacters = cast.get();
        LoadStoryCharacters(*gStoryCharacters);
        ASSERT_EQ(gStoryCharacters->characters.size(), 2u);
    }
    void TearDown() override
    {
        game.reset();
        if (gStoryCharacters == cast.get())
            gStoryCharacters = nullptr;
        gTestMapName.clear();
    }
    // A level with two guides of the same tip and one of another.
    std::string WriteLevel()
    {
        MapWriter::SampleLevelOptions options;
        options.sprites = 3;
        MapWriter::Map map = MapWriter::MakeSampleLevel(options);
        const uint16_t guide = MapWriter::AddProto(map, kTypeTutorial);
        for (const char* tip : {"tu_jump", "tu_swim", "tu_jump"})
            MapWriter::AddObject(map, guide, 1, 0, 0, 64, 64, {MapWriter::String(PROP_TUTORIAL_TIP_KEY, tip)});
        const std::string path = folder.dir.File("level.map");
        std::string error;
        EXPECT_TRUE(MapWriter::WriteMap(map, path, &error)) << error;
        return path;
    }
    void Build()
    {
        game = std::make_unique<cGame>("mnGame", 0, 0, WriteLevel(), 0);
        ASSERT_FALSE(game->LoadFailed()) << game->LoadError();
    }

    ScreensTest::DataFolder folder;
    std::unique_ptr<StoryDialogue> cast;
    ScreensTest::TestGameApp app{folder};
    std::unique_ptr<cGame> game;
};

TEST_F(PlayStoryTest, TheFirstLevelsStoryHoldsTheHudAndTheTipsBackUntilItIsSkipped)
{
    Build();
    ASSERT_EQ(gStoryCharacters->lines.size(), 2u);
    EXPECT_TRUE(game->Level().IsStoryActive());
    EXPECT_FALSE(game->HudShown());
    EXPECT_TRUE(game->SkipButton()->IsVisible());
    EXPECT_FALSE(game->MenuButton()->IsVisible());
    EXPECT_FALSE(game->MenuSprite()->IsVisible());
    EXPECT_EQ(gStoryCharacters->state, STORY_BARS_IN);
    // The guides' tips, once per key, in world order.
    ASSERT_EQ(game->Tutorial().tips.size(), 2u);
    EXPECT_EQ(game->Tutorial().tips[0].key, "tu_jump");
    EXPECT_EQ(game->Tutorial().tips[1].key, "tu_swim");
    EXPECT_FALSE(game->Tutorial().tips[0].text.empty());

    // A tip asked for during the story is not shown.
    game->Level().RequestTutorialTip("tu_jump");
    game->Update();
    EXPECT_FALSE(game->Level().IsTutorialMessageShown());
    // A fresh press ends the shown line.
    while (gStoryCharacters->state != STORY_LINE_SHOWN)
        game->Update();
    game->KeyDown(65);
    game->Update();
    game->KeyUp(65);
    EXPECT_EQ(gStoryCharacters->state, STORY_CHANGE);
    EXPECT_EQ(gStoryCharacters->currentLine, 1u);

    // The skip button: the speaker leaves, the bars slide out, the menu
    // comes back.
    game->OnButton("btnSkip");
    EXPECT_EQ(gStoryCharacters->currentLine, 2u);
    int updates = 0;
    while (game->Level().IsStoryActive() && updates < 1000) {
        game->Update();
        ++updates;
    }
    EXPECT_EQ(updates, 150);
    EXPECT_TRUE(game->HudShown());
    EXPECT_FALSE(game->SkipButton()->IsVisible());
    EXPECT_TRUE(game->MenuButton()->IsVisible());
    EXPECT_TRUE(game->MenuSprite()->IsVisible());

    // Now the tip shows, and the plate fades in by one step an update.
    game->Level().RequestTutorialTip("tu_jump");
    game->Update();
    EXPECT_TRUE(game->Level().IsTutorialMessageShown());
    EXPECT_EQ(game->Tutorial().fade, 1);
}

// The skip button stays while the dialogue runs, also while the last
// speaker and the bars leave after the last line, and goes when the
// dialogue is finished, as the menu button comes.
TEST_F(PlayStoryTest, TheSkipButtonStaysUntilTheDialogueIsFinished)
{
    for (bool skipped : {false, true}) {
        Build();
        const size_t lines = gStoryCharacters->lines.size();
        ASSERT_EQ(lines, 2u);
        if (skipped) {
            game->Update();
            game->OnButton("btnSkip");
        }
        int updates = 0;
        bool leftAfterLastLine = false;
        while (game->Level().IsStoryActive() && updates < 5000) {
            EXPECT_TRUE(game->SkipButton()->IsVisible()) << "update " << updates;
            EXPECT_FALSE(game->MenuButton()->IsVisible()) << "update " << updates;
            leftAfterLastLine = leftAfterLastLine || gStoryCharacters->currentLine >= lines;
            game->Update();
            ++updates;
        }
        ASSERT_FALSE(game->Level().IsStoryActive());
        EXPECT_TRUE(leftAfterLastLine) << "the speaker and the bars leave after the last line";
        EXPECT_FALSE(game->SkipButton()->IsVisible()) << (skipped ? "skipped" : "told to the end");
        EXPECT_TRUE(game->MenuButton()->IsVisible());
        game.reset();
    }
}

TEST_F(PlayStoryTest, ALevelWithoutAStoryFileAndTestMapModeStartWithoutStory)
{
    gCurrentProfile->currentStage = 1;
    gCurrentProfile->currentLevel = 2;
    Build();
    EXPECT_FALSE(game->Level().IsStoryActive());
    EXPECT_TRUE(gStoryCharacters->lines.empty());
    EXPECT_TRUE(game->HudShown());
    EXPECT_FALSE(game->SkipButton()->IsVisible());
    game.reset();

    gCurrentProfile->currentStage = 0;
    gCurrentProfile->currentLevel = 0;
    gTestMapName = "test.map";
    Build();
    EXPECT_FALSE(game->Level().IsStoryActive());
    EXPECT_TRUE(game->HudShown());
}

TEST_F(PlayStoryTest, TheLevelLoadingScreenShowsThePendingTip)
{
    gPendingTipName = "tu_jump";
    auto* loading = new CLoadLevel("mnLoadLevel");
    EXPECT_EQ(loading->Tip().key, "tu_jump");
    EXPECT_FALSE(loading->Tip().text.empty());
    EXPECT_NE(loading->TipPlate().plateImage, nullptr);
    EXPECT_NE(loading->TipPlate().font, nullptr);
    delete loading;
}

}  // namespace
