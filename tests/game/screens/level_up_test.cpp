// The level results dialog on the sample data's trees "dlgLevelUp" and
// "dlgBonusComplete".
#include "game/screens/level_up.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/effects/builtin_presets.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/play_screen.hpp"
#include "game/world/instance.hpp"
#include "game/ui/text.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/screens_test_access.hpp"

namespace {

using namespace Orvo;

// The test looks the dialog up under this id with GetDialog and removes it with KillDialog; the
// game menu opened from it has id 107.
constexpr int kResultsId = 108;
// The order is the order of reveal, so an index into RevealTimes' result is also a line's turn: 1
// is the stars, 4 the time.
const char* const kLines[] = {"txtScoresVal", "txtStarsVal", "txtSecretsVal", "txtMonstersVal", "txtTimeVal"};

// Runs the dialog without a play screen: a player profile, the particle presets and an application
// to own what Show creates. Tests drive the dialog by calling Update themselves, so their counts
// are exact updates of the dialog.
class LevelUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only leaves the helper, so it has to be asked for here
        // before going on.
        ScreensTest::StartWithPlayer(app, "Mia");
        if (HasFatalFailure())
            return;
        CreateBuiltinParticlePresets(nullptr);
    }
    void TearDown() override { DestroyBuiltinParticlePresets(); }
    // The dialog, shown: the application owns it from then on.
    CLevelUp* Show(bool bonus, int starsTotal = 12, int starsCollected = 5, int seconds = 125)
    {
        // After the star counts come 7 monsters with 3 defeated, then 2 secrets with 1 found,
        // totals first; the lines show them the other way round, as "3 / 7" and "1 / 2".
        auto* dialog = new CLevelUp(bonus ? "dlgBonusComplete" : "dlgLevelUp", kResultsId, starsTotal, starsCollected,
                                    7, 3, 2, 1, seconds, bonus);
        dialog->Show();
        return dialog;
    }
    static sText* Line(CLevelUp* dialog, const char* name) { return dialog->FindObjectAs<sText>(name); }
    // The updates at which each result line became visible.
    static std::vector<int> RevealTimes(CLevelUp* dialog, int updates)
    {
        // -1 stands for a line that was not seen during these updates. Updates count from 1 at
        // this call, not from the dialog's opening, and a line already visible beforehand is
        // reported at 1.
        std::vector<int> at(std::size(kLines), -1);
        for (int u = 1; u <= updates; ++u) {
            dialog->Update();
            for (size_t i = 0; i < std::size(kLines); ++i)
                if (at[i] < 0 && Line(dialog, kLines[i])->IsVisible())
                    at[i] = u;
        }
        return at;
    }

    // Must stay above the application, which is built from it; members are destroyed in reverse,
    // so the folder also outlasts the application.
    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
};

TEST(LevelUpNextScreen, TheDiamondShowsTheShopOfferAndTheMap)
{
    struct Case {
        uint32_t stage, level, score;
        uint8_t offer;
        int screen;
        uint8_t offerAfter;
    };
    // The diamond screens follow level 6, 7, 8, 7 and 6 of stages 0 to 4 and win over the shop:
    // 5000 points at 2-8 leave the offer at 0. Elsewhere 3000 points with offer 0 lead to the shop
    // and set it to 1; the next time 1 becomes 2 and the map follows. State 3 stays as it is.
    const Case cases[] = {
        {0, 6, 0, 0, SCREEN_DIAMOND_FIRST, 0},
        {1, 7, 0, 0, SCREEN_DIAMOND_FIRST + 1, 0},
        {2, 8, 5000, 0, SCREEN_DIAMOND_FIRST + 2, 0},
        {3, 7, 0, 1, SCREEN_DIAMOND_FIRST + 3, 1},
        {4, 6, 0, 2, SCREEN_DIAMOND_LAST, 2},
        {0, 5, 2999, 0, SCREEN_WORLD_MAP, 0},
        {0, 5, 3000, 0, SCREEN_SHOP, 1},
        {0, 5, 9000, 1, SCREEN_WORLD_MAP, 2},
        {0, 5, 9000, 3, SCREEN_WORLD_MAP, 3},
    };
    for (const Case& c : cases) {
        PlayerProfile p;
        p.currentStage = c.stage;
        p.currentLevel = c.level;
        p.score = c.score;
        p.shopOfferState = c.offer;
        // The call itself moves the shop offer on, so it is made once per profile and the state is
        // compared afterwards.
        EXPECT_EQ(ResultsNextScreen(p), c.screen) << c.stage << "-" << c.level << " score " << c.score;
        EXPECT_EQ(p.shopOfferState, c.offerAfter) << c.stage << "-" << c.level << " score " << c.score;
    }
}

