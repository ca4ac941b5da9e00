// The main menu Orvo::CMainMenu (screen 2): starts the game (the opening
// story for a new profile, else the world map), opens the options, player,
// highscore and exit dialogs and the shop, and greets the current player.
#pragma once

#include <string>

#include "game/screens/base_menu.hpp"

namespace Orvo {

class CMainMenu : public CBaseMenu {
public:
    explicit CMainMenu(const std::string& uiName);

    void AddedToManager(WidgetManager* manager) override;
    void Update() override;
    void KeyUp(int key) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void OnButton(std::string name) override;
    const char* FirstFocus() const override { return "btnStart"; }
    const char* BackButton() const override { return "btnExit"; }

    void StartGame();
    // "welcome_txt": its own text, then a space and the current player's
    // name when a profile exists.
    void RefreshWelcome();
    // Opens the dialog of the id when its tree exists in the UI database;
    // false when it could not be opened.
    virtual bool OpenDialog(int dialogId);

    // The name dialog was opened for a player-less start.
    bool NameDialogShown() const { return nameDialogShown != 0; }

private:
    int lastMouseX = 0;
    int lastMouseY = 0;
    int mouseSeen = 0;
    uint8_t nameDialogShown = 0;
    std::string welcomeTemplate;
    bool welcomeTemplateTaken = false;
};

}  // namespace Orvo
