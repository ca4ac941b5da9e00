// The loading screen Orvo::CLoadingMenuGame (screen 0): a progress bar that
// the loading thread fills, then a continue button that leads to the main
// menu.
#pragma once

#include <atomic>
#include <string>

#include "game/screens/base_menu.hpp"

class sObjectBar;

namespace Orvo {

class CLoadingMenuGame : public CBaseMenu {
public:
    explicit CLoadingMenuGame(const std::string& uiName);

    // Any thread: the bar's new value (0..1); the screen's next update
    // shows it.
    virtual void SetProgress(float value) { progress.store(value); }

    void Update() override;
    void KeyUp(int key) override;
    void OnButton(std::string name) override;
    // To the main menu (or, in test-map mode, to the play screen).
    void Continue();

    sObjectBar* loadingBar = nullptr;  // owned by the object list
    sObject* continueButton = nullptr;  // "btnClickHere", owned by the list
    std::atomic<float> progress{-1.0f};  // below 0: nothing reported yet
};

}  // namespace Orvo