TEST_F(LevelUpTest, TheLinesAreFilledHiddenAndRevealedEveryTwentyOneUpdates)
{
    // The score is not a constructor argument but comes from the profile, so it is set before the
    // dialog exists. It is padded to seven digits; 125 seconds read as 2 minutes and 05.
    gCurrentProfile->score = 4200;
    CLevelUp* dialog = Show(false);
    const std::pair<const char*, const char*> texts[] = {{"txtScoresVal", "0004200"},
                                                         {"txtStarsVal", "5 / 12"},
                                                         {"txtMonstersVal", "3 / 7"},
                                                         {"txtSecretsVal", "1 / 2"},
                                                         {"txtTimeVal", "2 : 05"}};
    for (const auto& [name, text] : texts) {
        ASSERT_NE(Line(dialog, name), nullptr) << name;
        EXPECT_EQ(Line(dialog, name)->Text(), text);
        EXPECT_FALSE(Line(dialog, name)->IsVisible());
    }
    EXPECT_EQ(RevealTimes(dialog, 120), (std::vector<int>{21, 42, 63, 84, 105}));
    EXPECT_EQ(dialog->RevealStep(), CLevelUp::kRevealDone);
    // Each reveal starts a glow and two kinds of sparks.
    EXPECT_GT(dialog->Particles().LiveCount(), 0);
}

TEST_F(LevelUpTest, AKeyHeldDownRevealsTheRestEverySixUpdates)
{
    CLevelUp* dialog = Show(false);
    const std::vector<int> first = RevealTimes(dialog, 21);
    EXPECT_EQ(first[0], 21);
    // No KeyUp follows, so the key counts as held during the updates below.
    dialog->KeyDown(65);
    std::vector<int> rest = RevealTimes(dialog, 30);
    // rest[0] is left out: the score line was already visible, so it reads 1. The others come at
    // 6, 12, 18 and 24 after the key went down.
    EXPECT_EQ((std::vector<int>{rest[1], rest[2], rest[3], rest[4]}), (std::vector<int>{6, 12, 18, 24}));
}

TEST_F(LevelUpTest, ABonusLevelSkipsTheStarLineAndCountsItsStarsUp)
{
    CLevelUp* dialog = Show(true, 12, 5);
    // The star line's turn comes and shows nothing; as no reveal resets the
    // timer, the secrets follow at the next update.
    const std::vector<int> at = RevealTimes(dialog, 85);
    EXPECT_EQ(at[0], 21);
    EXPECT_EQ(at[2], 43);
    EXPECT_EQ(at[3], 64);
    EXPECT_EQ(at[4], 85);
    std::vector<std::string> counted;
    std::vector<int> countedAt;
    // Counting starts after the last line. Twelve steps 6 updates apart span 66 updates, so 120
    // leave room for the start.
    for (int u = 1; u <= 120; ++u) {
        const int before = dialog->StarsCounted();
        dialog->Update();
        if (dialog->StarsCounted() != before) {
            counted.push_back(Line(dialog, "txtStarsVal")->Text());
            countedAt.push_back(u);
        }
    }
    // The counter runs through all 12 stars, but the number shown stops at the 5 collected: step 5
    // and step 12 both read "5 / 12".
    ASSERT_EQ(counted.size(), 12u);
    EXPECT_EQ(counted[0], "1 / 12");
    EXPECT_EQ(counted[4], "5 / 12");
    EXPECT_EQ(counted[11], "5 / 12");
    EXPECT_TRUE(Line(dialog, "txtStarsVal")->IsVisible());
    for (size_t i = 1; i < countedAt.size(); ++i)
        EXPECT_EQ(countedAt[i] - countedAt[i - 1], 6);
}

