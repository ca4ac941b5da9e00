// The game's application object Orvo::GameApp: start-up from the UI
// database's configuration, the loading procedure, the screen table with the
// fade overlay, the music tracks, the image cursor and the exit; and the
// program-wide globals of the front end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/app/orvo_app_base.hpp"
#include "framework/app/test_switches.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/app_services.hpp"
#include "game/ui/object.hpp"
#include "platform/window/game_pad.hpp"

class cImageCache;
struct ScreensTestAccess;
struct StoryDialogue;

namespace Orvo {

class CBaseMenu;
class CFade;
class CLoadingMenuGame;
class Image;

enum ScreenId : int {
    SCREEN_LOADING = 0,
    SCREEN_SPLASH = 1,
    SCREEN_MAIN_MENU = 2,
    SCREEN_STORY = 3,
    SCREEN_DIAMOND_FIRST = 4,
    SCREEN_DIAMOND_LAST = 8,
    SCREEN_FINAL = 9,
    SCREEN_GAME_OVER = 10,
    SCREEN_WIN = 11,
    SCREEN_SHOP = 12,
    SCREEN_WORLD_MAP = 13,
    SCREEN_LOAD_LEVEL = 14,
    SCREEN_PLAY = 15,
    SCREEN_QUIT = 16,
    SCREEN_COUNT = 17,
};

// The game controller's button of each key binding (left, right, up, down,
// jump, slink, walk): the d-pad, A, B and X by default.
using PadBindings = std::array<Platform::PadButton, kKeyBindingCount>;
constexpr PadBindings kDefaultPadButtons = {Platform::PadButton::Left, Platform::PadButton::Right,
                                            Platform::PadButton::Up,   Platform::PadButton::Down,
                                            Platform::PadButton::A,    Platform::PadButton::B,
                                            Platform::PadButton::X};
// The buttons a binding may take: all but Back and Start, which stay the
// pause box's and the menus'.
constexpr Platform::PadButton kBindablePadButtons[] = {
    Platform::PadButton::A,  Platform::PadButton::B,    Platform::PadButton::X,    Platform::PadButton::Y,
    Platform::PadButton::Up, Platform::PadButton::Down, Platform::PadButton::Left, Platform::PadButton::Right};
// The setting that keeps them: the buttons' numbers, in binding order.
constexpr const char* kPadButtonsSetting = "PadButtons";
// The numbers of seven different bindable buttons, separated by spaces;
// false (and nothing changed) for anything else.
bool ReadPadBindings(const std::string& text, PadBindings& buttons);
std::string WritePadBindings(const PadBindings& buttons);
// The keys a pad's buttons press in a level: the buttons of the bindings
// those the player bound to run (left, right, up, down), jump, slink and
// walk (the default keys without a player); a button no binding has
// presses nothing, but Y, Back and Start keep their keys unless a binding
// takes Y.
Platform::PadKeyTable PadKeysOfPlayer(const PlayerProfile* profile, const PadBindings& buttons);

class GameApp : public OrvoAppBase {
public:
    // Opens the UI database, takes the size, name and version from its
    // configuration tree "Quoril", fills the rasteriser's span table and
    // notes test-map mode.
    GameApp();
    // Releases the configuration, the screens, the shared tables and the
    // overlay, then saves the profiles.
    ~GameApp() override;

    void Init() override;
    void LoadingThreadProc() override;
    void LoadingThreadCompleted() override;
    void GotFocus() override;
    void LostFocus() override;
    void HandleCmdLineParam(const std::string& name, const std::string& value) override;
    void UpdateFrames() override;
    // The scheduler's frame, unless the test switches draw only their screenshots.
    bool Redraw() override;
    void PreTerminate() override;
    // Shows the loading thread's error, if any, before shutting down.
    void Shutdown() override;
    // Tells the player of a problem in a message box under the game's name
    // (no "fatal error" words: the text says what happened and what follows).
    void TellPlayer(const std::string& text);

    // What the player is told when the game's sounds did not load: the
    // sound file that is missing or damaged as it lies in the game's folder,
    // or the sound the resource list does not name.
    std::string GameSoundProblem() const;

    // The folder the program was started in, when it then entered its data
    // folder elsewhere: player files left there by an earlier run are
    // copied to a player folder of its own.
    void SetStartFolder(const std::string& folder) { startFolder = folder; }

