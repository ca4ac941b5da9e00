// The dialogs of the current player's settings: the options (volumes,
// window mode, cursor), the credits, the key bindings and the capture of a
// new key for one binding.
#pragma once

#include <string>

#include "game/profile/player_profile.hpp"
#include "game/screens/base_dialog.hpp"
#include "platform/window/game_pad.hpp"

class sObjButton;
class sObjCheckbox;
class sObjectBar;

namespace Orvo {

// The options ("dlgOptions"): changes take effect at once and are written
// when the dialog closes.
class CDialogOptions : public CBaseDialog {
public:
    CDialogOptions(const std::string& uiName, int id);

    void OnCheckbox(std::string name, bool checked) override;
    void OnBarChanged(std::string name, float value) override;
    // "btnCredits" and "btnControls" open their dialogs over this one.
    void OnButton(std::string name) override;
    void OnCloseRequest(std::string name) override;

    sObjectBar* SoundBar() const { return barSound; }
    sObjectBar* MusicBar() const { return barMusic; }

private:
    sObjectBar* barSound = nullptr;  // of the tree; null when it has none
    sObjectBar* barMusic = nullptr;
};

// The key bindings ("dlgControls"): one button per binding showing its key
// and one showing its game controller button; a press opens the capture of
// a new key or button for it.
class CDialogControls : public CBaseDialog {
public:
    // The buttons in binding order: left, right, up, down, jump, slink, walk.
    static constexpr const char* kBindingButtons[kKeyBindingCount] = {"btnLeft", "btnRight", "btnUp",  "btnDown",
                                                                       "btnJump", "btnSlink", "btnWalk"};
    static constexpr const char* kPadBindingButtons[kKeyBindingCount] = {
        "btnPadLeft", "btnPadRight", "btnPadUp", "btnPadDown", "btnPadJump", "btnPadSlink", "btnPadWalk"};

    CDialogControls(const std::string& uiName, int id);

    void OnButton(std::string name) override;
    void OnCloseRequest(std::string name) override;

    // Stores the key into the current player's binding and shows it on the
    // binding's button.
    virtual void SetKeyBinding(int keyCode, int index);
    // Gives the binding that pad button; a binding that had it takes the
    // binding's old button, so that every binding keeps one.
    void SetPadBinding(Platform::PadButton button, int index);

    // A binding's key button and pad button; null where the tree has none.
    sObjButton* BindingButton(int index) const { return bindingButtons[index]; }
    sObjButton* PadBindingButton(int index) const { return padBindingButtons[index]; }

private:
    void ShowPadBindings();

    sObjButton* bindingButtons[kKeyBindingCount] = {};     // null where the tree has none
    sObjButton* padBindingButtons[kKeyBindingCount] = {};  // null where the tree has none
};

// The capture of one binding's pad button (the tree "dlgKeyChange" with its
// own prompt): while it is open each pad button presses a key of its own;
// the bindable one pressed last becomes the shown button, Start or Enter
// (or "btnYes") hands it to the controls dialog, Back or Escape cancels.
class CDialogPadChange : public CBaseDialog {
public:
    CDialogPadChange(const std::string& uiName, int id, int bindingIndex, Platform::PadButton button,
                     CDialogControls* owner);
    ~CDialogPadChange() override;

    void KeyUp(int key) override;
    void OnButton(std::string name) override;
    void ForgetWidget(const Widget* gone) override;

    void SetButton(Platform::PadButton pressed);

    // The pad button chosen so far.
    Platform::PadButton Button() const { return button; }

private:
    CDialogControls* owner;  // not owned; cleared when it goes
    Platform::PadButton button;
    int bindingIndex;
};

// "< " + the button's name + " >", the caption of a pad binding button.
std::string PadBindingCaption(Platform::PadButton button);

// The capture of one binding's key ("dlgKeyChange"): every key released but
// Escape becomes the shown key; "btnYes" hands it to the controls dialog.
class CDialogKeyChange : public CBaseDialog {
public:
    CDialogKeyChange(const std::string& uiName, int id, int bindingIndex, int keyCode, CDialogControls* owner);

    void KeyUp(int key) override;
    void OnButton(std::string name) override;
    void ForgetWidget(const Widget* gone) override;

    virtual void SetKey(int keyCode);

    // The key chosen so far and the binding it is for.
    int KeyCode() const { return keyCode; }
    int BindingIndex() const { return bindingIndex; }

private:
    CDialogControls* owner;  // not owned; cleared when it goes
    int keyCode = 0;
    int bindingIndex;
};

// "< " + the key's name + " >", the caption of a binding button.
std::string BindingCaption(int keyCode);

}  // namespace Orvo
