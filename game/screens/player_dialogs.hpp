// The dialogs of the player profiles: choosing the current player from the
// list, typing a new player's name, the notice that a name is taken, and the
// confirmation before a player is deleted.
#pragma once

#include <string>

#include "game/screens/base_dialog.hpp"

class sEditBox;
class sListBox;

namespace Orvo {

// The player selection ("dlgPlayer"): the list of players, buttons to create
// and delete one and to scroll the list. It cannot be left without a player.
class CDialogPlayer : public CBaseDialog {
public:
    CDialogPlayer(const std::string& uiName, int id, Widget* focusOnClose);

    void AddedToManager(WidgetManager* manager) override;
    void OnButton(std::string name) override;
    void OnListSelect(std::string listName, std::string itemText) override;
    // The keys start on the list: up and down light its lines, Enter or the
    // pad's A picks the lit one.
    const char* FirstFocus() const override { return "listPlayers"; }
    // Refreshes the main menu's welcome line and writes the profiles.
    void OnCloseRequest(std::string name) override;

    // Every profile's name in list order, the current one selected.
    virtual void FillPlayerList();

    sListBox* ListPlayers() const { return listPlayers; }

private:
    sListBox* listPlayers = nullptr;  // of the tree; null when it has none
};

// The new player's name ("dlgName"): any button or Enter creates the player
// of the typed name; a name that is taken opens the duplicate-name notice.
// A game controller enters the name at its end: the d-pad's up and down
// change the last letter through A-Z, a-z, the digits and space (round),
// right adds a letter (a copy of the last, or 'A'), left, B or Back remove
// the last; A or Start create the player as Enter does.
class CDialogName : public CBaseDialog {
public:
    // The owner, when given, is the player dialog under this one.
    CDialogName(const std::string& uiName, int id, CDialogPlayer* owner);

    void AddedToManager(WidgetManager* manager) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    void OnButton(std::string name) override;
    void OnCloseRequest(std::string name) override;
    // Its only button creates the player: Escape leaves it alone.
    const char* BackButton() const override { return nullptr; }

    // Nothing for an empty name; true when the player was created.
    bool TryCreatePlayer();
    // A game controller's key (the pad's own arrows and Escape) edits the
    // name's end; false for a key that it leaves to the box and the dialog.
    bool PadEdit(int key);

    sEditBox* EditName() const { return editName; }

private:
    sEditBox* editName = nullptr;  // of the tree; null when it has none
};

// The notice that a typed name is taken ("dlgDublicate"); any button closes
// it and gives the focus back to the name dialog.
class CDialogDublicate : public CBaseDialog {
public:
    CDialogDublicate(const std::string& uiName, int id, Widget* owner) : CBaseDialog(uiName, id, owner) {}
};

// The confirmation before the current player is deleted ("dlgDelete").
class CDialogDelete : public CBaseDialog {
public:
    CDialogDelete(const std::string& uiName, int id, CDialogPlayer* owner);

    // "btnYes" deletes the current player; the owner's list is refilled
    // whatever the answer.
    void OnCloseRequest(std::string name) override;
};

}  // namespace Orvo
