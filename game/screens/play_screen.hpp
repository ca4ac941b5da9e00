// The play screen Orvo::cGame (screen 15): a screen of the UI tree "mnGame"
// that holds the level context of the level being played (cPlayLevel). It
// loads the level, runs one game tick per update, draws the world with the
// HUD, turns keys and the pointer into the hero's control slots, shows what
// the level reports, and ends the play with banners, results and the switch
// to the next screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/rect.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/hud.hpp"
#include "game/screens/letter_text.hpp"
#include "game/screens/play_level.hpp"
#include "game/screens/tutorial_plate.hpp"

class cFlyingPickups;
class cHero;

namespace Orvo {

// How the play ends; 0 while it runs.
enum EndState : int {
    END_NONE = 0,
    END_LIFE_LOST = 1,
    END_GAME_OVER = 2,
    END_LEVEL_WON = 3,
    END_TIME_OUT = 4,
    END_ITEMS_GATHERED = 5,
    END_GAME_WON = 6,
};

// The number of lucky stars a level's mask holds (bits 0-29).
int CountLevelStars(uint32_t mask);

// Lucky stars are numbered 0-29; the level's mask has no bit for others.
constexpr int kMaxLuckyStars = 30;

class cGame : public CBaseMenu, private PlayReports {
public:
    // Builds the play screen for the map and loads the level; see
    // loadFailed for a map that does not load.
    cGame(const std::string& uiName, uint8_t lastOfMap, uint8_t lastOfStage, const std::string& mapFile,
          uint8_t bonusLevel);
    ~cGame() override;

    // --- the screen -------------------------------------------------------
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    void KeyChar(char c) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override { MouseMove(x, y); }
    void ScreenMouseDown(int x, int y, int clickCount) override;
    void ScreenMouseUp(int x, int y, int clickCount) override;
    // Back from a box, a dialog or the window's lost focus: the hero's
    // controls become what the keys, the pad and the mouse hold now.
    void GotFocus() override;
    void OnButton(std::string name) override;

    // The level being played: its world and counters.
    cContext& Level() { return mLevel; }
    const cContext& Level() const { return mLevel; }

    // --- results ----------------------------------------------------------
    // Hides the lucky stars already taken in a regular level and counts
    // them; a bonus level's earlier stars are only noted, and given back
    // when its results are committed.
    void ApplyStarMasks();
    // Score, lives and stars into the profile; at most once.
    void CommitLevelResults();
    void ShowLevelResults();
    // The stars a bonus level awards for the context score.
    int BonusStarAward() const;
    void ShowBonusResults();
    // The profile to the next level.
    void AdvanceLevel();
    void HideBanners();
    // The tip of every tutorial guide of the level, on the "main" plate.
    void SetupTutorialPlate();
    // The level's story dialogue for one update; once it is over the HUD's
    // menu comes back and the skip button goes.
    void UpdateLevelStory();

    // --- input ------------------------------------------------------------
    // Opens the in-game menu (the dialog pauses play while it is open).
    void OpenGameMenu();
    void AppendTypedChar(char c);
    bool TypedCodeMatches(const char* code) const;

    // The current player's profile, or the temporary default one of a
    // test-map run without players (never saved).
    PlayerProfile& Profile();
    const PlayerProfile& Profile() const;
    // The star mask of the profile's current stage and level.
    uint32_t& CurrentStarMask();
    // The level's time limit in seconds (0 none).
    int TimeLimitSeconds() const;
    bool BannersAllShown() const;
    bool BannersAllDone() const;
    PowerUpPlate* FindActivePowerUp(int slot);
    // What the HUD shows of the play now.
    HudView BuildHudView() const;
    // The level's hero when it is the game's own (a stand-in of a test is
    // not), else null.
    cHero* Hero() const;
    // The story code says whether its dialogue runs: the hero ignores the
    // player's input meanwhile.
    void SetStoryActive(bool active) { storyActive = active; }
    // The pointer where it rests now, on the game's screen (the widget
    // manager's last position; after a change of the window's mode, where
    // the window system puts it on the new picture).
    void TakePresentPointer(bool askWindow);
    // After a change of the window mode the pointer's place on the picture
    // jumps though the mouse did not move, and while the level loading
    // screen was shown the pointer went where the player clicked there: at
    // the play's first update and after each such jump the pointer is read
    // anew and the hero takes it as its new reference, so neither switches
    // to mouse steering.
    void FollowScreenMapping();

private:
    // First of the members, so that the world outlives the others.
    cPlayLevel mLevel{*this};

public:
    // What the play screen shows, for those who look.
    sObject* MenuButton() const { return menuButton; }
    sObject* MenuSprite() const { return menuSprite; }
    sObject* SkipButton() const { return skipButton; }
    bool HudShown() const { return hudShown != 0; }
    const LetterText (&Banners() const)[3] { return banners; }
    const TutorialPlate& Tutorial() const { return tutorialPlate; }
    const cFlyingPickups* FlyingPickups() const { return flyingPickups.get(); }
    // The map could not be loaded (the reader's error in LoadError): the
    // screen reports it at its first idle update, asks for the world map
    // and then only waits to be replaced.
    bool LoadFailed() const { return loadFailed; }
    const std::string& LoadError() const { return loadError; }
    // What the player is told of a level whose map does not load: which
    // level, which file and whether it is missing or damaged.
    std::string LevelLoadProblem();

