// The careless-player search: random input made from a seed plays the real
// game (level 1-2 of the sample data, its pause box, results and world map)
// through the application's own message handling on the headless window
// system, and checks what a player takes for granted after every update:
//   - in the level the cat moves and a life goes only after the player
//     steered it (a movement or action key, a mouse button on the play
//     field, the pointer moved on the play field); clicks on buttons,
//     Alt+Enter, Escape, a lost focus and the pointer's way to a button or a
//     box are no steering;
//   - a screen or box that waits for a key is left only after a press that
//     began on it, never by a modifier or Alt+Enter;
//   - Alt+Enter switches the window mode and nothing else;
//   - the game's pointer is where the window's pointer is, in a window and
//     full screen at desktops of 4:3, 5:4, 16:9 and 16:10.
// The suite's shards run a few hundred seeds; ORVO_CARELESS_SEEDS=N runs N
// seeds a shard instead (ORVO_CARELESS_FIRST_SEED=S from seed S). The seeds
// in careless_player_seeds.txt (one a line, '#' comments), once found
// failing, run every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "game/hero/hero.hpp"
#include "game/screens/base_dialog.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/level_up.hpp"
#include "game/screens/load_level.hpp"
#include "game/screens/map_menu.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/obj_button.hpp"
#include "game/world/math_helpers.hpp"
#include "platform/window/keys.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"

namespace CarelessSearchTest {

using namespace Orvo;
namespace Vk = Platform::Vk;

constexpr int kPauseDialogId = 107;
constexpr int kResultsDialogId = 108;
constexpr int kShards = 4;
constexpr int kSeedsPerShard = 50;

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

// What a step of the script did, for the checks.
enum class Steer { None, Maybe };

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
    }

    // One seed; the failures name it and its script so far.
    void Play(uint64_t seed)
    {
        SeedRandom random(seed);
        log.str("");
        log << "seed " << seed << ":";
        const Desktop desktop = kDesktops[random.Below(4)];
        Platform::DesktopInfo info;
        info.width = info.workWidth = desktop.width;
        info.height = info.workHeight = desktop.height;
        app.headless->SetDesktop(info);
        const bool fullScreen = random.Below(2) == 0;
        log << " desktop " << desktop.width << "x" << desktop.height << (fullScreen ? " full" : " window");
        if (app.windowed == fullScreen) {
            app.SwitchScreenMode(!fullScreen);
            Run(2);
        }
        // Only clicks on buttons, Alt+Enter, Escape, focus changes and keys
        // that steer nothing, or anything.
        const bool careless = random.Below(3) != 0;
        log << (careless ? " careless" : " anything");
        if (!StartLevel())
            return;
        cGame* game = PlayScreen();
        const int lives = game->Level().lives;
        cHero* cat = game->Hero();
        const float catX = cat->x, catY = cat->y;
        steered = false;
        for (int step = 0; step < 40 && !::testing::Test::HasFailure(); ++step) {
            if (Act(random, careless) == Steer::Maybe)
                steered = true;
            game = PlayScreen();
            if (game == nullptr || game->Hero() == nullptr)
                break;
            if (!steered && game->endState == END_NONE) {
                const cHero& c = *game->Hero();
                std::ostringstream hero;
                hero << "hero: keys " << int(c.keyboardMode) << " steer " << c.steerX << "," << c.steerY
                     << " horizontal " << int(c.horizontal) << " jump " << int(c.jump) << " death " << c.life.deathState
                     << " locked " << int(c.inputLocked) << " ";
                EXPECT_EQ(game->Level().lives, lives) << hero.str() << Script();
                EXPECT_NEAR(c.x, catX, 24.0f) << hero.str() << Script();
                EXPECT_NEAR(c.y, catY, 24.0f) << hero.str() << Script();
            }
        }
    }

    ~CarelessSearch() { app.EndLoadingThread(); }

    std::string Script() const { return log.str(); }

