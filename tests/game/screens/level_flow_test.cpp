// The splash, the loading screen, the main menu and the game over screen on
// the sample data.
#include <gtest/gtest.h>

#include <memory>

#include "framework/graphics/image.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/screens/game_over.hpp"
#include "game/screens/intro_splash.hpp"
#include "game/screens/loading_menu.hpp"
#include "game/screens/main_menu.hpp"
#include "game/screens/pending_level.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/object_bar.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"
#include "game/ui/text.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/screens_test_access.hpp"
#include "tests/support/ui_test_access.hpp"

namespace {

using namespace Orvo;
using ScreensTest::DataFolder;
using ScreensTest::TestGameApp;

class LevelFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.Init();
        ASSERT_TRUE(app.exitCodes.empty());
        app.TickUntilIdle();
    }
    // Switches straight to a screen and lets the overlay clear.
    template <typename Screen>
    Screen* Show(int id)
    {
        SwitchScreen(-1, id);
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        return dynamic_cast<Screen*>(app.Screen(id));
    }
    int RequestedTo() const { return app.Fade()->State() == FADE_DARKENING ? app.Fade()->To() : -1; }

    DataFolder folder;
    TestGameApp app{folder};
};

TEST_F(LevelFlowTest, TheLoadingScreenContinuesOnlyOnceLoadingHasCompleted)
{
    auto* loading = Show<CLoadingMenuGame>(SCREEN_LOADING);
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->LoadingBar(), nullptr);
    ASSERT_NE(loading->ContinueButton(), nullptr);
    EXPECT_FALSE(loading->ContinueButton()->IsVisible());
    app.ReportLoadingProgress(0.65f);
    app.Tick(40);
    EXPECT_FLOAT_EQ(loading->LoadingBar()->GetValue(), 0.65f);
    loading->KeyDown(13);
    loading->KeyUp(13);
    EXPECT_EQ(RequestedTo(), -1);

    gLoadingDone = 1;
    app.Tick();
    EXPECT_EQ(gLoadingDone.load(), 2);
    EXPECT_TRUE(loading->ContinueButton()->IsVisible());
    EXPECT_FALSE(loading->FindObject("txtLoading")->IsVisible());
    loading->KeyDown(32);
    loading->KeyUp(32);
    EXPECT_EQ(RequestedTo(), SCREEN_MAIN_MENU);
    EXPECT_EQ(app.Fade()->From(), SCREEN_LOADING);
}

TEST_F(LevelFlowTest, EveryKeyStartsReleasedAfterAScreenSwitch)
{
    Show<CBaseMenu>(SCREEN_MAIN_MENU);
    // Right and Shift held as the screen goes; their releases went elsewhere.
    app.widgetManager->KeyDown(39);
    app.widgetManager->KeyDown(16);
    ASSERT_TRUE(app.widgetManager->mKeyDown[39]);
    SwitchScreen(SCREEN_MAIN_MENU, SCREEN_MAIN_MENU);
    for (int key = 0; key < 255; ++key)
        EXPECT_FALSE(app.widgetManager->mKeyDown[key]) << key;
}

