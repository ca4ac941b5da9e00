// The careless-player search: random input made from a seed plays the real
// game through the application's own message handling on the headless
// window system, and checks what a player takes for granted after every
// update:
//   - in the level the cat moves and a life goes only after the player
//     steered it (a movement or action key, a mouse button on the play
//     field, the pointer moved on the play field); clicks on buttons,
//     Alt+Enter, Escape, a lost focus and the pointer's way to a button or a
//     box are no steering;
//   - a screen or box that waits for a key is left only after a press that
//     began on it, never by a modifier or Alt+Enter; the pause box opened at
//     "Ouch! Press a key" is no key, nor is closing it;
//   - a key, pad button or mouse button let go while a box or another
//     screen has the input is let go where it was pressed too: once the
//     player holds nothing, nothing steers the cat;
//   - Alt+Enter switches the window mode and nothing else;
//   - a click on a button acts as that button only;
//   - the game's pointer is where the window's pointer is, in a window and
//     full screen at desktops of 4:3, 5:4, 16:9 and 16:10.
// Level seeds play level 1-2 of the sample data, its pause box, results and
// world map; screen seeds start on the main menu, the world map, a dialog of
// the main menu (options, highscores, players, a new name), the level
// results, the loading screen's "Press a key" or the play's "Ouch! Press a
// key", and go wherever their input leads.
//
// Each seed is made into a script, one act a line (after the desktop and
// where the seed before left the pointer), which the search plays as it
// writes it; a failing seed's script is printed and written to
// "careless-failure-SEED.txt" (in ORVO_CARELESS_SCRIPT_DIR, else in the
// folder the tests started in). Kept in careless_scripts/, such a script is
// played again by every run. The suites' shards run a few hundred seeds (the
// sanitizer build a quarter of them);
// ORVO_CARELESS_SEEDS=N runs N seeds a shard instead
// (ORVO_CARELESS_FIRST_SEED=S from seed S). The seeds in
// careless_player_seeds.txt (one a line, '#' comments) run every time too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <typeinfo>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "game/hero/hero.hpp"
#include "game/screens/base_dialog.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/level_up.hpp"
#include "game/screens/load_level.hpp"
#include "game/screens/main_menu.hpp"
#include "game/screens/map_menu.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/obj_button.hpp"
#include "game/world/math_helpers.hpp"
#include "platform/files/files.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/window/keys.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/address_sanitizer.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/screens_test_access.hpp"
#include "tests/support/ui_test_access.hpp"