private:
    cGame* PlayScreen() { return dynamic_cast<cGame*>(app.screens[SCREEN_PLAY].get()); }

    // Updates, checking the pointer after each.
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i) {
            app.PumpMessages();
            app.Tick();
            CheckPointer();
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

    bool StartLevel()
    {
        // Nothing of the seed before is left: its boxes, its screens, its
        // overlay.
        while (!app.dialogs.empty())
            app.KillDialog(app.dialogs.begin()->first);
        for (int id = 0; id < SCREEN_COUNT; ++id)
            if (app.screens[id] != nullptr)
                SwitchScreen(id, -1);
        app.ProcessDeferredDeletes();
        app.fade->state = FADE_IDLE;
        // The level's chance as in every run of the seed.
        gRandomState = kRandomSeed;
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
        auto* map = app.ShowScreen<CMapMenu>(SCREEN_WORLD_MAP);
        EXPECT_NE(map, nullptr) << Script();
        if (map == nullptr)
            return false;
        app.widgetManager->SetFocus(map);
        map->StartMapLevel();
        const bool loaded = RunUntil([&] {
            auto* loading = dynamic_cast<CLoadLevel*>(app.screens[SCREEN_LOAD_LEVEL].get());
            return loading != nullptr && loading->state == LOAD_DONE && GetFadeState() == FADE_IDLE;
        });
        EXPECT_TRUE(loaded) << Script();
        if (!loaded)
            return false;
        app.widgetManager->SetFocus(app.screens[SCREEN_LOAD_LEVEL].get());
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
            still = cat.x == x && cat.y == y ? still + 1 : 0;
            x = cat.x, y = cat.y;
            return still >= 30;
        });
        EXPECT_TRUE(stands) << Script();
        return stands;
    }

    void Key(uint8_t key, int held)
    {
        app.headless->InjectKeyDown(key);
        for (int i = 0; i < held; ++i) {
            Run(1);
            if (i >= 50 && i % 3 == 0)
                app.headless->InjectKeyDown(key, false, true);
        }
        app.headless->InjectKeyUp(key);
        Run(1);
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
    std::vector<const sObjButton*> Buttons()
    {
        std::vector<const sObjButton*> found;
        const ObjectList* list = nullptr;
        Widget* focus = app.widgetManager->mFocusWidget;
        if (auto* dialog = dynamic_cast<CBaseDialog*>(focus))
            list = &dialog->objects;
        else if (auto* menu = dynamic_cast<CBaseMenu*>(focus))
            list = &menu->objects;
        if (list != nullptr)
            for (const auto& object : *list)
                if (auto* button = dynamic_cast<const sObjButton*>(object.get()))
                    if (button->visible && button->state != sObjButton::STATE_DISABLED)
                        found.push_back(button);
        return found;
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
            if (auto* box = dynamic_cast<CBaseDialog*>(dialog); box != nullptr && (box->fade.direction != 0 || box->Closing()))
                return true;
        return false;
    }
    Standing Now()
    {
        RunUntil([&] { return !Settling(); }, 200);
        Standing now;
        for (const auto& screen : app.screens)
            now.screens.push_back(screen.get());
        now.dialogs = app.GetDialogCount();
        now.keys = app.widgetManager->mFocusWidget;
        now.requested = app.RequestedTo();
        now.endState = PlayScreen() != nullptr ? PlayScreen()->endState : -1;
        return now;
    }
    std::string Describe(const Standing& s)
    {
        std::ostringstream out;
        out << "dialogs " << s.dialogs << " keys " << s.keys << " requested " << s.requested << " end " << s.endState;
        return out.str();
    }

    // One careless act and the updates after it.
    Steer Act(SeedRandom& random, bool careless)
    {
        const bool inPlay = InPlay();
        const int kinds = careless ? 8 : 11;
        const int kind = random.Below(kinds);
        Steer steer = Steer::None;
        switch (kind) {
        case 0: {  // a button of what has the input (the HUD's Menu in play)
            const std::vector<const sObjButton*> buttons = Buttons();
            if (buttons.empty())
                break;
            const sObjButton* button = buttons[size_t(random.Below(int(buttons.size())))];
            // The click may take the button away with its box.
            const std::string name = button->name;
            log << " | click " << name;
            ClickAt(button->x + std::abs(button->width) / 2, button->y + std::abs(button->height) / 2, 1);
            if (name != "btnMenu" && name != "btnContinue" && name != "btnOptions")
                steer = Steer::Maybe;  // restart, to the menu, next level: the play changes
            break;
        }
        case 1: {  // Alt+Enter
            log << " | alt+enter";
            const Standing before = Now();
            const bool windowed = app.windowed;
            app.headless->InjectKeyDown(Vk::Menu);
            app.headless->InjectKeyDown(Vk::Return);
            Run(random.Between(1, 3));
            app.headless->InjectKeyUp(Vk::Return);
            app.headless->InjectKeyUp(Vk::Menu);
            Run(1);
            EXPECT_NE(app.windowed, windowed) << "Alt+Enter switches the window " << Script();
            const Standing after = Now();
            EXPECT_TRUE(after == before) << "Alt+Enter leaves the game as it was: " << Describe(before) << " then "
                                         << Describe(after) << " " << Script();
            break;
        }
        case 2:  // Escape
            log << " | escape";
            Key(Vk::Escape, random.Between(1, 90));
            break;
        case 3: {  // the focus lost and regained
            const int away = random.Between(1, 200);
            log << " | focus away " << away;
            app.headless->InjectActivate(false);
            Run(away);
            app.headless->InjectActivate(true);
            break;
        }
        case 4: {  // a modifier held
            const uint8_t modifiers[] = {Vk::Menu, Vk::Control, Vk::Shift};
            const uint8_t key = modifiers[random.Below(3)];
            const int held = random.Between(1, 120);
            log << " | hold " << int(key) << " " << held;
            const Standing before = Now();
            Key(key, held);
            // Ctrl and Shift are the level's slink and walk keys.
            if (inPlay && key != Vk::Menu)
                steer = Steer::Maybe;
            const Standing after = Now();
            EXPECT_TRUE(after == before) << "a modifier goes on with nothing: " << Describe(before) << " then "
                                         << Describe(after) << " " << Script();
            break;
        }
        case 5: {  // the pointer rests
            const int rest = random.Between(1, 150);
            log << " | rest " << rest;
            Run(rest);
            break;
        }
        case 6: {  // the pointer brought to a button without a click
            const std::vector<const sObjButton*> buttons = Buttons();
            if (buttons.empty())
                break;
            const sObjButton* button = buttons[size_t(random.Below(int(buttons.size())))];
            log << " | point at " << button->name;
            MoveTo(button->x + std::abs(button->width) / 2, button->y + std::abs(button->height) / 2);
            Run(random.Between(1, 40));
            break;
        }
        case 7: {  // a key that steers nothing, held across whatever comes
            const uint8_t keys[] = {'X', Vk::F1, Vk::Tab, 'Q'};
            const uint8_t key = keys[random.Below(4)];
            const int held = random.Between(1, 200);
            log << " | hold " << int(key) << " " << held;
            Key(key, held);
            // Letters go on at "Press a key": the play changes.
            if (PlayScreen() != nullptr && PlayScreen()->endState != END_NONE)
                steer = Steer::Maybe;
            break;
        }
        case 8: {  // a click anywhere
            const int x = random.Between(0, 799), y = random.Between(0, 599);
            log << " | click " << x << "," << y;
            ClickAt(x, y, random.Below(4) == 0 ? 2 : 1);
            steer = Steer::Maybe;
            break;
        }
        case 9: {  // the pointer nudged or swept
            const int moves = random.Between(1, 12);
            int x = random.Between(0, 799), y = random.Between(0, 599);
            log << " | sweep " << moves << " from " << x << "," << y;
            for (int i = 0; i < moves; ++i) {
                x = std::clamp(x + random.Between(-60, 60), 0, 799);
                y = std::clamp(y + random.Between(-60, 60), 0, 599);
                MoveTo(x, y);
                Run(1);
            }
            steer = Steer::Maybe;
            break;
        }
        default: {  // a movement key held
            const uint8_t keys[] = {Vk::Left, Vk::Right, Vk::Up, Vk::Down, Vk::Space, Vk::Return};
            const uint8_t key = keys[random.Below(6)];
            const int held = random.Between(1, 150);
            log << " | hold " << int(key) << " " << held;
            Key(key, held);
            steer = Steer::Maybe;
            break;
        }
        }
        Run(random.Between(1, 30));
        return steer;
    }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
    std::ostringstream log;
    bool steered = false;
    bool pointerKnown = false;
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
        search.Play(uint64_t(first + GetParam() + i * kShards));
}

INSTANTIATE_TEST_SUITE_P(Shards, CarelessPlayerSearch, ::testing::Range(0, kShards));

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
        search.Play(seed);
        if (HasFailure())
            break;
    }
}

}  // namespace CarelessSearchTest
