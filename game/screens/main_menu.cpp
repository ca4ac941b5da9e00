/*
 * Turns clicks, keys and pointer movement on the main menu into screen changes, dialogs and
 * scenery motion. Buttons are matched by name: two lead to other screens, the rest are looked up
 * in a dialog table that OpenDialog also searches by id. Update opens the name dialog by itself
 * when no profile exists, and nameDialogShown keeps it from doing so on each step until
 * RefreshWelcome clears the flag.
 */
#include "game/screens/main_menu.hpp"

#include <algorithm>
#include <cstdio>

#include "framework/base/debug_printf.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/base_dialog.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/player_dialogs.hpp"
#include "game/screens/settings_dialogs.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/pending_level.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"
#include "game/ui/text.hpp"

namespace Orvo {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;

enum MenuDialogId : int {
    DIALOG_EXIT = 100,
    DIALOG_OPTIONS = 101,
    DIALOG_HIGHSCORES = 102,
    DIALOG_NAME = 103,
    DIALOG_PLAYER = 106,
};

struct MenuDialog {
    const char* button;  // null: opened by the menu itself
    int id;
    const char* tree;
};

// Ties a button to its dialog id and UI tree; OnButton searches it by name, OpenDialog by id. An
// id added here also needs its own case in OpenDialog, since the default branch builds the name
// dialog.
const MenuDialog kMenuDialogs[] = {
    {"btnOptions", DIALOG_OPTIONS, "dlgOptions"}, {"btnExit", DIALOG_EXIT, "dlgExit"},
    {"btnWelcome", DIALOG_PLAYER, "dlgPlayer"},   {"btnScore", DIALOG_HIGHSCORES, "dlgScore"},
    {nullptr, DIALOG_NAME, "dlgName"},
};

}  // namespace

CMainMenu::CMainMenu(const std::string& uiName) : CBaseMenu(uiName)
{
    PlayMusicTrack(0);
    RefreshWelcome();
}

void CMainMenu::AddedToManager(WidgetManager* manager)
{
    CBaseMenu::AddedToManager(manager);
    RefreshWelcome();
}

void CMainMenu::RefreshWelcome()
{
    nameDialogShown = 0;
    auto* welcome = dynamic_cast<sText*>(FindObject("welcome_txt"));
    if (welcome == nullptr)
        return;
    // The widget's text is kept once, before a name is added to it. Reading it again on a later
    // call would pile names up: "Hello" would become "Hello A" and then "Hello A B".
    if (!welcomeTemplateTaken) {
        welcomeTemplate = welcome->Text();
        welcomeTemplateTaken = true;
    }
    if (!gProfiles.empty() && gCurrentProfile != nullptr)
        welcome->SetText(welcomeTemplate + " " + gCurrentProfile->name);
}

void CMainMenu::Update()
{
    CBaseMenu::Update();
    // The dialog waits for the fade to end. The flag is set even when OpenDialog returns false, so
    // a missing tree is reported once and not on each update.
    if (gProfiles.empty() && !nameDialogShown && GetFadeState() == FADE_IDLE) {
        OpenDialog(DIALOG_NAME);
        nameDialogShown = 1;
    }
}

bool CMainMenu::OpenDialog(int dialogId)
{
    const MenuDialog* dialog = std::find_if(std::begin(kMenuDialogs), std::end(kMenuDialogs),
                                            [dialogId](const MenuDialog& d) { return d.id == dialogId; });
    if (dialog == std::end(kMenuDialogs))
        return false;
    // The tree is looked up before the dialog object is built, so a missing one ends in a debug
    // line and false.
    const std::vector<std::string> trees = GetDtmTreeNames();
    if (std::find(trees.begin(), trees.end(), dialog->tree) == trees.end()) {
        OutputDebugPrintf("the dialog \"%s\" is not in the UI database\n", dialog->tree);
        return false;
    }
    CBaseDialog* opened = nullptr;
    switch (dialog->id) {
    case DIALOG_OPTIONS:
        opened = new CDialogOptions(dialog->tree, dialog->id);
        break;
    case DIALOG_EXIT:
        opened = new CDialogExit(dialog->tree, dialog->id);
        break;
    case DIALOG_PLAYER:
        opened = new CDialogPlayer(dialog->tree, dialog->id, this);
        break;
    case DIALOG_HIGHSCORES:
        opened = new CDialogHighscore(dialog->tree, dialog->id, 0);
        break;
    default:
        opened = new CDialogName(dialog->tree, dialog->id, nullptr);
        break;
    }
    opened->Show();
    return true;
}

void CMainMenu::OnButton(std::string name)
{
    if (name == "btnStart") {
        StartGame();
    } else if (name == "btnShop") {
        RequestScreenChange(SCREEN_MAIN_MENU, SCREEN_SHOP);
    } else {
        for (const MenuDialog& dialog : kMenuDialogs) {
            if (dialog.button != nullptr && name == dialog.button) {
                // With no profiles Update would otherwise open the name dialog on top of the
                // player dialog.
                if (dialog.id == DIALOG_PLAYER)
                    nameDialogShown = 1;
                OpenDialog(dialog.id);
            }
        }
    }
}

void CMainMenu::KeyUp(int key)
{
    CBaseMenu::KeyUp(key);
    if ((key == kKeyEnter || key == kKeySpace) && releaseOfPressHere)
        StartGame();
}

// The fish flee from the pointer and the skew sprites are pushed by its
// movement since the last move; the first move is only recorded.
void CMainMenu::MouseMove(int x, int y)
{
    CBaseMenu::MouseMove(x, y);
    // Without an earlier position the step would be measured from 0,0: a first move to 400,300
    // would push the skew sprites by that whole distance.
    if (mouseSeen) {
        const float px = float(x), py = float(y);
        for (const auto& object : objects) {
            if (auto* horde = dynamic_cast<sSpriteHorde*>(object.get()))
                ScareFishHorde(horde, px, py);
            else if (auto* area = dynamic_cast<cFishArea*>(object.get()))
                ScareFishArea(area, px, py);
            else if (auto* skew = dynamic_cast<sSpriteSkew*>(object.get()))
                PushSkew(skew, px, py, float(x - lastMouseX), float(y - lastMouseY));
        }
    }
    lastMouseX = x;
    lastMouseY = y;
    mouseSeen = 1;
}

void CMainMenu::MouseDrag(int x, int y) { MouseMove(x, y); }

void CMainMenu::StartGame()
{
    // newGame is cleared on this path, so the next start goes to the world map instead of the
    // story; so does a start without a profile.
    if (gCurrentProfile != nullptr && gCurrentProfile->newGame && gCurrentProfile->currentStage == 0 &&
        gCurrentProfile->currentLevel == 0) {
        char map[64];
        std::snprintf(map, sizeof map, "DATA\\MAPS\\map%d-%d.map", 1, 1);
        gPendingMapFile = map;
        gPendingTipName = "tu_jump";
        gPendingBonusLevel = gPendingLastOfMap = gPendingLastOfStage = 0;
        RequestScreenChange(SCREEN_MAIN_MENU, SCREEN_STORY);
        gCurrentProfile->newGame = 0;
    } else {
        RequestScreenChange(SCREEN_MAIN_MENU, SCREEN_WORLD_MAP);
    }
}

}  // namespace Orvo
