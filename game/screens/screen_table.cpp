// The screen table: which screen each id makes, the switch between screens
// and their deletion at exit.
#include "framework/base/debug_printf.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/game_over.hpp"
#include "game/screens/intro_splash.hpp"
#include "game/screens/load_level.hpp"
#include "game/screens/loading_menu.hpp"
#include "game/screens/main_menu.hpp"
#include "game/screens/map_menu.hpp"
#include "game/screens/shop_menu.hpp"
#include "game/screens/slide_menu.hpp"
#include "game/screens/win_menu.hpp"

namespace Orvo {

namespace {

// The UI tree of each screen id (15, the play screen, is never made here).
const char* const kScreenTrees[SCREEN_COUNT] = {
    "mnLoading", "mnSplash", "mnMainMenu", "mnSlide",  "mnSlide",     "mnSlide",     "mnSlide", "mnSlide", "mnSlide",
    "mnFinal",   "mnGameOver", "mnWin",    "mnShop",   "mnMapMenu",  "mnLoadLevel", "mnGame",  nullptr,
};

// The scene of each slide screen, from the opening story (3) to the last
// diamond (8).
const char* const kSlideScenes[] = {"scene", "diamond_red", "diamond_yellow", "diamond_green", "diamond_blue",
                                    "diamond_magenta"};

// The shop remembers whether it was entered from the main menu.
std::unique_ptr<CBaseMenu> CreateScreen(int id, int from)
{
    const char* tree = kScreenTrees[id];
    switch (id) {
    case SCREEN_LOADING:
        return std::make_unique<CLoadingMenuGame>(tree);
    case SCREEN_SPLASH:
        return std::make_unique<cIntroSplash>(tree);
    case SCREEN_MAIN_MENU:
        return std::make_unique<CMainMenu>(tree);
    case SCREEN_STORY:
        return std::make_unique<CSlideMenu>(tree, kSlideScenes[0], id, SCREEN_LOAD_LEVEL);
    case SCREEN_DIAMOND_FIRST:
    case SCREEN_DIAMOND_FIRST + 1:
    case SCREEN_DIAMOND_FIRST + 2:
    case SCREEN_DIAMOND_FIRST + 3:
    case SCREEN_DIAMOND_LAST:
        return std::make_unique<CSlideMenu>(tree, kSlideScenes[id - SCREEN_STORY], id, SCREEN_WORLD_MAP);
    case SCREEN_FINAL:
        return std::make_unique<CFinalMenu>(tree);
    case SCREEN_WIN:
        return std::make_unique<CWinMenu>(tree);
    case SCREEN_GAME_OVER:
        return std::make_unique<CGameOver>(tree);
    case SCREEN_LOAD_LEVEL:
        return std::make_unique<CLoadLevel>(tree);
    case SCREEN_WORLD_MAP:
        return std::make_unique<CMapMenu>(tree);
    case SCREEN_SHOP:
        return std::make_unique<CShopMenu>(tree, from != SCREEN_MAIN_MENU);
    case SCREEN_PLAY:
        OutputDebugPrintf("the play screen must be built before the change to it\n");
        return nullptr;
    default:
        // Every screen id has its screen; an unknown one gets an empty
        // screen of its tree.
        OutputDebugPrintf("screen %d (%s) is not built yet\n", id, tree);
        return std::make_unique<CBaseMenu>(tree);
    }
}

void RemoveScreen(int id)
{
    std::unique_ptr<CBaseMenu> screen = gGameApp->TakeScreen(id);
    if (screen == nullptr)
        return;
    if (gGameApp->widgetManager != nullptr)
        gGameApp->widgetManager->RemoveWidget(screen.get());
}

}  // namespace

void SwitchScreen(int from, int to)
{
    if (gGameApp == nullptr)
        return;
    if (from >= 0 && from < SCREEN_COUNT)
        RemoveScreen(from);
    // Every key starts released on the new screen: a release that reached
    // the old one, a dialog or the overlay meanwhile is not waited for.
    gGameApp->ResetKeyStates();
    if (to == SCREEN_QUIT) {
        StopMusic();
        gGameApp->Shutdown();
        return;
    }
    if (to < 0 || to >= SCREEN_COUNT)
        return;
    if (gGameApp->Screen(to) == nullptr) {
        if (std::unique_ptr<CBaseMenu> made = CreateScreen(to, from)) {
            CBaseMenu* screen = made.get();
            gGameApp->PutScreen(to, std::move(made));
            screen->Resize(0, 0, gGameApp->width, gGameApp->height);
            gGameApp->widgetManager->AddWidget(screen);
        }
    }
    if (gGameApp->Fade() != nullptr)
        gGameApp->widgetManager->BringToFront(gGameApp->Fade());
}

void DeleteAllScreens()
{
    if (gGameApp == nullptr)
        return;
    for (int id = 0; id < SCREEN_COUNT; ++id)
        RemoveScreen(id);
}

}  // namespace Orvo