    const Platform::PadKeyTable& PadKeys() const { return padKeys; }
    const PadBindings& PadButtons() const { return padButtons; }
    void LoadPadButtons();
    void SavePadButtons();
    // Binding index takes the button; a binding that had it takes index's
    // old button, so that no two bindings share one.
    void BindPadButton(int index, Platform::PadButton button);
    // A dialog asking which pad button the player presses opens / closes.
    void PadButtonQuestionOpened() { padButtonAsked += 1; }
    void PadButtonQuestionClosed() { padButtonAsked -= 1; }

    CFade* Fade() const { return fade.get(); }
    // The screen of the id in the table, null when it has none (or the id
    // is out of range).
    CBaseMenu* Screen(int id) const;
    // Puts a screen into the table / takes it out (the caller adds it to or
    // removes it from the widget manager); the loading screen is published
    // while it is in the table.
    void PutScreen(int id, std::unique_ptr<CBaseMenu> screen);
    std::unique_ptr<CBaseMenu> TakeScreen(int id);

    // The loading thread's progress (0..1), written by that thread and shown
    // by the loading screen whenever it exists (also when it appears after
    // loading has ended).
    virtual void ReportLoadingProgress(float value) { loadingBarValue.store(value); }
    float LoadingProgress() const { return loadingBarValue.load(); }
    // Screen 0 while it exists.
    CLoadingMenuGame* LoadingScreen() const { return loadingScreen.load(); }
    // What the configuration tree could not give (the program cannot start).
    const std::string& ConfigError() const { return configError; }
    // Why the loading thread gave up, in words for the player.
    const std::string& LoadingError() const { return loadingError; }

private:
    friend struct ::ScreensTestAccess;

    std::string startFolder;  // empty: the data folder is the start folder
    // The keys the game controllers' buttons press now: in a level those
    // the current player bound, elsewhere the menus' (checked every update,
    // so a binding changed in the options or another player moves the pad's
    // buttons with it).
    Platform::PadKeyTable padKeys = Platform::DefaultPadKeys();
    // The pad's buttons of the key bindings, read from the settings at the
    // start and written when the options' controls close.
    PadBindings padButtons = kDefaultPadButtons;
    // While above 0, a dialog asks which pad button the player presses: each
    // button presses its own key (Platform::PadOwnKeys).
    int padButtonAsked = 0;

    // What the layers below the screens use of this application; published
    // from before the constructor's body to after the destructor's.
    AppGameServices services{*this};
    std::unique_ptr<CFade> fade;
    std::unique_ptr<CBaseMenu> screens[SCREEN_COUNT];
    std::atomic<float> loadingBarValue{0.0f};
    std::atomic<CLoadingMenuGame*> loadingScreen{nullptr};
    ObjectList configObjects;
    std::string configError;
    // Written by the loading thread before it requests the shutdown.
    std::string loadingError;
    TestSwitches testSwitches;
    // Made by the loading thread and published as gImageCache and
    // gStoryCharacters until the application ends.
    std::unique_ptr<cImageCache> imageCache;
    std::unique_ptr<StoryDialogue> storyCharacters;
};

extern GameApp* gGameApp;

// A data path as the player finds it in the game's folder: "DATA\\MAPS\\x"
// becomes "data/maps/x" (the game's data paths are lower case on disk); an
// absolute path keeps its case.
std::string PlayerDataPath(const std::string& dataPath);

// "test.map" in test-map mode, else empty.
extern std::string gTestMapName;
extern uint8_t gOption3D;
extern int gMusicTrack;
extern int gMusicPrevTrack;
// 0 while loading, 1 completed, 2 seen by the loading screen.
extern std::atomic<uint8_t> gLoadingDone;
extern uint8_t gGamePaused;
extern uint8_t gSavedPaused;
extern Image* gCursorImage;
extern int gCursorKind;

// Music tracks: 0 menu, 1-5 themes, 6 bonus.
void StartMenuMusic();
void LoadMusicThemes();
void PlayRandomTheme();
void PlayMusicTrack(int track);
void StopMusic();

void LoadCursorImage();
void SetGameCursor(int kind);
// Removes, deletes and clears every screen of the table, in table order.
void DeleteAllScreens();

}  // namespace Orvo
