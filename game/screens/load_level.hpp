// The level loading screen Orvo::CLoadLevel (screen 14): builds the play
// screen for the pending level within one update, drawing its own progress
// bar straight to the display meanwhile, then offers to continue into it.
#pragma once

#include <string>

#include "game/screens/base_menu.hpp"
#include "game/screens/tutorial_plate.hpp"

class sObjectBar;

namespace Orvo {

enum LoadLevelState : int { LOAD_WAITING = 0, LOAD_BUILDING = 1, LOAD_DONE = 2 };

class CLoadLevel : public CBaseMenu {
public:
    explicit CLoadLevel(const std::string& uiName);
    ~CLoadLevel() override;

    void Update() override;
    // The objects, then the pending level's tip plate at full opacity.
    void Draw(Graphics* g) override;
    void KeyUp(int key) override;
    void OnButton(std::string name) override;
    // While the play screen is built: the bar shows the percent and the
    // screen is drawn and presented at once. 100 offers the continue.
    void SetProgress(int percent);
    // Into the built play screen.
    void Continue();

    // Where the loading stands and what it shows, for those who look.
    int State() const { return state; }
    sObjectBar* Bar() const { return bar; }
    sObject* ContinueButton() const { return continueButton; }
    // The frames drawn straight to the window while the level loaded.
    int DirectFrames() const { return directFrames; }
    const TutorialTip& Tip() const { return tip; }
    const TutorialPlate& TipPlate() const { return tipPlate; }

private:
    sObjectBar* bar = nullptr;          // "sprBar", owned by the object list
    sObject* continueButton = nullptr;  // "btnClickHere", owned by the list
    int state = LOAD_WAITING;
    // Frames drawn straight to the display while the level loaded.
    int directFrames = 0;
    // The tip of the level being loaded, on the "tips" plate.
    TutorialPlate tipPlate;
    TutorialTip tip;
};

}  // namespace Orvo