namespace CarelessSearchTest {

using namespace Orvo;
namespace Vk = Platform::Vk;

constexpr int kPauseDialogId = 107;
constexpr int kResultsDialogId = 108;
constexpr int kShards = 4;
// The sanitizer build plays the first quarter of the same seeds: there the
// search looks for memory and undefined-behaviour faults along the scripts
// the plain build plays in full, at some ten times the cost a script.
constexpr int kSeedsPerShard = kUnderAddressSanitizer ? 12 : 50;
constexpr int kScreenSeedsPerShard = kUnderAddressSanitizer ? 10 : 40;

// The folder the tests started in, taken before a test enters its own.
const std::string gStartFolder = [] {
    char path[4096];
    return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}();

// A small generator of its own, so that a seed's script never changes with
// the library's.
struct SeedRandom {
    uint64_t state;
    explicit SeedRandom(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    }
    int Below(int n) { return n <= 0 ? 0 : int(Next() % uint32_t(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
};

struct Desktop {
    int width, height;
};
const Desktop kDesktops[] = {{1024, 768}, {1280, 1024}, {1920, 1080}, {1680, 1050}};

// Where a screen seed starts.
const char* const kScreenStarts[] = {"menu",       "map",        "dialog 101", "dialog 102", "dialog 103",
                                     "dialog 106", "results",    "ouch",       "loading"};

// What an act did, for the level's checks.
enum class Steer { None, Maybe };

// Stands between a button or a check box and its listener and hears what
// it says.
class ButtonSpy : public sListener {
public:
    ButtonSpy(sListener* real, std::vector<std::string>& heard) : mReal(real), mHeard(heard) {}
    void OnButton(std::string name) override
    {
        mHeard.push_back(name);
        mReal->OnButton(name);
    }
    void OnCloseRequest(std::string name) override { mReal->OnCloseRequest(name); }
    void OnCheckbox(std::string name, bool checked) override
    {
        mHeard.push_back(name);
        mReal->OnCheckbox(name, checked);
    }
    void OnBarChanged(std::string name, float value) override { mReal->OnBarChanged(name, value); }
    void OnListSelect(std::string list, std::string item) override { mReal->OnListSelect(list, item); }

private:
    sListener* mReal;
    std::vector<std::string>& mHeard;
};

class CarelessSearch {
public:
    CarelessSearch()
    {
        gOptionFullScreen = 0;
        EXPECT_TRUE(AddProfile("Careless"));
        app.Init();
        app.StartLoadingThread();
        app.WaitForLoadingThread();
        Run(5);
        app.headless->InjectActivate(true);
        Run(1);
        startProfile = *gCurrentProfile;
        startCustomCursor = gOptionCustomCursor;
    }
    ~CarelessSearch() { app.EndLoadingThread(); }

    // A level seed: level 1-2 with careless input, or with anything.
    void PlayLevel(uint64_t seed)
    {
        SeedRandom random(seed);
        Begin("seed " + std::to_string(seed));
        if (!Do(DesktopLine(random)) || !Do(PointerLine()))
            return;
        const bool careless = random.Below(3) != 0;
        if (!Do(careless ? "start level careless" : "start level anything"))
            return;
        // The level's checks end with the play.
        for (int step = 0; step < 40 && Going(); ++step) {
            Do(Choose(random, careless ? 8 : 14));
            if (PlayScreen() == nullptr || PlayScreen()->Hero() == nullptr)
                break;
        }
        Finish(seed);
    }

    // A screen seed: a start of kScreenStarts and anything from there.
    void PlayScreens(uint64_t seed)
    {
        SeedRandom random(seed);
        Begin("seed " + std::to_string(seed) + " (screens)");
        if (!Do(DesktopLine(random)) || !Do(PointerLine()))
            return;
        if (!Do(std::string("start ") + kScreenStarts[random.Below(int(std::size(kScreenStarts)))]))
            return;
        for (int step = 0; step < 25 && Going(); ++step)
            Do(Choose(random, 15));
        Finish(seed);
    }

    // A script as PlayLevel and PlayScreens write them.
    void Replay(const std::string& name, const std::string& script)
    {
        Begin(name);
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line) && Going())
            if (!line.empty() && line[0] != '#')
                Do(line);
    }

    std::string Script() const { return "\n--- script (" + title + ") ---\n" + script + "---"; }

private:
    cGame* PlayScreen() { return dynamic_cast<cGame*>(app.Screen(SCREEN_PLAY)); }
    // The play screen once shown: the loading screen builds it unseen.
    cGame* ShownPlay()
    {
        cGame* game = PlayScreen();
        return game != nullptr && game->mWidgetManager != nullptr ? game : nullptr;
    }

    void Begin(const std::string& name)
    {
        title = name;
        script.clear();
        steered = true;
        level = false;
        app.exitCodes.clear();
    }
    bool Failed() const { return ::testing::Test::HasFailure(); }
    bool Going() { return !Failed() && app.exitCodes.empty(); }
    // A failing seed's script, written out to be kept.
    void Finish(uint64_t seed)
    {
        if (!Failed())
            return;
        const char* dir = std::getenv("ORVO_CARELESS_SCRIPT_DIR");
        const std::string path = (dir != nullptr && *dir != '\0' ? std::string(dir) : gStartFolder) +
                                 "/careless-failure-" + std::to_string(seed) + ".txt";
        std::ofstream out(path);
        out << "# " << title << "\n" << script;
        std::printf("the failing script is written to %s\n", path.c_str());
    }

    std::string DesktopLine(SeedRandom& random)
    {
        const Desktop desktop = kDesktops[random.Below(4)];
        const bool fullScreen = random.Below(2) == 0;
        return "desktop " + std::to_string(desktop.width) + " " + std::to_string(desktop.height) +
               (fullScreen ? " full" : " window");
    }

    // Where the seed before left the pointer, in the window; a replay
    // brings it there.
    std::string PointerLine()
    {
        if (!pointerKnown)
            return "pointer none";
        return "pointer " + std::to_string(app.headless->PointerX()) + " " + std::to_string(app.headless->PointerY());
    }

    // Updates, checking the pointer after each.
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i) {
            app.PumpMessages();
            app.Tick();
            CheckPointer();
            if (trace) {
                const std::string now = Where();
                if (now != traced)
                    std::printf("    now %s\n", now.c_str());
                traced = now;
            }
        }
    }
    template <typename Condition>
    bool RunUntil(Condition done, int limit = 2000)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Run(1);
        return done();
    }

    // The game's pointer is the window's, mapped onto the game's picture.
    void CheckPointer()
    {
        if (!pointerKnown)
            return;
        int x = app.headless->PointerX(), y = app.headless->PointerY();
        app.widgetManager->RemapMouse(x, y);
        EXPECT_EQ(app.widgetManager->mLastMouseX, x) << Script();
        EXPECT_EQ(app.widgetManager->mLastMouseY, y) << Script();
    }

    // A point of the game's picture in the window's coordinates.
    void ToWindow(int gx, int gy, int& wx, int& wy) const
    {
        const Rect& window = app.widgetManager->mMouseSourceRect;
        const Rect& game = app.widgetManager->mMouseDestRect;
        wx = gx, wy = gy;
        if (game.mWidth <= 0 || game.mHeight <= 0)
            return;
        // The first window pixel that maps onto the game pixel.
        wx = window.mX + int((int64_t(gx - game.mX) * window.mWidth + game.mWidth - 1) / game.mWidth);
        wy = window.mY + int((int64_t(gy - game.mY) * window.mHeight + game.mHeight - 1) / game.mHeight);
    }

    // --- starts -------------------------------------------------------------

    void SetDesktop(int width, int height, bool fullScreen)
    {
        Platform::DesktopInfo info;
        info.width = info.workWidth = width;
        info.height = info.workHeight = height;
        app.headless->SetDesktop(info);
        if (app.windowed == fullScreen) {
            app.SwitchScreenMode(!fullScreen);
            Run(2);
        }
    }

    // Nothing of the seed before is left: its boxes, its screens, its
    // overlay; the player as at the start of level 1-2.
    void Clear()
    {
        while (!app.dialogs.empty())
            app.KillDialog(app.dialogs.begin()->first);
        for (int id = 0; id < SCREEN_COUNT; ++id)
            if (app.Screen(id) != nullptr)
                SwitchScreen(id, -1);
        app.ProcessDeferredDeletes();
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        // The level's chance as in every run of the seed.
        gRandomState = kRandomSeed;
        // The player and the options as at the start, whatever the seed
        // before did to them.
        if (gProfiles.size() != 1 || gCurrentProfile == nullptr ||
            std::string(gCurrentProfile->name) != startProfile.name) {
            ClearProfiles();
            gCurrentProfile = nullptr;
            EXPECT_TRUE(AddProfile(startProfile.name));
        }
        *gCurrentProfile = startProfile;
        if (gOptionCustomCursor != startCustomCursor) {
            gOptionCustomCursor = startCustomCursor;
            app.EnableCustomCursors(gOptionCustomCursor != 0);
        }
        PlayerProfile& p = *gCurrentProfile;
        p.newGame = 0;
        p.lives = 3;
        p.score = 0;
        p.currentStage = p.furthestStage = 0;
        p.currentLevel = p.furthestLevel = 1;
        p.shopOfferState = 2;
        // A careless click in the options may have bound keys anew.
        std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), p.keys);
        gGamePaused = 0;
        pressedOn = nullptr;
    }

    // Straight to a screen, the overlay idle and behind it as after a
    // screen change.
    template <typename Screen>
    Screen* Show(int id)
    {
        Screen* screen = app.ShowScreen<Screen>(id);
        app.widgetManager->SendToBack(app.Fade());
        return screen;
    }

    bool Start(const std::string& where)
    {
        Clear();
        if (where == "menu" || where.rfind("dialog ", 0) == 0) {
            auto* menu = Show<CMainMenu>(SCREEN_MAIN_MENU);
            EXPECT_NE(menu, nullptr) << Script();
            if (menu == nullptr)
                return false;
            app.widgetManager->SetFocus(menu);
            Run(2);
            if (where != "menu") {
                const bool opened = menu->OpenDialog(std::stoi(where.substr(7)));
                EXPECT_TRUE(opened) << Script();
                if (!opened)
                    return false;
            }
            Now();
            return true;
        }
        if (where == "map") {
            auto* map = Show<CMapMenu>(SCREEN_WORLD_MAP);
            EXPECT_NE(map, nullptr) << Script();
            if (map == nullptr)
                return false;
            app.widgetManager->SetFocus(map);
            Now();
            return true;
        }
        if (!ReachLoaded())
            return false;
        if (where == "loading")
            return true;
        if (!ReachPlay())
            return false;
        if (where == "level") {
            level = true;
            steered = false;
            cGame* game = PlayScreen();
            lives = game->Level().GetLives();
            catX = game->Hero()->GetX(), catY = game->Hero()->GetY();
            return true;
        }
        // The level ended for the cat with no input: won or a life lost.
        cGame* game = PlayScreen();
        InstanceFields(game->Hero()).flags &= uint16_t(~INSTANCE_ENABLED);
        if (where == "results") {
            game->Level().OnLevelWon();
            const bool shown = RunUntil([&] { return app.GetDialog(kResultsDialogId) != nullptr; }, 1000);
            EXPECT_TRUE(shown) << Script();
            Now();
            return shown;
        }
        EXPECT_EQ(where, "ouch") << Script();
        game->Level().OnLifeLost();
        const bool waits = RunUntil([&] { return game->BannersAllShown(); }, 1000);
        EXPECT_TRUE(waits) << Script();
        return waits;
    }

    // The loading screen of level 1-2 says "Press a key".
    bool ReachLoaded()
    {
        auto* map = Show<CMapMenu>(SCREEN_WORLD_MAP);
        EXPECT_NE(map, nullptr) << Script();
        if (map == nullptr)
            return false;
        app.widgetManager->SetFocus(map);
        map->StartMapLevel();
        const bool loaded = RunUntil([&] {
            auto* loading = dynamic_cast<CLoadLevel*>(app.Screen(SCREEN_LOAD_LEVEL));
            return loading != nullptr && loading->State() == LOAD_DONE && GetFadeState() == FADE_IDLE;
        });
        EXPECT_TRUE(loaded) << Script();
        if (loaded)
            app.widgetManager->SetFocus(app.Screen(SCREEN_LOAD_LEVEL));
        return loaded;
    }

    // From "Press a key" into the level, the cat standing.
    bool ReachPlay()
    {
        Key(Vk::Return, 3);
        const bool playing = RunUntil([&] { return PlayScreen() != nullptr && GetFadeState() == FADE_IDLE; });
        EXPECT_TRUE(playing) << Script();
        if (!playing)
            return false;
        app.widgetManager->SetFocus(PlayScreen());
        Run(150);
        if (PlayScreen()->Hero() == nullptr)
            return false;
        // The cat stands: its place has not changed for 30 updates.
        float x = 0, y = 0;
        int still = 0;
        const bool stands = RunUntil([&] {
            const cHero& cat = *PlayScreen()->Hero();
            still = cat.GetX() == x && cat.GetY() == y ? still + 1 : 0;
            x = cat.GetX(), y = cat.GetY();
            return still >= 30;
        });
        EXPECT_TRUE(stands) << Script();
        return stands;
    }

    // --- input --------------------------------------------------------------

    // What a key press began on: who had the keys and how the play stood.
    struct PressPlace {
        const Widget* keys = nullptr;
        int endState = -1;
        bool operator==(const PressPlace& o) const { return keys == o.keys && endState == o.endState; }
    };
    PressPlace Place()
    {
        return {app.widgetManager->mFocusWidget, ShownPlay() != nullptr ? ShownPlay()->GetEndState() : -1};
    }

    void Press(uint8_t key)
    {
        if (trace)
            std::printf("    press %d\n", key);
        pressedOn = std::make_unique<PressPlace>(Place());
        app.headless->InjectKeyDown(key);
    }
    // A release where the press did not begin goes on with nothing.
    void Release(uint8_t key)
    {
        if (pressedOn == nullptr || *pressedOn == Place()) {
            app.headless->InjectKeyUp(key);
            Run(1);
            pressedOn = nullptr;
            return;
        }
        pressedOn = nullptr;
        const Standing before = Now();
        const std::string where = trace ? Where() : "";
        app.headless->InjectKeyUp(key);
        Run(1);
        const Standing after = Now();
        if (trace)
            std::printf("  key %d let go elsewhere: %s -> %s\n", key, where.c_str(), Where().c_str());
        EXPECT_TRUE(after == before) << "a key let go where it was not pressed goes on with nothing: "
                                     << Describe(before) << " then " << Describe(after) << Script();
    }
    // A pad or mouse button let go: under a box that opened meanwhile it
    // goes on with nothing.
    template <typename Act>
    void LetGo(const PressPlace& pressed, Act letGo, const char* what)
    {
        if (pressed == Place()) {
            letGo();
            Run(1);
            return;
        }
        const Standing before = Now();
        letGo();
        Run(1);
        const Standing after = Now();
        EXPECT_TRUE(after == before) << what << " let go under a box goes on with nothing: " << Describe(before)
                                     << " then " << Describe(after) << Script();
    }
    void Hold(uint8_t key, int held, int from = 0)
    {
        for (int i = from; i < from + held; ++i) {
            Run(1);
            if (i >= 50 && i % 3 == 0) {
                app.headless->InjectKeyDown(key, false, true);
                if (trace)
                    std::printf("    repeat %d\n", key);
            }
        }
    }
    void Key(uint8_t key, int held)
    {
        Press(key);
        Hold(key, held);
        Release(key);
    }

    void MoveTo(int gx, int gy)
    {
        int wx, wy;
        ToWindow(gx, gy, wx, wy);
        app.headless->InjectMouseMove(wx, wy);
        pointerKnown = true;
    }
    void ClickAt(int gx, int gy, int button)
    {
        int wx, wy;
        ToWindow(gx, gy, wx, wy);
        app.headless->InjectMouseMove(wx, wy);
        Run(1);
        app.headless->InjectMouseButton(button, true, wx, wy);
        Run(1);
        app.headless->InjectMouseButton(button, false, wx, wy);
        pointerKnown = true;
    }

    // The visible buttons of the box or screen that has the input.
    std::vector<sObjButton*> Buttons()
    {
        std::vector<sObjButton*> found;
        for (sObjButton* button : ButtonsOf(app.widgetManager->mFocusWidget))
            if (button->IsVisible() && button->State() != sObjButton::STATE_DISABLED)
                found.push_back(button);
        return found;
    }
    static std::vector<sObjButton*> ButtonsOf(Widget* widget)
    {
        std::vector<sObjButton*> found;
        const ObjectList* list = nullptr;
        if (auto* dialog = dynamic_cast<CBaseDialog*>(widget))
            list = &dialog->Objects();
        else if (auto* menu = dynamic_cast<CBaseMenu*>(widget))
            list = &menu->Objects();
        if (list != nullptr)
            for (const auto& object : *list)
                if (auto* button = dynamic_cast<sObjButton*>(object.get()))
                    found.push_back(button);
        return found;
    }
    sObjButton* FindButton(const std::string& name)
    {
        for (sObjButton* button : Buttons())
            if (button->name == name)
                return button;
        return nullptr;
    }

    // Every button of every screen and box reports to a spy first.
    void SpyOnButtons()
    {
        std::vector<Widget*> widgets;
        for (int id = 0; id < SCREEN_COUNT; ++id)
            widgets.push_back(app.Screen(id));
        for (const auto& [id, dialog] : app.dialogs)
            widgets.push_back(dialog);
        for (Widget* widget : widgets)
            for (sObjButton* button : ButtonsOf(widget))
                if (button->Listener() != nullptr && dynamic_cast<ButtonSpy*>(button->Listener()) == nullptr) {
                    spies.push_back(std::make_unique<ButtonSpy>(button->Listener(), heard));
                    UiTestAccess::Of(*button).listener = spies.back().get();
                }
    }

    // A click on the named button of what has the input; CheckClick then
    // tells whether it acted as that button, once, and as no other.
    // A button gone meanwhile is no fault where the act allows it.
    void ClickButton(const std::string& name, bool mayBeGone = false)
    {
        sObjButton* button = FindButton(name);
        EXPECT_TRUE(button != nullptr || mayBeGone) << "no button " << name << " to click" << Script();
        if (button == nullptr)
            return;
        SpyOnButtons();
        heard.clear();
        clicked = name;
        clickSettled = !Settling();
        if (trace)
            std::printf("    click %s\n", name.c_str());
        ClickAt(button->x + std::abs(button->width) / 2, button->y + std::abs(button->height) / 2, 1);
    }
    void CheckClick()
    {
        if (clicked.empty())
            return;
        std::string said;
        for (const std::string& b : heard)
            said += " " + b;
        EXPECT_LE(heard.size(), 1u) << "a click on " << clicked << " acted as:" << said << Script();
        for (const std::string& b : heard)
            EXPECT_EQ(b, clicked) << "a click on " << clicked << " acted as another button" << Script();
        if (clickSettled) {
            EXPECT_EQ(heard.size(), 1u) << "a click on " << clicked << " acted as:" << said << Script();
        }
        heard.clear();
        clicked.clear();
    }

    bool InPlay()
    {
        cGame* game = PlayScreen();
        return game != nullptr && app.widgetManager->mFocusWidget == game && gGamePaused == 0;
    }

    // What a key that goes on with nothing leaves as it was: the screens,
    // the boxes and who has the keys, the screen change asked for, how the
    // play stands. Taken once the boxes and the screen stand still.
    struct Standing {
        std::vector<const void*> screens;
        int dialogs = 0;
        const Widget* keys = nullptr;
        int requested = -1;
        int endState = -1;
        // Compared as after == before. While the play ran before, the
        // steered cat may end it meanwhile; once it had ended the play waits
        // for a key.
        bool operator==(const Standing& o) const
        {
            return screens == o.screens && dialogs == o.dialogs && keys == o.keys && requested == o.requested &&
                   (endState == o.endState || o.endState == END_NONE);
        }
    };
    bool Settling()
    {
        if (GetFadeState() != FADE_IDLE)
            return true;
        for (const auto& [id, dialog] : app.dialogs)
            if (auto* box = dynamic_cast<CBaseDialog*>(dialog); box != nullptr && (box->Fade().direction != 0 || box->Closing()))
                return true;
        // The map's token on its way into a level, or a purchase about to
        // be offered.
        auto* map = dynamic_cast<CMapMenu*>(app.Screen(SCREEN_WORLD_MAP));
        if (map != nullptr && map->mWidgetManager != nullptr &&
            (map->StartRequested() || map->GetMapState() == MAP_STATE_OFFER || map->GetMapState() == MAP_STATE_ENTERING))
            return true;
        return false;
    }
    Standing Now()
    {
        // A screen may open a box of its own at the update after its
        // overlay cleared.
        RunUntil([&] { return !Settling(); }, 200);
        Run(1);
        RunUntil([&] { return !Settling(); }, 200);
        Standing now;
        for (int id = 0; id < SCREEN_COUNT; ++id) {
            CBaseMenu* screen = app.Screen(id);
            now.screens.push_back(screen != nullptr && screen->mWidgetManager != nullptr ? screen : nullptr);
        }
        now.dialogs = app.GetDialogCount();
        now.keys = app.widgetManager->mFocusWidget;
        now.requested = app.RequestedTo();
        now.endState = ShownPlay() != nullptr ? ShownPlay()->GetEndState() : -1;
        return now;
    }
    std::string Describe(const Standing& s)
    {
        std::ostringstream out;
        out << "dialogs " << s.dialogs << " keys " << s.keys << " requested " << s.requested << " end " << s.endState;
        return out.str();
    }

    // --- the script ---------------------------------------------------------

    // What opens a box over what has the input: Escape, the Pause key, the
    // pad's Start or (where the mouse is free) a click on one of its
    // buttons.
    std::string Opener(SeedRandom& random, bool mouseFree)
    {
        const int kind = random.Below(mouseFree ? 4 : 3);
        if (kind == 0)
            return "escape";
        if (kind == 1)
            return "pause";
        if (kind == 2)
            return "pad-start";
        const std::vector<sObjButton*> buttons = Buttons();
        return buttons.empty() ? "escape" : buttons[size_t(random.Below(int(buttons.size())))]->name;
    }
    void OpenBox(const std::string& opener)
    {
        if (opener == "pad-start") {
            app.headless->InjectPadButton(0, Platform::PadButton::Start, true);
            Run(2);
            app.headless->InjectPadButton(0, Platform::PadButton::Start, false);
        } else if (opener == "escape" || opener == "pause") {
            const uint8_t key = opener == "escape" ? Vk::Escape : Vk::Pause;
            app.headless->InjectKeyDown(key);
            Run(2);
            app.headless->InjectKeyUp(key);
        } else {
            // The key or pad button held may have taken the button away.
            ClickButton(opener, true);
        }
        Run(1);
    }

    // One act, as a line of the script: one of the first `kinds` kinds
    // (8: only what steers nothing in the level, 14: anything, 15: keys held
    // across clicks too).
    std::string Choose(SeedRandom& random, int kinds)
    {
        std::ostringstream act;
        switch (random.Below(kinds)) {
        case 0: {  // a button of what has the input (the HUD's Menu in play)
            const std::vector<sObjButton*> buttons = Buttons();
            if (buttons.empty())
                act << "nothing";
            else
                act << "click " << buttons[size_t(random.Below(int(buttons.size())))]->name;
            break;
        }
        case 1:
            act << "alt+enter " << random.Between(1, 3);
            break;
        case 2:
            act << "escape " << random.Between(1, 90);
            break;
        case 3:
            act << "focus-away " << random.Between(1, 200);
            break;
        case 4: {  // a modifier held
            const uint8_t modifiers[] = {Vk::Menu, Vk::Control, Vk::Shift};
            const uint8_t key = modifiers[random.Below(3)];
            act << "hold " << int(key) << " " << random.Between(1, 120);
            break;
        }
        case 5:
            act << "rest " << random.Between(1, 150);
            break;
        case 6: {  // the pointer brought to a button without a click
            const std::vector<sObjButton*> buttons = Buttons();
            if (buttons.empty()) {
                act << "nothing";
                break;
            }
            act << "point " << buttons[size_t(random.Below(int(buttons.size())))]->name;
            act << " " << random.Between(1, 40);
            break;
        }
        case 7: {  // a key that steers nothing, held across whatever comes
            const uint8_t keys[] = {'X', Vk::F1, Vk::Tab, 'Q'};
            const uint8_t key = keys[random.Below(4)];
            act << "hold " << int(key) << " " << random.Between(1, 200);
            break;
        }
        case 8: {  // a click anywhere
            const int x = random.Between(0, 799), y = random.Between(0, 599);
            act << "click-at " << x << " " << y << " " << (random.Below(4) == 0 ? 2 : 1);
            break;
        }
        case 9: {  // the pointer nudged or swept
            const int moves = random.Between(1, 12);
            int x = random.Between(0, 799), y = random.Between(0, 599);
            act << "sweep";
            for (int i = 0; i < moves; ++i) {
                x = std::clamp(x + random.Between(-60, 60), 0, 799);
                y = std::clamp(y + random.Between(-60, 60), 0, 599);
                act << " " << x << "," << y;
            }
            break;
        }
        case 10: {  // a movement key held
            const uint8_t keys[] = {Vk::Left, Vk::Right, Vk::Up, Vk::Down, Vk::Space, Vk::Return};
            act << "hold " << int(keys[random.Below(6)]) << " " << random.Between(1, 150);
            break;
        }
        case 11: {  // a key held while a box opens, let go under it
            const uint8_t keys[] = {Vk::Left, Vk::Right, Vk::Up, Vk::Space, Vk::Control, Vk::Return, 'X'};
            act << "let-go-under " << int(keys[random.Below(7)]) << " " << random.Between(1, 40) << " "
                << Opener(random, true) << " " << random.Between(1, 80);
            break;
        }
        case 12: {  // a pad button held while a box opens, let go under it
            const Platform::PadButton buttons[] = {Platform::PadButton::Left, Platform::PadButton::Right,
                                                   Platform::PadButton::A, Platform::PadButton::B,
                                                   Platform::PadButton::X};
            act << "pad-let-go-under " << int(buttons[random.Below(5)]) << " " << random.Between(1, 40) << " "
                << Opener(random, true) << " " << random.Between(1, 80);
            break;
        }
        case 13: {  // a mouse button pressed anywhere, let go under a box
            const int x = random.Between(0, 799), y = random.Between(0, 599);
            act << "click-under " << x << " " << y << " " << (random.Below(3) == 0 ? 2 : 1) << " "
                << random.Between(1, 40) << " " << Opener(random, false) << " " << random.Between(1, 80);
            break;
        }
        default: {  // a key held while a button is clicked, let go later
            const uint8_t keys[] = {Vk::Return, Vk::Space, Vk::Escape, 'X', Vk::Menu};
            const uint8_t key = keys[random.Below(5)];
            const int before = random.Between(1, 40);
            const std::vector<sObjButton*> buttons = Buttons();
            if (buttons.empty()) {
                act << "nothing";
                break;
            }
            act << "hold-across " << int(key) << " " << before << " "
                << buttons[size_t(random.Below(int(buttons.size())))]->name << " " << random.Between(1, 120);
            break;
        }
        }
        act << " then " << random.Between(1, 30);
        return act.str();
    }

    // Plays one line of a script; false where the play cannot go on.
    bool Do(const std::string& line)
    {
        script += line + "\n";
        // The updates after the act end the line: "then N".
        const size_t thenAt = line.rfind(" then ");
        const int after = thenAt == std::string::npos ? 1 : std::max(1, std::atoi(line.c_str() + thenAt + 6));
        std::istringstream in(line.substr(0, thenAt));
        std::string verb;
        in >> verb;
        const bool inPlay = InPlay();
        const cGame* ouchUnderBox = OuchUnderPauseBox();
        Steer steer = Steer::None;
        bool going = true;
        if (verb == "desktop") {
            int width = 0, height = 0;
            std::string mode;
            in >> width >> height >> mode;
            SetDesktop(width, height, mode == "full");
        } else if (verb == "start") {
            std::string where, rest;
            in >> where;
            std::getline(in, rest);
            if (where == "dialog")
                where += rest;
            going = Start(where);
        } else if (verb == "pointer") {
            int x = 0, y = 0;
            if (in >> x >> y && (!pointerKnown || x != app.headless->PointerX() || y != app.headless->PointerY())) {
                app.headless->InjectMouseMove(x, y);
                pointerKnown = true;
                Run(1);
            }
        } else if (verb == "nothing") {
        } else if (verb == "click") {
            std::string name;
            in >> name;
            ClickButton(name);
            if (name != "btnMenu" && name != "btnContinue" && name != "btnOptions")
                steer = Steer::Maybe;  // restart, to the menu, next level: the play changes
        } else if (verb == "alt+enter") {
            int held = 1;
            in >> held;
            const Standing before = Now();
            const bool windowed = app.windowed;
            app.headless->InjectKeyDown(Vk::Menu);
            app.headless->InjectKeyDown(Vk::Return);
            Run(held);
            app.headless->InjectKeyUp(Vk::Return);
            app.headless->InjectKeyUp(Vk::Menu);
            Run(1);
            EXPECT_NE(app.windowed, windowed) << "Alt+Enter switches the window " << Script();
            const Standing after = Now();
            EXPECT_TRUE(after == before) << "Alt+Enter leaves the game as it was: " << Describe(before) << " then "
                                         << Describe(after) << " " << Script();
        } else if (verb == "escape") {
            int held = 1;
            in >> held;
            Key(Vk::Escape, held);
        } else if (verb == "focus-away") {
            int away = 1;
            in >> away;
            app.headless->InjectActivate(false);
            Run(away);
            app.headless->InjectActivate(true);
        } else if (verb == "hold") {
            int key = 0, held = 1;
            in >> key >> held;
            if (key == Vk::Menu || key == Vk::Control || key == Vk::Shift) {
                const Standing before = Now();
                Key(uint8_t(key), held);
                // Ctrl and Shift are the level's slink and walk keys.
                if (inPlay && key != Vk::Menu)
                    steer = Steer::Maybe;
                const Standing after = Now();
                EXPECT_TRUE(after == before) << "a modifier goes on with nothing: " << Describe(before) << " then "
                                             << Describe(after) << " " << Script();
            } else if (key == 'X' || key == Vk::F1 || key == Vk::Tab || key == 'Q') {
                Key(uint8_t(key), held);
                // Letters go on at "Press a key": the play changes.
                if (PlayScreen() != nullptr && PlayScreen()->GetEndState() != END_NONE)
                    steer = Steer::Maybe;
            } else {
                Key(uint8_t(key), held);
                steer = Steer::Maybe;
            }
        } else if (verb == "rest") {
            int rest = 1;
            in >> rest;
            Run(rest);
        } else if (verb == "point") {
            std::string name;
            int rest = 1;
            in >> name >> rest;
            if (const sObjButton* button = FindButton(name))
                MoveTo(button->x + std::abs(button->width) / 2, button->y + std::abs(button->height) / 2);
            else
                ADD_FAILURE() << "no button " << name << " to point at" << Script();
            Run(rest);
        } else if (verb == "click-at") {
            int x = 0, y = 0, button = 1;
            in >> x >> y >> button;
            ClickAt(x, y, button);
            steer = Steer::Maybe;
        } else if (verb == "sweep") {
            std::string point;
            while (in >> point) {
                int x = 0, y = 0;
                char comma = 0;
                std::istringstream(point) >> x >> comma >> y;
                MoveTo(x, y);
                Run(1);
            }
            steer = Steer::Maybe;
        } else if (verb == "let-go-under") {
            int key = 0, before = 1, after = 1;
            std::string opener;
            in >> key >> before >> opener >> after;
            Press(uint8_t(key));
            Hold(uint8_t(key), before);
            OpenBox(opener);
            Hold(uint8_t(key), after, before);
            Release(uint8_t(key));
            steer = Steer::Maybe;
        } else if (verb == "pad-let-go-under") {
            int button = 0, before = 1, after = 1;
            std::string opener;
            in >> button >> before >> opener >> after;
            const auto padButton = Platform::PadButton(std::clamp(button, 0, Platform::kPadButtonCount - 1));
            const PressPlace pressed = Place();
            app.headless->InjectPadButton(0, padButton, true);
            Run(before);
            OpenBox(opener);
            Run(after);
            LetGo(pressed, [&] { app.headless->InjectPadButton(0, padButton, false); }, "the pad's button");
            steer = Steer::Maybe;
        } else if (verb == "click-under") {
            int x = 0, y = 0, button = 1, before = 1, after = 1;
            std::string opener;
            in >> x >> y >> button >> before >> opener >> after;
            int wx, wy;
            ToWindow(x, y, wx, wy);
            app.headless->InjectMouseMove(wx, wy);
            pointerKnown = true;
            Run(1);
            const PressPlace pressed = Place();
            app.headless->InjectMouseButton(button, true, wx, wy);
            Run(before);
            OpenBox(opener);
            Run(after);
            LetGo(pressed, [&] { app.headless->InjectMouseButton(button, false, app.headless->PointerX(), app.headless->PointerY()); },
                  "the mouse button");
            steer = Steer::Maybe;
        } else if (verb == "hold-across") {
            int key = 0, before = 1, after = 1;
            std::string name;
            in >> key >> before >> name >> after;
            Press(uint8_t(key));
            Hold(uint8_t(key), before);
            // The key itself may have taken the button's box away.
            ClickButton(name, true);
            Hold(uint8_t(key), after, before);
            Release(uint8_t(key));
            steer = Steer::Maybe;
        } else {
            ADD_FAILURE() << "a script line that says nothing known: " << line;
            return false;
        }
        Run(after);
        CheckClick();
        if (trace)
            std::printf("%-40s -> %s\n", line.c_str(), Where().c_str());
        if (steer == Steer::Maybe)
            steered = true;
        if (going && level)
            CheckCat();
        if (going) {
            CheckNothingSteers();
            CheckOuchWaits(ouchUnderBox);
        }
        return going;
    }

    // Who has the keys, the boxes open and the play's end, for a trace.
    std::string Where()
    {
        std::ostringstream out;
        const Widget* keys = app.widgetManager->mFocusWidget;
        out << (keys != nullptr ? typeid(*keys).name() : "nobody");
        for (const auto& [id, dialog] : app.dialogs)
            out << " box " << id;
        if (ShownPlay() != nullptr)
            out << " play end " << ShownPlay()->GetEndState();
        return out.str();
    }

    // The play waits at "Ouch! Press a key" under the pause box.
    const cGame* OuchUnderPauseBox()
    {
        const cGame* game = ShownPlay();
        return game != nullptr && game->GetEndState() == END_LIFE_LOST && game->BannersAllShown() &&
                       app.GetDialog(kPauseDialogId) != nullptr
                   ? game
                   : nullptr;
    }
    // The pause box opened at "Ouch! Press a key" is no key, and neither is
    // closing it: once it is gone the play still waits. (Every act ends
    // with what it pressed on the box; nothing is pressed on the play after
    // the box closed within it.)
    void CheckOuchWaits(const cGame* waited)
    {
        if (waited == nullptr || ShownPlay() != waited || app.GetDialog(kPauseDialogId) != nullptr ||
            app.RequestedTo() != -1)
            return;
        EXPECT_EQ(waited->GetEndState(), END_LIFE_LOST)
            << "closing the pause box opened at \"Ouch! Press a key\" went on" << Script();
    }
    // Every act ends with the keys, the pad's buttons and the mouse's let
    // go: when the play has the input then, none of the cat's controls is
    // held, wherever the control was let go.
    void CheckNothingSteers()
    {
        cGame* game = PlayScreen();
        if (!InPlay() || game->Hero() == nullptr)
            return;
        const HeroControlsState in = HeroTestAccess::Controls(*game->Hero());
        for (int slot = 0; slot < kHeroControlSlots; ++slot)
            EXPECT_EQ(in.keys[slot].pressed, 0) << "the cat's control " << slot
                                                << " is held though the player holds nothing" << Script();
    }

    // Unsteered, the cat stands where it stood and keeps its lives.
    void CheckCat()
    {
        cGame* game = PlayScreen();
        if (steered || game == nullptr || game->Hero() == nullptr || game->GetEndState() != END_NONE)
            return;
        cHero& c = *game->Hero();
        const HeroControlsState in = HeroTestAccess::Controls(c);
        std::ostringstream hero;
        hero << "hero: keys " << int(in.keyboardMode) << " steer " << in.steerX << "," << in.steerY << " horizontal "
             << int(in.horizontal) << " jump " << int(in.jump) << " death " << c.GetDeathState() << " locked "
             << int(in.inputLocked) << " ";
        EXPECT_EQ(game->Level().GetLives(), lives) << hero.str() << Script();
        EXPECT_NEAR(c.GetX(), catX, 24.0f) << hero.str() << Script();
        EXPECT_NEAR(c.GetY(), catY, 24.0f) << hero.str() << Script();
    }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
    PlayerProfile startProfile;
    uint8_t startCustomCursor = 0;
    std::string title;
    std::string script;
    bool level = false;
    bool steered = false;
    int lives = 0;
    float catX = 0, catY = 0;
    bool pointerKnown = false;
    // ORVO_CARELESS_TRACE=1 prints each act and where it left the game.
    const bool trace = std::getenv("ORVO_CARELESS_TRACE") != nullptr;
    std::string traced;
    std::unique_ptr<PressPlace> pressedOn;
    std::vector<std::string> heard;
    std::string clicked;
    bool clickSettled = false;
    std::deque<std::unique_ptr<ButtonSpy>> spies;
};

int EnvNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

class CarelessPlayerSearch : public ::testing::TestWithParam<int> {};

TEST_P(CarelessPlayerSearch, FindsNothingTheCarelessPlayerWouldNotExpect)
{
    const int perShard = EnvNumber("ORVO_CARELESS_SEEDS", kSeedsPerShard);
    const int first = EnvNumber("ORVO_CARELESS_FIRST_SEED", 1);
    CarelessSearch search;
    for (int i = 0; i < perShard && !HasFailure(); ++i)
        search.PlayLevel(uint64_t(first + GetParam() + i * kShards));
}

INSTANTIATE_TEST_SUITE_P(Shards, CarelessPlayerSearch, ::testing::Range(0, kShards));

class CarelessScreensSearch : public ::testing::TestWithParam<int> {};

TEST_P(CarelessScreensSearch, FindsNothingTheCarelessPlayerWouldNotExpect)
{
    const int perShard = EnvNumber("ORVO_CARELESS_SEEDS", kScreenSeedsPerShard);
    const int first = EnvNumber("ORVO_CARELESS_FIRST_SEED", 1);
    CarelessSearch search;
    for (int i = 0; i < perShard && !HasFailure(); ++i)
        search.PlayScreens(uint64_t(first + GetParam() + i * kShards));
}

