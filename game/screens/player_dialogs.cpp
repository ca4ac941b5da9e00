#include "game/screens/player_dialogs.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "framework/widgets/widget_manager.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/main_menu.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/list_box.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

constexpr int kKeyEnter = 13;
// The letters the pad's up and down go through, in order; down from the first
// gives the last.
constexpr std::string_view kPadLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
constexpr int kListScrollStep = 32;

enum PlayerDialogId : int {
    DIALOG_NAME = 103,
    DIALOG_DELETE = 104,
    DIALOG_DUPLICATE = 105,
};

// A name as the player sees it: the blanks before and after it (spaces,
// tabs, no-break spaces) show as nothing and are no part of it.
std::string TrimmedName(const std::string& typed)
{
    constexpr std::string_view kBlanks = " \t\xA0";
    const size_t first = typed.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    return typed.substr(first, typed.find_last_not_of(kBlanks) - first + 1);
}

void RefreshMainMenuWelcome()
{
    if (gGameApp == nullptr)
        return;
    if (auto* menu = dynamic_cast<CMainMenu*>(gGameApp->Screen(SCREEN_MAIN_MENU)))
        menu->RefreshWelcome();
}

}  // namespace

CDialogPlayer::CDialogPlayer(const std::string& uiName, int id, Widget* focusOnClose)
    : CBaseDialog(uiName, id, focusOnClose)
{
}

void CDialogPlayer::AddedToManager(WidgetManager* manager)
{
    CBaseDialog::AddedToManager(manager);
    listPlayers = FindObjectAs<sListBox>("listPlayers");
    FillPlayerList();
}

void CDialogPlayer::FillPlayerList()
{
    if (listPlayers == nullptr)
        return;
    listPlayers->Clear();
    if (gProfiles.empty())
        return;
    for (const auto& profile : gProfiles)
        listPlayers->AddItem(profile->name);
    if (gCurrentProfile != nullptr)
        listPlayers->SelectByText(gCurrentProfile->name);
}

void CDialogPlayer::OnButton(std::string name)
{
    if (Closing())
        return;
    if (name == "btnCreate") {
        (new CDialogName("dlgName", DIALOG_NAME, this))->Show();
    } else if (name == "btnUp") {
        if (listPlayers != nullptr)
            listPlayers->ScrollUp(kListScrollStep);
    } else if (name == "btnDown") {
        if (listPlayers != nullptr)
            listPlayers->ScrollDown(kListScrollStep);
    } else if (!gProfiles.empty()) {
        // Without a player the dialog cannot be left.
        if (name == "btnDelete")
            (new CDialogDelete("dlgDelete", DIALOG_DELETE, this))->Show();
        else
            CBaseDialog::OnButton(name);
    }
}

void CDialogPlayer::OnListSelect(std::string listName, std::string itemText)
{
    if (listName != "listPlayers")
        return;
    PlayerProfile* profile = nullptr;
    if (!FindProfile(itemText.c_str(), profile))
        return;
    gCurrentProfile = profile;
    const size_t length = std::min(itemText.size(), size_t(kProfileNameSize - 1));
    std::fill(std::begin(gProfileHeader.currentName), std::end(gProfileHeader.currentName), '\0');
    std::copy_n(itemText.begin(), length, gProfileHeader.currentName);
}

void CDialogPlayer::OnCloseRequest(std::string name)
{
    (void)name;
    RefreshMainMenuWelcome();
    SaveProfiles();
    Close();
}

// The keyboard's arrows move the caret and Space types; Enter creates the
// player.
CDialogName::CDialogName(const std::string& uiName, int id, CDialogPlayer* owner) : CBaseDialog(uiName, id, owner)
{
    keyFocusOn = false;
}

