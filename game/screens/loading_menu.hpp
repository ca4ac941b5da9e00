// The loading screen Orvo::CLoadingMenuGame (screen 0): a progress bar that
// shows how far the loading thread has come, then a continue button that
// leads to the main menu.
#pragma once

#include <string>

#include "game/screens/base_menu.hpp"

class sObjectBar;

namespace Orvo {

class CLoadingMenuGame : public CBaseMenu {
public:
    explicit CLoadingMenuGame(const std::string& uiName);

    void Update() override;
    void KeyUp(int key) override;
    void OnButton(std::string name) override;
    // To the main menu (or, in test-map mode, to the play screen).
    void Continue();

    sObjectBar* LoadingBar() const { return loadingBar; }
    sObject* ContinueButton() const { return continueButton; }

private:
    sObjectBar* loadingBar = nullptr;  // owned by the object list
    sObject* continueButton = nullptr;  // "btnClickHere", owned by the list
};

}  // namespace Orvo
