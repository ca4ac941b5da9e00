/*
 * Applies and stores the player's settings: volumes, window mode, cursor, keys and pad buttons. A
 * moved bar or a ticked box takes effect at once and is noted in the current profile, and closing
 * the dialog writes the profiles. A new key or pad button is asked for in a small dialog that
 * holds the candidate itself and hands it to the controls dialog only on "btnYes". One index links
 * an action's caption button, its key in the profile and its pad button throughout.
 */
#include "game/screens/settings_dialogs.hpp"

#include <algorithm>
#include <iterator>

#include "framework/app/key_names.hpp"
#include "game/screens/game_app.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object_bar.hpp"
#include "game/ui/text.hpp"
#include "platform/window/keys.hpp"

namespace Orvo {

namespace {

constexpr int kKeyEscape = 27;

// The key and the pad question are built from the same UI tree, "dlgKeyChange", but keep separate
// ids.
enum SettingsDialogId : int {
    DIALOG_CREDITS = 111,
    DIALOG_CONTROLS = 114,
    DIALOG_KEY_CHANGE = 115,
    DIALOG_PAD_CHANGE = 116,
};

// Null passes through, so a tree without the bar leaves the caller's member null and OnBarChanged
// skips it.
sObjectBar* InteractiveBar(sObjectBar* bar, float value)
{
    if (bar != nullptr) {
        bar->SetInteractive(true);
        bar->SetValue(value);
    }
    return bar;
}

void SetCheckedIfPresent(sObjCheckbox* box, bool checked)
{
    if (box != nullptr)
        box->SetChecked(checked);
}

}  // namespace

std::string BindingCaption(int keyCode) { return "< " + GetKeyNameFromCode(keyCode) + " >"; }

std::string PadBindingCaption(Platform::PadButton button)
{
    return std::string("< ") + Platform::PadButtonName(button) + " >";
}

CDialogOptions::CDialogOptions(const std::string& uiName, int id) : CBaseDialog(uiName, id, nullptr)
{
    // With no current profile both bars start at 0.
    const float sound = gCurrentProfile != nullptr ? gCurrentProfile->soundVolume : 0.0f;
    const float music = gCurrentProfile != nullptr ? gCurrentProfile->musicVolume : 0.0f;
    barSound = InteractiveBar(FindObjectAs<sObjectBar>("barSound"), sound);
    barMusic = InteractiveBar(FindObjectAs<sObjectBar>("barMusic"), music);
    // Both boxes show the opposite of their option: 0 ticks the box, any other value clears it.
    SetCheckedIfPresent(FindObjectAs<sObjCheckbox>("btnChkScreen"), gOptionFullScreen == 0);
    SetCheckedIfPresent(FindObjectAs<sObjCheckbox>("btnChkCursor"), gOptionCustomCursor == 0);
}

void CDialogOptions::OnCheckbox(std::string name, bool checked)
{
    if (name == "btnChkScreen") {
        // A ticked box means windowed: checked = true stores 0 here, and the same true goes to
        // SwitchScreenMode below.
        gOptionFullScreen = checked ? 0 : 1;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->fullScreen = gOptionFullScreen;
        if (gAppBase != nullptr)
            gAppBase->SwitchScreenMode(checked, gOption3D != 0, false);
    } else if (name == "btnChkCursor") {
        // Inverted in the same way: ticking the box stores 0, so EnableCustomCursors gets false.
        gOptionCustomCursor = checked ? 0 : 1;
        if (gCurrentProfile != nullptr)
            gCurrentProfile->customCursor = gOptionCustomCursor;
        if (gAppBase != nullptr)
            gAppBase->EnableCustomCursors(gOptionCustomCursor != 0);
    }
}

// The volume is read back from the bar instead of the argument, so the profile and the application
// both get what the bar holds. Without a profile the change is still heard but not kept in one.
void CDialogOptions::OnBarChanged(std::string name, float value)
{
    (void)value;
    if (name == "barSound" && barSound != nullptr) {
        const float volume = barSound->GetValue();
        if (gCurrentProfile != nullptr)
            gCurrentProfile->soundVolume = volume;
        if (gAppBase != nullptr)
            gAppBase->SetSfxVolume(volume);
    } else if (name == "barMusic" && barMusic != nullptr) {
        const float volume = barMusic->GetValue();
        if (gCurrentProfile != nullptr)
            gCurrentProfile->musicVolume = volume;
        if (gAppBase != nullptr)
            gAppBase->SetMusicVolume(volume);
    }
}

void CDialogOptions::OnButton(std::string name)
{
    if (Closing())
        return;
    if (name == "btnCredits")
        (new CBaseDialog("dlgCredits", DIALOG_CREDITS, nullptr))->Show();
    else if (name == "btnControls")
        (new CDialogControls("dlgControls", DIALOG_CONTROLS))->Show();
    else
        CBaseDialog::OnButton(name);
}

// Which button closed the dialog does not matter: the changes are already in force, so no answer
// takes them back.
void CDialogOptions::OnCloseRequest(std::string name)
{
    (void)name;
    SaveProfiles();
    Close();
}

CDialogControls::CDialogControls(const std::string& uiName, int id) : CBaseDialog(uiName, id, nullptr)
{
    // Position i must mean the same action in kBindingButtons, kPadBindingButtons, the profile's
    // keys and the pad bindings. A button that the tree lacks stays null and is skipped from then
    // on.
    for (int i = 0; i < kKeyBindingCount; ++i) {
        bindingButtons[i] = FindObjectAs<sObjButton>(kBindingButtons[i]);
        if (bindingButtons[i] != nullptr && gCurrentProfile != nullptr)
            bindingButtons[i]->SetCaption(BindingCaption(int(gCurrentProfile->keys[i])));
        padBindingButtons[i] = FindObjectAs<sObjButton>(kPadBindingButtons[i]);
    }
    ShowPadBindings();
}

// Pad bindings belong to the application and not to the profile, so they show without a current
// player too; with no application the defaults stand in.
void CDialogControls::ShowPadBindings()
{
    const PadBindings& buttons = gGameApp != nullptr ? gGameApp->PadButtons() : kDefaultPadButtons;
    for (int i = 0; i < kKeyBindingCount; ++i)
        if (padBindingButtons[i] != nullptr)
            padBindingButtons[i]->SetCaption(PadBindingCaption(buttons[size_t(i)]));
}

void CDialogControls::SetPadBinding(Platform::PadButton button, int index)
{
    if (index < 0 || index >= kKeyBindingCount || gGameApp == nullptr)
        return;
    gGameApp->BindPadButton(index, button);
    // Every caption is set anew, so a binding that changed along with this one would show as well.
    ShowPadBindings();
}

// Writes this one slot only: another action on the same key keeps it. Without a profile just the
// caption changes.
void CDialogControls::SetKeyBinding(int keyCode, int index)
{
    if (index < 0 || index >= kKeyBindingCount)
        return;
    if (gCurrentProfile != nullptr)
        gCurrentProfile->keys[index] = uint32_t(keyCode);
    if (bindingButtons[index] != nullptr)
        bindingButtons[index]->SetCaption(BindingCaption(keyCode));
}

void CDialogControls::OnButton(std::string name)
{
    if (Closing())
        return;
    for (int i = 0; i < kKeyBindingCount; ++i) {
        if (name == kBindingButtons[i]) {
            const int key = gCurrentProfile != nullptr ? int(gCurrentProfile->keys[i]) : 0;
            (new CDialogKeyChange("dlgKeyChange", DIALOG_KEY_CHANGE, i, key, this))->Show();
            // Returning here keeps the name from the base class, where a button closes the dialog.
            return;
        }
        if (name == kPadBindingButtons[i]) {
            const Platform::PadButton button =
                gGameApp != nullptr ? gGameApp->PadButtons()[size_t(i)] : kDefaultPadButtons[size_t(i)];
            (new CDialogPadChange("dlgKeyChange", DIALOG_PAD_CHANGE, i, button, this))->Show();
            return;
        }
    }
    CBaseDialog::OnButton(name);
}

void CDialogControls::OnCloseRequest(std::string name)
{
    (void)name;
    // The keys lie in the profile and the pad buttons in the application, so each needs its own
    // save.
    SaveProfiles();
    if (gGameApp != nullptr)
        gGameApp->SavePadButtons();
    Close();
}

// The candidate starts as the present key, so "btnYes" without a key press writes the same binding
// back.
CDialogKeyChange::CDialogKeyChange(const std::string& uiName, int id, int bindingIndex, int keyCode,
                                   CDialogControls* owner)
    : CBaseDialog(uiName, id, nullptr), owner(owner), bindingIndex(bindingIndex)
{
    // Every key but Escape is the one asked for.
    keyFocusOn = false;
    SetKey(keyCode);
}

void CDialogKeyChange::SetKey(int code)
{
    keyCode = code;
    if (auto* text = FindObjectAs<sText>("txtKey"))
        text->SetText(GetDtmText("txtCurrKey") + " < " + GetKeyNameFromCode(code) + " > ");
}

void CDialogKeyChange::KeyUp(int key)
{
    // The key that opened the dialog, let go here, is not the one asked for.
    if (key != kKeyEscape && keyPresses.Began(key))
        SetKey(key);
    CBaseDialog::KeyUp(key);
}

// The binding is handed over before the base class begins to close the dialog. Any other button,
// or an owner that is gone, leaves the old binding as it was.
void CDialogKeyChange::OnButton(std::string name)
{
    if (Closing())
        return;
    if (name == "btnYes" && owner != nullptr)
        owner->SetKeyBinding(keyCode, bindingIndex);
    CBaseDialog::OnButton(name);
}

// The owner is a plain pointer that this dialog does not own; clearing it here is what makes the
// null check in OnButton valid.
void CDialogKeyChange::ForgetWidget(const Widget* gone)
{
    CBaseDialog::ForgetWidget(gone);
    if (owner == gone)
        owner = nullptr;
}

CDialogPadChange::CDialogPadChange(const std::string& uiName, int id, int bindingIndex, Platform::PadButton button,
                                   CDialogControls* owner)
    : CBaseDialog(uiName, id, nullptr), owner(owner), button(button), bindingIndex(bindingIndex)
{
    keyFocusOn = false;
    // Paired with PadButtonQuestionClosed in the destructor, so the application hears of the end
    // however the dialog goes away.
    if (gGameApp != nullptr)
        gGameApp->PadButtonQuestionOpened();
    // The shared tree carries its own prompt, which stays when the database text is empty.
    const std::string prompt = GetDtmText("TXT_PRESS_PAD_BUTTON");
    if (auto* text = FindObjectAs<sText>("txtPrompt"); text != nullptr && !prompt.empty())
        text->SetText(prompt);
    SetButton(button);
}

CDialogPadChange::~CDialogPadChange()
{
    if (gGameApp != nullptr)
        gGameApp->PadButtonQuestionClosed();
}

void CDialogPadChange::SetButton(Platform::PadButton pressed)
{
    button = pressed;
    if (auto* text = FindObjectAs<sText>("txtKey"))
        text->SetText(GetDtmText("txtCurrPadButton") + " " + PadBindingCaption(pressed) + " ");
}

// A released pad button becomes the candidate if it is bindable. Start or Enter confirms and Back
// cancels; both are tested before the list, so neither Start nor Back can be chosen, even if
// listed there.
void CDialogPadChange::KeyUp(int key)
{
    // Asked before the base class handles the release, so the answer does not depend on what that
    // does to the noted presses. If the base class already started closing, the Closing check in
    // OnButton makes a second answer do nothing.
    const bool began = keyPresses.Began(key);
    CBaseDialog::KeyUp(key);
    if (!began)
        return;
    const Platform::PadButton pressed = Platform::PadButtonOfOwnKey(key);
    if (pressed == Platform::PadButton::Start || key == Platform::Vk::Return)
        OnButton("btnYes");
    else if (pressed == Platform::PadButton::Back)
        OnButton("btnNo");
    else if (std::find(std::begin(kBindablePadButtons), std::end(kBindablePadButtons), pressed) !=
             std::end(kBindablePadButtons))
        SetButton(pressed);
}

void CDialogPadChange::OnButton(std::string name)
{
    if (Closing())
        return;
    if (name == "btnYes" && owner != nullptr)
        owner->SetPadBinding(button, bindingIndex);
    CBaseDialog::OnButton(name);
}

// As in the key question, a controls dialog that goes first must not be reached through the stored
// pointer.
void CDialogPadChange::ForgetWidget(const Widget* gone)
{
    CBaseDialog::ForgetWidget(gone);
    if (owner == gone)
        owner = nullptr;
}

}  // namespace Orvo