void CDialogName::AddedToManager(WidgetManager* manager)
{
    CBaseDialog::AddedToManager(manager);
    editName = FindObjectAs<sEditBox>("editName");
    if (editName == nullptr)
        return;
    // A player's name holds at most 19 characters, whatever the tree asks.
    editName->SetMaxLength(std::min(editName->MaxLength(), kProfileNameSize - 1));
    editName->SetText("");
}

bool CDialogName::TryCreatePlayer()
{
    if (editName == nullptr || Closing())
        return false;
    // A name of blanks only is refused as an empty one is: it would show
    // as no name in the welcome line and the list.
    const std::string typed = TrimmedName(editName->GetText());
    if (typed.empty())
        return false;
    if (ProfileListFull()) {
        // A load takes no more players than this; one more would be lost.
        if (gGameApp != nullptr)
            gGameApp->MsgBox("No more players can be created: the game keeps at most " +
                                 std::to_string(kMaxProfiles) + ". Delete a player to make room for a new one.",
                             gGameApp->title, int(Platform::MsgBox::Ok | Platform::MsgBox::IconWarning));
        return false;
    }
    if (!AddProfile(typed.c_str())) {
        (new CDialogDublicate("dlgDublicate", DIALOG_DUPLICATE, this))->Show();
        return false;
    }
    CBaseDialog::OnButton("btnYes");
    return true;
}

bool CDialogName::PadEdit(int key)
{
    std::string name = editName->GetText();
    const int length = int(name.size());
    switch (key) {
    case Platform::Vk::Up:
    case Platform::Vk::Down: {
        if (name.empty()) {
            name = "A";
            break;
        }
        // A typed letter outside the list steps to its first or last.
        const size_t at = kPadLetters.find(name.back());
        const int count = int(kPadLetters.size());
        const int index = at == std::string_view::npos ? (key == Platform::Vk::Up ? -1 : count) : int(at);
        name.back() = kPadLetters[size_t((index + (key == Platform::Vk::Up ? 1 : -1) + count) % count)];
        break;
    }
    case Platform::Vk::Right:
        if (length >= editName->MaxLength())
            return true;
        name += name.empty() ? 'A' : name.back();
        break;
    case Platform::Vk::Left:
    case Platform::Vk::Escape:
        if (name.empty())
            return true;
        name.pop_back();
        break;
    default:
        return false;
    }
    editName->SetText(name);
    return true;
}

void CDialogName::KeyDown(int key)
{
    if (editName != nullptr && !Closing() && mWidgetManager != nullptr && mWidgetManager->mKeyFromPad &&
        PadEdit(key)) {
        MarkDirty();
        return;
    }
    CBaseDialog::KeyDown(key);
}

void CDialogName::KeyUp(int key)
{
    if (key == kKeyEnter && keyPresses.Began(key))
        TryCreatePlayer();
    CBaseDialog::KeyUp(key);
}

void CDialogName::OnButton(std::string name)
{
    // Without an edit box no name can be typed; a button then only closes
    // the dialog, which could otherwise never be left.
    if (editName == nullptr)
        CBaseDialog::OnButton(name);
    else
        TryCreatePlayer();
}

void CDialogName::OnCloseRequest(std::string name)
{
    (void)name;
    if (auto* owner = dynamic_cast<CDialogPlayer*>(focusOnClose))
        owner->FillPlayerList();
    else
        RefreshMainMenuWelcome();
    Close();
}

CDialogDelete::CDialogDelete(const std::string& uiName, int id, CDialogPlayer* owner)
    : CBaseDialog(uiName, id, owner)
{
}

void CDialogDelete::OnCloseRequest(std::string name)
{
    if (name == "btnYes" && gCurrentProfile != nullptr) {
        // The name is copied first: deleting frees the record it lies in.
        const std::string current = gCurrentProfile->name;
        DeleteProfile(current.c_str());
    }
    if (auto* owner = dynamic_cast<CDialogPlayer*>(focusOnClose))
        owner->FillPlayerList();
    Close();
}

}  // namespace Orvo