// While a bonus level's stars are counted, every fourth collected star
// (counts 0, 4, 8, ...) bursts at its place in the row, 10 pixels apart
// from 270; the others and the stars not collected do not.
TEST_F(LevelUpTest, EveryFourthCollectedStarBurstsAtItsPlaceInTheRow)
{
    struct Case {
        int total, collected;
        std::set<float> bursts;  // the glows' x in the row
    };
    // The x is 270 plus 10 times the count, so count 4 gives 310 and count 8 gives 350. With 9
    // collected, count 8 is still a collected star; with 8 collected it is the first one missing,
    // and 350 stays out.
    const Case cases[] = {
        {12, 5, {270, 310}},
        {12, 9, {270, 310, 350}},
        {12, 8, {270, 310}},
        {3, 3, {270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.collected << " of " << c.total);
        CLevelUp* dialog = Show(true, c.total, c.collected);
        std::set<float> seen;
        // Stops when the count is complete and enough places were seen. A missing burst runs into
        // the limit of 400 and shows up in the comparison below. Places are gathered over the
        // updates, so a glow counts even if it is gone by the end.
        for (int u = 0; u < 400 && !(dialog->StarsCounted() == c.total && seen.size() >= c.bursts.size()); ++u) {
            dialog->Update();
            // The preset and the row's height of 370 together tell the stars' glows from other
            // live particles, such as those of the line reveals.
            for (const cParticle* p = dialog->Particles().Head(); p != nullptr; p = p->next)
                if (p->preset == gBuiltinParticlePresets[35] && p->y == 370.0f)
                    seen.insert(p->x);
        }
        EXPECT_EQ(dialog->StarsCounted(), c.total);
        EXPECT_EQ(seen, c.bursts);
        // The next case shows a new dialog under the same id.
        app.KillDialog(kResultsId);
    }
}

TEST_F(LevelUpTest, EnterGoesOnOnlyOnceTheDialogHasFadedIn)
{
    CLevelUp* dialog = Show(false);
    dialog->Update();
    dialog->KeyDown(13);
    dialog->KeyUp(13);
    EXPECT_TRUE(dialog->PressedButton().empty());
    // That makes 61 updates in all, with two of the five lines revealed (21 and 42): going on
    // waits for the fade, not for the last line.
    for (int i = 0; i < 60; ++i)
        dialog->Update();
    // Another key, pressed and released, does not count as a button; space does, just as Enter
    // would.
    dialog->KeyDown(65);
    dialog->KeyUp(65);
    EXPECT_TRUE(dialog->PressedButton().empty());
    dialog->KeyDown(32);
    dialog->KeyUp(32);
    EXPECT_EQ(dialog->PressedButton(), "btnNextLevel");
}

// Adds a loaded play screen, needed by the tests that leave the dialog through its buttons or
// reach it by winning. The fixture owns the screen, so a test can destroy it early.
class LevelUpPlayTest : public LevelUpTest {
protected:
    void SetUp() override
    {
        LevelUpTest::SetUp();
        gCurrentProfile->currentStage = 1;
        gCurrentProfile->currentLevel = 2;
        game = std::make_unique<cGame>("mnGame", 0, 0, std::string(TestSupport::GameDataDir()) + "/data/maps/map1-3.map", 0);
        ASSERT_FALSE(game->LoadFailed()) << game->LoadError();
    }
    void TearDown() override
    {
        // The play screen goes first, while the particle presets still exist.
        game.reset();
        LevelUpTest::TearDown();
    }
    // Updates until the dialog is gone (at most the limit).
    void RunUntilClosed(int limit = 200)
    {
        // Gives up silently at the limit, so callers check themselves that the dialog has gone.
        for (int i = 0; i < limit && app.GetDialog(kResultsId) != nullptr; ++i)
            app.Tick();
    }
    std::unique_ptr<cGame> game;
};

TEST_F(LevelUpPlayTest, TheMenuAndThenNextAdvanceTheProfileOnlyOnce)
{
    CLevelUp* dialog = Show(false);
    for (int i = 0; i < 60; ++i)
        dialog->Update();
    // The menu button already moves the profile from level 2 to 3, while the results stay open
    // beneath the game menu; Next must then not count the same win again.
    dialog->OnButton("btnMenu");
    EXPECT_EQ(gCurrentProfile->currentLevel, 3u);
    auto* menu = dynamic_cast<CBaseDialog*>(app.GetDialog(107));
    ASSERT_NE(menu, nullptr);
    // The game menu closes with a button that stays in the play.
    menu->OnCloseRequest("btnContinue");
    EXPECT_EQ(app.GetDialog(107), nullptr);
    dialog->OnButton("btnNextLevel");
    RunUntilClosed();
    EXPECT_EQ(app.GetDialog(kResultsId), nullptr);
    EXPECT_EQ(gCurrentProfile->currentLevel, 3u);
    EXPECT_EQ(app.Fade()->From(), SCREEN_PLAY);
    EXPECT_EQ(app.Fade()->To(), SCREEN_WORLD_MAP);
}

TEST_F(LevelUpPlayTest, NextAdvancesOnceAndReplayNotAtAll)
{
    CLevelUp* dialog = Show(false);
    for (int i = 0; i < 60; ++i)
        dialog->Update();
    dialog->OnButton("btnNextLevel");
    // Pressed while the dialog is already closing: it neither opens the game menu nor advances the
    // level a second time.
    dialog->OnButton("btnMenu");
    RunUntilClosed();
    EXPECT_EQ(gCurrentProfile->currentLevel, 3u);
    EXPECT_EQ(app.GetDialog(107), nullptr);

    // Next left a screen change under way; the overlay is reset so that the replay's own request
    // can be seen.
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    dialog = Show(false);
    for (int i = 0; i < 60; ++i)
        dialog->Update();
    dialog->OnButton("btnReplay");
    RunUntilClosed();
    EXPECT_EQ(gCurrentProfile->currentLevel, 3u);
    EXPECT_EQ(app.Fade()->To(), SCREEN_LOAD_LEVEL);
}

TEST_F(LevelUpPlayTest, AWonLevelOpensTheResultsWithItsFiguresOnceTheBannersAreDone)
{
    // The hero takes no part: left to himself here he drops through the
    // floor into the lose trigger under the level, and a lost life would
    // show its own banners.
    InstanceFields(game->Level().GetHero()).flags &= uint16_t(~INSTANCE_ENABLED);
    game->Level().OnLevelWon();
    int opened = -1;
    // The play screen is updated directly, so the count is its own updates. At 10 ms each, 5 s
    // make 500, and the letters' arrival comes on top.
    for (int i = 1; i <= 700 && opened < 0; ++i) {
        game->Update();
        if (app.GetDialog(kResultsId) != nullptr)
            opened = i;
    }
    // The banners hold for 5 s after their letters have come in.
    EXPECT_GT(opened, 500);
    auto* dialog = dynamic_cast<CLevelUp*>(app.GetDialog(kResultsId));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsBonus());
    // The meadow holds three lucky stars.
    EXPECT_EQ(dialog->StarsTotal(), 3);
    EXPECT_EQ(dialog->StarsCollected(), 0);
    EXPECT_EQ(Line(dialog, "txtStarsVal")->Text(), "0 / 3");
    // The profile already holds the level's results; it moves on only with
    // the dialog's buttons.
    EXPECT_EQ(game->ResultsCommitted(), 1);
    EXPECT_EQ(gCurrentProfile->currentLevel, 2u);
}

TEST_F(LevelUpPlayTest, TheDialogLeavesWithThePlayScreen)
{
    Show(false);
    game.reset();
    // The dialog belongs to the application, not to the play screen, so it is looked for after the
    // application has had a tick.
    app.Tick();
    EXPECT_EQ(app.GetDialog(kResultsId), nullptr);
}

}  // namespace
