#include "game/screens/loading_menu.hpp"

#include "framework/base/debug_printf.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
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
        loadingBar->SetValue(gGameApp->loadingBarValue.load());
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
    if ((key == kKeyEnter || key == kKeySpace) && gLoadingDone.load() == 2)
        Continue();
}

void CLoadingMenuGame::OnButton(std::string name)
{
    if (name == "btnClickHere")
        Continue();
}

void CLoadingMenuGame::Continue()
{
    // Test-map mode goes straight into the play screen once it exists; until
    // then the test map is announced and the menu follows.
    if (!gTestMapName.empty())
        OutputDebugPrintf("%s: the play screen is not built, going to the main menu\n", gTestMapName.c_str());
    RequestScreenChange(SCREEN_LOADING, SCREEN_MAIN_MENU);
}

}  // namespace Orvo