TEST_F(LevelFlowTest, TheMainMenuGreetsThePlayerAndStartsANewProfileWithTheStory)
{
    ASSERT_TRUE(AddProfile("Mia"));
    auto* menu = Show<CMainMenu>(SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(dynamic_cast<sText*>(menu->FindObject("welcome_txt"))->Text(), "Welcome, Mia");

    menu->OnButton("btnStart");
    EXPECT_EQ(RequestedTo(), SCREEN_STORY);
    EXPECT_EQ(gPendingMapFile, "DATA\\MAPS\\map1-1.map");
    EXPECT_EQ(gPendingTipName, "tu_jump");
    EXPECT_EQ(gCurrentProfile->newGame, 0);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    menu->KeyDown(13);
    menu->KeyUp(13);
    EXPECT_EQ(RequestedTo(), SCREEN_WORLD_MAP);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    menu->OnButton("btnShop");
    EXPECT_EQ(RequestedTo(), SCREEN_SHOP);
}

// The first move only records the pointer; later ones reach the fish and
// the skew sprite with the movement since the move before.
// The menu passes pointer moves to every kind of sprite that answers them;
// the effects tree holds one of each.
TEST_F(LevelFlowTest, PointerMovesOverTheMainMenuScareTheFishAndPushTheSkew)
{
    auto owned = std::make_unique<CMainMenu>("mnEffects");
    CMainMenu* menu = owned.get();
    auto* area = dynamic_cast<cFishArea*>(menu->FindObject("fxFishArea"));
    auto* horde = dynamic_cast<sSpriteHorde*>(menu->FindObject("fxHorde"));
    auto* skew = dynamic_cast<sSpriteSkew*>(menu->FindObject("fxSkew"));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(horde, nullptr);
    ASSERT_NE(skew, nullptr);
    AreaFish& fish = UiTestAccess::Of(*area).fish[0];
    fish.alive = true;
    fish.scareTimer = 0;
    HordeFish& hordeFish = UiTestAccess::Of(*horde).horde.squads[0].fish[0];
    hordeFish.turn = 0;
    const int px = int(fish.x), py = int(fish.y);
    menu->MouseMove(px, py);  // recorded only
    EXPECT_EQ(fish.scareTimer, 0);
    menu->MouseMove(px + 1, py);
    EXPECT_EQ(fish.scareTimer, 1500);

    menu->MouseMove(int(hordeFish.x) + 10, int(hordeFish.y) + 10);
    EXPECT_NE(hordeFish.turn, 0.0f);

    menu->MouseMove(610, 330);
    const float push = UiTestAccess::Of(*skew).pushY;
    menu->MouseMove(610, 360);
    EXPECT_EQ(UiTestAccess::Of(*skew).pushY, push + 30.0f);
}

TEST_F(LevelFlowTest, WithoutAPlayerTheWelcomeKeepsItsTextAndTheNameDialogIsAskedForOnce)
{
    auto* menu = Show<CMainMenu>(SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(dynamic_cast<sText*>(menu->FindObject("welcome_txt"))->Text(), "Welcome,");
    app.Fade()->StartChange(-1, SCREEN_MAIN_MENU);
    menu->Update();
    EXPECT_EQ(menu->NameDialogShown(), false);  // not while the fade runs
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    menu->Update();
    EXPECT_EQ(menu->NameDialogShown(), true);
}

TEST_F(LevelFlowTest, TheGameOverScreenReplaysOrGoesToTheMap)
{
    auto* over = Show<CGameOver>(SCREEN_GAME_OVER);
    ASSERT_NE(over, nullptr);
    over->OnButton("btnYes");
    EXPECT_EQ(RequestedTo(), SCREEN_LOAD_LEVEL);
    over->OnButton("btnNo");
    EXPECT_EQ(RequestedTo(), SCREEN_WORLD_MAP);
    EXPECT_EQ(app.Fade()->From(), SCREEN_GAME_OVER);
}

// A clicked button reports through the screen: press and release over it.
TEST_F(LevelFlowTest, AClickOnAMenuButtonReachesTheScreen)
{
    auto* over = Show<CGameOver>(SCREEN_GAME_OVER);
    ASSERT_NE(over, nullptr);
    app.widgetManager->SetFocus(over);
    over->MouseMove(480, 380);
    over->MouseDown(480, 380, 1);
    over->MouseUp(480, 380, 1);
    EXPECT_EQ(RequestedTo(), SCREEN_WORLD_MAP);
}

TEST_F(LevelFlowTest, TheSplashShowsEachPictureForItsPhasesPlusOneUpdateEach)
{
    // The sample settings: fade 200 ms, show 300 ms; pictures "dev" and
    // "splash00".
    auto* splash = dynamic_cast<cIntroSplash*>(app.Screen(SCREEN_SPLASH));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->FadeTime(), 200);
    EXPECT_EQ(splash->ShowTime(), 300);
    EXPECT_EQ(splash->BackColor().ToInt() & 0xFFFFFF, 0);
    ASSERT_NE(splash->CurrentImage(), nullptr);
    // The first picture fills the screen.
    EXPECT_EQ(splash->CurrentImage()->width, 800);
    EXPECT_EQ(splash->CurrentImage()->height, 600);
    // The overlay's 51 updates ran already: the splash is in its show phase.
    int updates = 51;
    auto runUntil = [&](int phase) {
        while (splash->Phase() != phase && updates < 2000) {
            app.Tick();
            ++updates;
        }
        return updates;
    };
    // Fade in 21 updates, show 31, fade out 21 (210 + 310 + 210 ms): the
    // second picture starts fading in at update 74.
    runUntil(SPLASH_FADE_OUT);
    EXPECT_EQ(updates, 53);
    runUntil(SPLASH_FADE_IN);
    EXPECT_EQ(updates, 74);
    ASSERT_NE(splash->CurrentImage(), nullptr);
    EXPECT_EQ(splash->CurrentImage()->width, 800);
    EXPECT_EQ(splash->PictureAlpha(), 10 * 255 / 200);
    app.Tick(11);
    EXPECT_EQ(splash->PictureAlpha(), 120 * 255 / 200);
    runUntil(SPLASH_FADE_OUT);
    runUntil(SPLASH_FADE_IN);
    EXPECT_EQ(splash->CurrentImage(), nullptr);
    app.Tick();
    EXPECT_EQ(RequestedTo(), SCREEN_LOADING);
    EXPECT_EQ(app.Fade()->From(), SCREEN_SPLASH);

    // Fades of hours keep their alpha in range instead of overflowing.
    EXPECT_EQ(cIntroSplash::FadeAlpha(SPLASH_FADE_IN, 1500000000, 2000000000), 191);
    EXPECT_EQ(cIntroSplash::FadeAlpha(SPLASH_FADE_OUT, 1500000000, 2000000000), 63);
}

}  // namespace
