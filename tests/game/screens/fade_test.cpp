/*
 * Checks screen changes and dialog closing by counting updates: a test asks for a change, ticks
 * the app, and reads the shared alpha and the widgets after chosen steps. The fixture starts an
 * app on its own data folder, with the splash clearing in from black. Tests that count a fade from
 * its beginning first tick until idle, because otherwise the opening fade would shift their
 * counts.
 */
#include "game/screens/fade.hpp"

#include <gtest/gtest.h>

#include "game/screens/base_dialog.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/game_over.hpp"
#include "game/screens/intro_splash.hpp"
#include "game/screens/loading_menu.hpp"
#include "game/screens/main_menu.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/world_draw.hpp"

namespace {

using namespace Orvo;
using ScreensTest::DataFolder;
using ScreensTest::TestGameApp;

class FadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.Init();
        // A fatal failure in SetUp keeps the test body from running, so no test ticks an app whose
        // start asked to exit.
        ASSERT_TRUE(app.exitCodes.empty());
    }
    // Declared before the app because the app is constructed from it; members are destroyed in
    // reverse order, so the folder also outlives the app.
    DataFolder folder;
    TestGameApp app{folder};
};

TEST_F(FadeTest, AChangeDarkensFor51UpdatesThenClearsFor51AndFocusesTheNewScreen)
{
    // The first screen clears in from black.
    EXPECT_EQ(app.TickUntilIdle(), 51);
    EXPECT_EQ(app.widgetManager->mFocusWidget, app.Screen(SCREEN_SPLASH));

    RequestScreenChange(SCREEN_SPLASH, SCREEN_GAME_OVER);
    EXPECT_EQ(app.widgetManager->mWidgets.back(), app.Fade());  // in front
    // Kept only to compare addresses: the screen is deleted on update 51, so this pointer must not
    // be dereferenced after that.
    CBaseMenu* splash = app.Screen(SCREEN_SPLASH);
    // Alpha moves by 5 an update: 50 updates give 250, and the 51st reaches 255, where the screens
    // are swapped unseen.
    app.Tick(50);
    EXPECT_EQ(gFadeAlpha, 250);
    EXPECT_EQ(app.Screen(SCREEN_SPLASH), splash);
    EXPECT_EQ(app.Screen(SCREEN_GAME_OVER), nullptr);
    app.Tick();
    EXPECT_EQ(gFadeAlpha, 255);
    EXPECT_EQ(app.Screen(SCREEN_SPLASH), nullptr);
    ASSERT_NE(dynamic_cast<CGameOver*>(app.Screen(SCREEN_GAME_OVER)), nullptr);
    EXPECT_FALSE(app.widgetManager->HasWidget(splash));
    EXPECT_EQ(app.Fade()->State(), FADE_CLEARING);
    app.Tick(50);
    EXPECT_EQ(gFadeAlpha, 5);
    // Focus waits for the last clearing update, although the new screen has existed since full
    // black.
    EXPECT_NE(app.widgetManager->mFocusWidget, app.Screen(SCREEN_GAME_OVER));
    app.Tick();
    EXPECT_EQ(gFadeAlpha, 0);
    EXPECT_EQ(app.Fade()->State(), FADE_IDLE);
    EXPECT_EQ(app.widgetManager->mFocusWidget, app.Screen(SCREEN_GAME_OVER));
    EXPECT_EQ(app.widgetManager->mWidgets.front(), app.Fade());  // behind
}

TEST_F(FadeTest, SwitchScreenDeletesTheOldScreenAndMakesTheNewOne)
{
    // Called directly, the swap is immediate and needs no ticks.
    SwitchScreen(SCREEN_SPLASH, SCREEN_LOADING);
    EXPECT_EQ(app.Screen(SCREEN_SPLASH), nullptr);
    auto* loading = dynamic_cast<CLoadingMenuGame*>(app.Screen(SCREEN_LOADING));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(app.LoadingScreen(), loading);
    EXPECT_EQ(loading->mWidth, 800);
    EXPECT_TRUE(app.widgetManager->HasWidget(loading));
    // The same screen again is a fresh one; an existing one is kept.
    SwitchScreen(SCREEN_LOADING, SCREEN_LOADING);
    EXPECT_NE(app.Screen(SCREEN_LOADING), nullptr);
    // Read after the repeated switch, so the next one is compared with the current object.
    CBaseMenu* fresh = app.Screen(SCREEN_LOADING);
    SwitchScreen(-1, SCREEN_LOADING);
    EXPECT_EQ(app.Screen(SCREEN_LOADING), fresh);
    EXPECT_EQ(app.widgetManager->mWidgets.back(), app.Fade());
    DeleteAllScreens();
    for (int id = 0; id < SCREEN_COUNT; ++id)
        EXPECT_EQ(app.Screen(id), nullptr);
    EXPECT_EQ(app.LoadingScreen(), nullptr);
}

