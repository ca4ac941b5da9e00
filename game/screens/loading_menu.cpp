/*
 * Shows the loading bar until the loading flag reports the end, then lets the player go on. Update
 * moves gLoadingDone from 1 to 2 as it reveals the continue button, and the keyboard path waits
 * for that 2, so a key cannot leave early. Button and keys meet in Continue, which heads for the
 * main menu or, when a test map is named, builds a play screen and goes there.
 */
#include "game/screens/loading_menu.hpp"

#include "framework/widgets/widget_manager.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/object_bar.hpp"

namespace Orvo {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;

}  // namespace

CLoadingMenuGame::CLoadingMenuGame(const std::string& uiName) : CBaseMenu(uiName)
{
    loadingBar = dynamic_cast<sObjectBar*>(FindObject("loadingBar"));
    continueButton = FindObject("btnClickHere");
    if (continueButton != nullptr)
        continueButton->SetVisible(false);
}

void CLoadingMenuGame::Update()
{
    CBaseMenu::Update();
    if (loadingBar != nullptr && gGameApp != nullptr)
        loadingBar->SetValue(gGameApp->LoadingProgress());
    // Values other than 1 are passed over, so the swap of text for button happens once; a missing
    // widget does not hold back the 2.
    if (gLoadingDone.load() == 1) {
        if (continueButton != nullptr)
            continueButton->SetVisible(true);
        if (sObject* text = FindObject("txtLoading"))
            text->SetVisible(false);
        gLoadingDone = 2;
    }
}

void CLoadingMenuGame::KeyUp(int key)
{
    CBaseMenu::KeyUp(key);
    if ((key == kKeyEnter || key == kKeySpace) && releaseOfPressHere && gLoadingDone.load() == 2)
        Continue();
}

void CLoadingMenuGame::OnButton(std::string name)
{
    if (name == "btnClickHere")
        Continue();
}

void CLoadingMenuGame::Continue()
{
    if (gTestMapName.empty()) {
        RequestScreenChange(SCREEN_LOADING, SCREEN_MAIN_MENU);
        return;
    }
    // Test-map mode goes straight into the play screen on the test map.
    gPendingMapFile = gTestMapName;
    gPendingBonusLevel = gPendingLastOfMap = gPendingLastOfStage = 0;
    auto play = std::make_unique<cGame>("mnGame", gPendingLastOfMap, gPendingLastOfStage, gPendingMapFile,
                                        gPendingBonusLevel);
    if (gGameApp != nullptr) {
        // A play screen left from before goes first.
        if (std::unique_ptr<CBaseMenu> old = gGameApp->TakeScreen(SCREEN_PLAY))
            gGameApp->widgetManager->RemoveWidget(old.get());
        // The raw pointer is taken before the move empties play; the widget manager needs it after
        // PutScreen has received the object.
        CBaseMenu* screen = play.get();
        gGameApp->PutScreen(SCREEN_PLAY, std::move(play));
        screen->Resize(0, 0, mWidth, mHeight);
        gGameApp->widgetManager->AddWidget(screen);
    }
    RequestScreenChange(SCREEN_LOADING, SCREEN_PLAY);
}

}  // namespace Orvo
