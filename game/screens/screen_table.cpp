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

namespace Orvo {

namespace {

// The UI tree of each screen id (15, the play screen, is never made here).
const char* const kScreenTrees[SCREEN_COUNT] = {
    "mnLoading", "mnSplash", "mnMainMenu", "mnSlide",  "mnSlide",     "mnSlide",     "mnSlide", "mnSlide", "mnSlide",
    "mnFinal",   "mnGameOver", "mnWin",    "mnShop",   "mnMapMenu",  "mnLoadLevel", "mnGame",  nullptr,
};

// The opening story slides are not built yet: their screen hands over to
// the level loading screen as soon as it has faded in.
class CStorySlidesStandIn : public CBaseMenu {
public:
    using CBaseMenu::CBaseMenu;
    void Update() override
    {
        CBaseMenu::Update();
        if (!left && GetFadeState() == FADE_IDLE) {
            left = true;
            RequestScreenChange(SCREEN_STORY, SCREEN_LOAD_LEVEL);
        }
    }
    bool left = false;
};

// The shop remembers whether it was entered from the main menu.
CBaseMenu* CreateScreen(int id, int from)
{
    const char* tree = kScreenTrees[id];
    switch (id) {
    case SCREEN_LOADING: {
        auto* screen = new CLoadingMenuGame(tree);
        gGameApp->loadingScreen = screen;
        return screen;
    }
    case SCREEN_SPLASH:
        return new cIntroSplash(tree);
    case SCREEN_MAIN_MENU:
        return new CMainMenu(tree);
    case SCREEN_GAME_OVER:
        return new CGameOver(tree);
    case SCREEN_LOAD_LEVEL:
        return new CLoadLevel(tree);
    case SCREEN_STORY:
        return new CStorySlidesStandIn(tree);
    case SCREEN_WORLD_MAP:
        return new CMapMenu(tree);
    case SCREEN_SHOP:
        return new CShopMenu(tree, from != SCREEN_MAIN_MENU);
    case SCREEN_PLAY:
        OutputDebugPrintf("the play screen must be built before the change to it\n");
        return nullptr;
    default:
        // The other story and the win screens are not built yet: an
        // empty screen of their tree stands in.
        OutputDebugPrintf("screen %d (%s) is not built yet\n", id, tree);
        return new CBaseMenu(tree);
    }
}

void RemoveScreen(int id)
{
    CBaseMenu* screen = gGameApp->screens[id];
    if (screen == nullptr)
        return;
    if (gGameApp->loadingScreen.load() == screen)
        gGameApp->loadingScreen = nullptr;
    if (gGameApp->widgetManager != nullptr)
        gGameApp->widgetManager->RemoveWidget(screen);
    gGameApp->screens[id] = nullptr;
    delete screen;
}

}  // namespace

void SwitchScreen(int from, int to)
{
    if (gGameApp == nullptr)
        return;
    if (from >= 0 && from < SCREEN_COUNT)
        RemoveScreen(from);
    if (to == SCREEN_QUIT) {
        StopMusic();
        gGameApp->Shutdown();
        return;
    }
    if (to < 0 || to >= SCREEN_COUNT)
        return;
    if (gGameApp->screens[to] == nullptr) {
        CBaseMenu* screen = CreateScreen(to, from);
        if (screen != nullptr) {
            gGameApp->screens[to] = screen;
            screen->Resize(0, 0, gGameApp->width, gGameApp->height);
            gGameApp->widgetManager->AddWidget(screen);
        }
    }
    if (gGameApp->fade != nullptr)
        gGameApp->widgetManager->BringToFront(gGameApp->fade);
}

void DeleteAllScreens()
{
    if (gGameApp == nullptr)
        return;
    for (int id = 0; id < SCREEN_COUNT; ++id)
        RemoveScreen(id);
}

}  // namespace Orvo