    // How the play ends (END_NONE while it runs); tests set one up.
    int GetEndState() const { return endState; }
    void SetEndState(int state) { endState = state; }
    // The level's results went into the profile; a test clears it to
    // commit again.
    bool ResultsCommitted() const { return resultsCommitted != 0; }
    void SetResultsCommitted(bool committed) { resultsCommitted = committed ? 1 : 0; }
    // Whether the level is the last of the world map and of its stage.
    void SetLastOf(uint8_t ofMap, uint8_t ofStage) { lastOfMap = ofMap, lastOfStage = ofStage; }
    // The pointer on the game's screen.
    int PointerX() const { return pointerX; }
    int PointerY() const { return pointerY; }
    // The HUD's layout from the UI database; tests give it stand-in fonts
    // and pictures.
    const HudLayout& Hud() const { return hud; }
    void SetHud(const HudLayout& layout) { hud = layout; }
    // The oxygen bar's fade, 0 (hidden) to 20.
    int OxygenFade() const { return oxygenFade; }
    void SetOxygenFade(int fade) { oxygenFade = fade; }
    // The power-ups running, in the order they were collected.
    int ActivePowerUpCount() const { return activePowerUpCount; }
    int ActivePowerUp(int i) const { return activePowerUps[i]; }
    const PowerUpPlate& PowerUp(int slot) const { return powerUps[slot]; }
    void SetPowerUpTimeLeft(int slot, int timeLeft) { powerUps[slot].timeLeft = timeLeft; }
    // The lucky stars of the level taken in earlier plays.
    int32_t StarsTakenBefore() const { return starsTakenBefore; }
    // The letters typed so far towards a code.
    const std::string& TypedCode() const { return typedCode; }

private:
    int pointerX = 0, pointerY = 0;
    int endState = END_NONE;
    uint8_t resultsCommitted = 0;
    uint8_t lastOfMap = 0, lastOfStage = 0;
    HudLayout hud;
    int oxygenFade = 0;  // 0-20
    int activePowerUps[POWER_COUNT] = {};  // slots in collection order
    int activePowerUpCount = 0;
    PowerUpPlate powerUps[POWER_COUNT];
    int32_t starsTakenBefore = 0;
    std::string typedCode;

    // The level's reports that the screen shows.
    void OnLevelReset() override;
    void OnLevelEvent(LevelEvent event) override;
    void OnItemTaken(cInstance& item) override;
    void RequestTutorialTip(const char* tipKey) override;
    bool IsTutorialMessageShown() const override;
    bool IsPlayStopped() const override;
    bool IsStoryActive() const override;
    int32_t PowerUpTimeLeft(int slot) const override;

    void ShowBanners(int event);
    void DrawFocusLostPause(Graphics* g);
    void StartPowerUp(int slot, int duration);
    void PressFresh();
    // Writes one of the hero's control slots and notes it.
    void SetControlSlot(int slot, bool pressed);
    // A key, pad button or mouse button let go while another widget had
    // the input never reached this screen: each slot is set from what is
    // held now, and no press waits to be taken for a confirmation.
    void TakeHeldControls();

    sObject* menuButton = nullptr;
    sObject* skipButton = nullptr;
    sObject* menuSprite = nullptr;
    // The window-to-game mapping of the pointer at the last update.
    Rect pointerDestRect, pointerSourceRect;
    // The pointer was last read before the play was shown (when the screen
    // was built, behind the level loading screen).
    uint8_t pointerBeforeShown = 1;
    // The pointer was taken by a button of the HUD or a box over the play
    // (the play paused) since the hero last followed it: its next place on
    // the play field is the hero's new reference, not a move.
    uint8_t pointerOffField = 0;
    uint8_t inputHeld = 0;
    uint8_t continueRequested = 0;
    // The hero's control slots this screen holds pressed, a bit a slot;
    // emptied when the level resets the hero.
    uint16_t slotsPressed = 0;
    // The screen had the input (the focus, a key or a button) before: a
    // later focus is a return to the play.
    bool hadInput = false;
    LetterText banners[3];
    uint8_t bannerPlate = 0;  // the banners shown end the play and sit on a plate
    TutorialPlate tutorialPlate;
    uint8_t bonusLevel = 0;
    BonusLayout bonusLayout;
    std::unique_ptr<cFlyingPickups> flyingPickups;
    uint8_t hudShown = 1;
    bool loadFailed = false;
    std::string loadError;
    std::string mapFileName;
    bool storyActive = false;
    PlayerProfile mTemporaryProfile;
    // The level a test map stands for (from "test.level" beside it), named
    // by the HUD and giving the stage; false when the map comes unnamed.
    bool testMapNamed = false;
    uint32_t testMapStage = 0, testMapLevel = 0;  // counted from 0
};

// The play screen while it exists.
cGame* GetPlayScreen();

// Typed codes, in the order they are tried.
extern const char* const kTypedCodes[];
extern const int kTypedCodeCount;

}  // namespace Orvo
