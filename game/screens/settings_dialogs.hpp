// The dialogs of the current player's settings: the options (volumes,
// window mode, cursor), the credits, the key bindings and the capture of a
// new key for one binding.
#pragma once

#include <string>

#include "game/profile/player_profile.hpp"
#include "game/screens/base_dialog.hpp"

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

    sObjectBar* barSound = nullptr;  // of the tree; null when it has none
    sObjectBar* barMusic = nullptr;
};

// The key bindings ("dlgControls"): one button per binding showing its key;
// a press opens the key capture for it.
class CDialogControls : public CBaseDialog {
public:
    // The buttons in binding order: left, right, up, down, jump, slink, walk.
    static constexpr const char* kBindingButtons[kKeyBindingCount] = {"btnLeft", "btnRight", "btnUp",  "btnDown",
                                                                       "btnJump", "btnSlink", "btnWalk"};

    CDialogControls(const std::string& uiName, int id);

    void OnButton(std::string name) override;
    void OnCloseRequest(std::string name) override;

    // Stores the key into the current player's binding and shows it on the
    // binding's button.
    virtual void SetKeyBinding(int keyCode, int index);

    sObjButton* bindingButtons[kKeyBindingCount] = {};  // null where the tree has none
};

// The capture of one binding's key ("dlgKeyChange"): every key released but
// Escape becomes the shown key; "btnYes" hands it to the controls dialog.
class CDialogKeyChange : public CBaseDialog {
public:
    CDialogKeyChange(const std::string& uiName, int id, int bindingIndex, int keyCode, CDialogControls* owner);

    void KeyUp(int key) override;
    void OnButton(std::string name) override;
    void ForgetWidget(const Widget* gone) override;

    virtual void SetKey(int keyCode);

    CDialogControls* owner;  // not owned; cleared when it goes
    int keyCode = 0;
    int bindingIndex;
};

// "< " + the key's name + " >", the caption of a binding button.
std::string BindingCaption(int keyCode);

}  // namespace Orvo