INSTANTIATE_TEST_SUITE_P(Shards, CarelessScreensSearch, ::testing::Range(0, kShards));

TEST(CarelessPlayerSearchKept, TheSeedsOnceFoundFailingFindNothing)
{
    std::ifstream file(std::string(TestSupport::TestSources()) + "/game/screens/careless_player_seeds.txt");
    ASSERT_TRUE(file.good());
    std::vector<uint64_t> seeds;
    std::string line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#')
            seeds.push_back(std::stoull(line));
    ASSERT_FALSE(seeds.empty());
    CarelessSearch search;
    for (uint64_t seed : seeds) {
        search.PlayLevel(seed);
        if (HasFailure())
            break;
    }
}

// The scripts of seeds that once failed, as the search wrote them.
// ORVO_CARELESS_SCRIPT=FILE plays that script alone.
TEST(CarelessPlayerSearchKept, TheScriptsOnceFoundFailingFindNothing)
{
    const std::string folder = std::string(TestSupport::TestSources()) + "/game/screens/careless_scripts";
    std::vector<std::string> names;
    if (const char* one = std::getenv("ORVO_CARELESS_SCRIPT"); one != nullptr && *one != '\0') {
        names.push_back(one[0] == '/' ? one : gStartFolder + "/" + one);
    } else {
        std::vector<Platform::DirEntry> entries;
        ASSERT_TRUE(Platform::ListDirectory(folder, "*.txt", entries));
        for (const Platform::DirEntry& entry : entries)
            names.push_back(folder + "/" + entry.name);
        std::sort(names.begin(), names.end());
    }
    ASSERT_FALSE(names.empty());
    CarelessSearch search;
    for (const std::string& name : names) {
        std::vector<uint8_t> text;
        ASSERT_TRUE(Platform::ReadWholeFile(name, text)) << name;
        search.Replay(name, std::string(text.begin(), text.end()));
        if (HasFailure())
            break;
    }
}

}  // namespace CarelessSearchTest