TEST_F(FadeTest, QuittingDeletesTheScreenAndShutsDown)
{
    app.TickUntilIdle();
    RequestScreenChange(SCREEN_SPLASH, SCREEN_QUIT);
    app.Tick(51);
    EXPECT_EQ(app.Screen(SCREEN_SPLASH), nullptr);
    EXPECT_TRUE(app.shutdown.load());
    EXPECT_EQ(gMusicTrack, -1);
}

class RecordingDialog : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;
    void OnCloseRequest(std::string name) override
    {
        // Recorded before the base class handles the close, so nothing here touches the dialog
        // afterwards.
        closedWith->push_back(name);
        CBaseDialog::OnCloseRequest(name);
    }
    // Not owned; it must be set before the dialog closes, and the vector must outlive the dialog.
    std::vector<std::string>* closedWith = nullptr;
};

TEST_F(FadeTest, ADialogFadesInThenClosesFiftyOneUpdatesAfterThePressIgnoringASecondOne)
{
    app.TickUntilIdle();
    std::vector<std::string> closed;
    auto* dialog = new RecordingDialog("mnGameOver", 109, app.Screen(SCREEN_SPLASH));
    dialog->closedWith = &closed;
    dialog->Show();
    EXPECT_EQ(app.GetDialog(109), dialog);
    // The direction is -1 while fading in and 0 once the fade is complete.
    EXPECT_EQ(dialog->Fade().direction, -1);
    // The backdrop: black over the whole screen at the backdrop's alpha,
    // which grows by 5 an update to 100 and stays there.
    const auto backdrop = [&]() {
        WorldTest::RecordingPass pass;
        dialog->Draw(&pass.graphics);
        EXPECT_FALSE(pass.dest.fills.empty());
        // EXPECT does not stop the lambda, and ASSERT cannot be used where a value is returned, so
        // this guards the indexing below.
        if (pass.dest.fills.empty())
            return -1;
        const Orvo::Rect& r = pass.dest.fills[0];
        EXPECT_TRUE(r.mX == 0 && r.mY == 0 && r.mWidth == gAppBase->width && r.mHeight == gAppBase->height);
        EXPECT_EQ(pass.dest.fillColors[0] & 0xffffffu, 0u);
        // The top byte is the alpha, so 35 is read from a colour of 0x23000000.
        return int(pass.dest.fillColors[0] >> 24);
    };
    app.Tick(7);
    EXPECT_EQ(dialog->Fade().backdropAlpha, 35);
    EXPECT_EQ(backdrop(), 35);
    app.Tick(13);
    EXPECT_EQ(dialog->Fade().backdropAlpha, 100);
    // This makes 7 + 13 + 31 = 51 updates; the backdrop stopped at 100 on the 20th while the
    // objects went on to 255.
    app.Tick(31);
    EXPECT_EQ(dialog->Fade().objectAlpha, 255);
    EXPECT_EQ(dialog->Fade().direction, 0);
    EXPECT_EQ(backdrop(), 100);

    // A press fades it out from full, the backdrop by 5 an update.
    dialog->OnButton("btnYes");
    EXPECT_EQ(dialog->Fade().backdropAlpha, 100);
    app.Tick(10);
    EXPECT_EQ(dialog->Fade().backdropAlpha, 50);
    dialog->OnButton("btnNo");  // ignored
    // That is 50 updates since the first press. The backdrop reached 0 after 20, but the dialog
    // stays until the 51st, and the second press neither restarts the count nor replaces the
    // recorded name.
    app.Tick(40);
    EXPECT_EQ(dialog->Fade().backdropAlpha, 0);
    EXPECT_EQ(app.GetDialog(109), dialog);
    EXPECT_TRUE(closed.empty());
    app.Tick();
    EXPECT_EQ(closed, std::vector<std::string>{"btnYes"});
    EXPECT_EQ(app.GetDialog(109), nullptr);
    EXPECT_EQ(app.widgetManager->mFocusWidget, app.Screen(SCREEN_SPLASH));
}

TEST_F(FadeTest, ScreensAndDialogsWithAnEmptyTreeTakeNoPointerInput)
{
    struct Probe : CBaseMenu {
        using CBaseMenu::CBaseMenu;
        void ScreenMouseDown(int, int, int) override { ++downs; }
        int downs = 0;
    };
    auto* screen = new Probe("noSuchTree");
    app.widgetManager->AddWidget(screen);
    EXPECT_TRUE(screen->Objects().empty());
    screen->MouseDown(10, 10, 1);
    screen->MouseUp(10, 10, 1);
    screen->MouseWheel(1);
    // With no objects to hit, the press still reaches the screen's own handler, once.
    EXPECT_EQ(screen->downs, 1);
    auto* dialog = new CBaseDialog("noSuchTree", 110, nullptr);
    dialog->Show();
    dialog->MouseDown(10, 10, 1);
    dialog->MouseUp(10, 10, 1);
    dialog->MouseWheel(-1);
    app.Tick(3);
    // Removed before the delete so that the manager is not left holding a freed widget.
    app.widgetManager->RemoveWidget(screen);
    delete screen;
}

}  // namespace
