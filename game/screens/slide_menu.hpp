// The story slide screens: Orvo::CSlideMenu plays one slide show (the
// opening story before the first level, the diamond slides after each
// stage) and then moves on; Orvo::CFinalMenu plays the final slide show
// interleaved with the three epilogue dialogues and then leads to the win
// screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/base_menu.hpp"
#include "game/screens/story_scene.hpp"

struct StoryDialogue;

namespace Orvo {

class CSlideMenu : public CBaseMenu {
public:
    // Plays "DATA\STORY\" + scene name; leaves to the next screen when the
    // show has finished or is skipped.
    CSlideMenu(const std::string& uiName, const std::string& sceneName, int ownScreen, int nextScreen);
    ~CSlideMenu() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void OnButton(std::string name) override;
    // The change to the next screen; after the diamond slides the shop is
    // offered once to a player with 3000 points or more.
    void FinishSlides();

    // The slides and whether the show is over, for those who look.
    SceneSequence* Slides() const { return slides.get(); }
    bool Done() const { return done != 0; }

private:
    std::unique_ptr<SceneSequence> slides;
    uint8_t done = 0;
    int nextScreen = 0;
    int ownScreen = 0;
};

// The final screen's steps between the epilogues.
enum FinalPhase : int {
    FINAL_FIRST_EPILOGUE = 0,
    FINAL_PLAY_ON = 1,
    FINAL_EPILOGUE = 2,
    FINAL_PLAY_ON_LAST = 3,
};

class CFinalMenu : public CBaseMenu {
public:
    explicit CFinalMenu(const std::string& uiName);
    ~CFinalMenu() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void KeyUp(int key) override;
    void ScreenMouseUp(int x, int y, int clickCount) override;
    void OnButton(std::string name) override;

    // The slides, the phase of the ending and whether it is over, for those
    // who look.
    SceneSequence* Slides() const { return slides.get(); }
    int Phase() const { return phase; }
    bool Done() const { return done != 0; }

private:
    // Pauses the show and starts the epilogue script without bars.
    void StartEpilogue(const char* script);

    std::unique_ptr<SceneSequence> slides;
    uint8_t done = 0;
    int phase = FINAL_FIRST_EPILOGUE;
    int countdown = 0;  // updates
};

// The slide show and its cinema bars over a black screen.
void DrawSlideScreen(SceneSequence& slides, Graphics& g);

}  // namespace Orvo
