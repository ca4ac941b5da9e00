// The careless player's keys, through the application's own message
// handling on level 1-2 of the sample data: a screen that waits for a key
// goes on only for a press that began on it, never for a modifier, Alt+Enter
// or a key held over from before; Escape closes the pause box it opened
// only when pressed again; a key, pad button or mouse button let go while
// the pause box is up is let go in the play too, and the box that opened at
// "Press a key" is no key; a lost focus shows the pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/hero/hero.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/level_up.hpp"
#include "game/screens/load_level.hpp"
#include "game/screens/map_menu.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/obj_button.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/window/keys.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/hero_test_access.hpp"

namespace CarelessKeysTest {

using namespace Orvo;
namespace Vk = Platform::Vk;
using Platform::PadButton;

constexpr int kPauseDialogId = 107;
constexpr int kResultsDialogId = 108;

class CarelessKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        gOptionFullScreen = 0;
        ASSERT_TRUE(AddProfile("Careless"));
        app.Init();
        ASSERT_TRUE(app.exitCodes.empty());
        app.StartLoadingThread();
        app.WaitForLoadingThread();
        Run(5);
        PlayerProfile& p = *gCurrentProfile;
        p.newGame = 0;
        p.currentLevel = p.furthestLevel = 1;
        p.shopOfferState = 2;
        auto* map = app.ShowScreen<CMapMenu>(SCREEN_WORLD_MAP);
        ASSERT_NE(map, nullptr);
        map->StartMapLevel();
        ASSERT_TRUE(RunUntil([&] {
            auto* loading = dynamic_cast<CLoadLevel*>(app.Screen(SCREEN_LOAD_LEVEL));
            return loading != nullptr && loading->State() == LOAD_DONE && GetFadeState() == FADE_IDLE;
        }));
        Press(Vk::Return);
        ASSERT_TRUE(RunUntil([&] { return Play() != nullptr && GetFadeState() == FADE_IDLE; }));
        // Past the hero's spawn.
        Run(150);
        ASSERT_NE(Play()->Hero(), nullptr);
        // The start's loading screen gone, as the program's own way leaves
        // it: it would lie over the play's Menu button.
        if (app.Screen(SCREEN_LOADING) != nullptr)
            SwitchScreen(SCREEN_LOADING, -1);
        app.ProcessDeferredDeletes();
        // The window active and the play with the keys, as the program's
        // start and the fade's end leave them.
        app.headless->InjectActivate(true);
        Run(1);
        app.widgetManager->SetFocus(Play());
    }

    // Whoever starts the loading thread ends it.
    void TearDown() override { app.EndLoadingThread(); }

    cGame* Play() { return dynamic_cast<cGame*>(app.Screen(SCREEN_PLAY)); }
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i) {
            app.PumpMessages();
            app.Tick();
        }
    }
    // How far up or down the cat gets from where he is over the next
    // updates: a jump moves him, standing or running on flat ground not.
    float FarthestRise(const cHero& cat, int updates)
    {
        const float start = cat.GetY();
        float farthest = 0.0f;
        for (int i = 0; i < updates; ++i) {
            Run(1);
            farthest = std::max(farthest, std::fabs(cat.GetY() - start));
        }
        return farthest;
    }
    template <typename Condition>
    bool RunUntil(Condition done, int limit = 2000)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Run(1);
        return done();
    }
    void Press(uint8_t key)
    {
        app.headless->InjectKeyDown(key);
        Run(3);
        app.headless->InjectKeyUp(key);
        Run(3);
    }
    // Held for that many updates, repeating as a keyboard does.
    void Hold(uint8_t key, int updates)
    {
        app.headless->InjectKeyDown(key);
        for (int i = 0; i < updates; ++i) {
            Run(1);
            if (i > 50 && i % 3 == 0)
                app.headless->InjectKeyDown(key, false, true);
        }
        app.headless->InjectKeyUp(key);
        Run(2);
    }
    void AltEnter()
    {
        app.headless->InjectKeyDown(Vk::Menu);
        app.headless->InjectKeyDown(Vk::Return);
        Run(2);
        app.headless->InjectKeyUp(Vk::Return);
        app.headless->InjectKeyUp(Vk::Menu);
        Run(2);
    }

    // How the pause box opens over the play: Escape, the Pause key, the
    // pad's Start, a click on the HUD's Menu button.
    enum class Opener { Escape, PauseKey, PadStart, MenuButton };
    static const char* Name(Opener opener)
    {
        const char* const names[] = {"Escape", "Pause", "pad Start", "Menu button"};
        return names[int(opener)];
    }
    void Open(Opener opener)
    {
        switch (opener) {
        case Opener::Escape: Press(Vk::Escape); break;
        case Opener::PauseKey: Press(Vk::Pause); break;
        case Opener::PadStart:
            app.headless->InjectPadButton(0, PadButton::Start, true);
            Run(3);
            app.headless->InjectPadButton(0, PadButton::Start, false);
            Run(3);
            break;
        case Opener::MenuButton: {
            const sObject* menu = Play()->MenuButton();
            ASSERT_NE(menu, nullptr);
            Click(menu->x + menu->width / 2, menu->y + menu->height / 2);
            break;
        }
        }
    }
    // The box shown in full, as a player sees it before doing anything.
    void WaitForPauseBox()
    {
        auto* pause = dynamic_cast<CDialogGameMenu*>(app.GetDialog(kPauseDialogId));
        ASSERT_NE(pause, nullptr) << "the box opens";
        ASSERT_TRUE(RunUntil([&] { return pause->Fade().direction == 0; }));
    }
    // Escape pressed on the box is its Continue.
    void ClosePauseBox()
    {
        Press(Vk::Escape);
        ASSERT_TRUE(RunUntil([&] { return app.GetDialog(kPauseDialogId) == nullptr; }));
        ASSERT_EQ(app.widgetManager->mFocusWidget, Play());
    }
    void Click(int x, int y, int button = 1)
    {
        app.headless->InjectMouseMove(x, y);
        Run(1);
        app.headless->InjectMouseButton(button, true, x, y);
        Run(3);
        app.headless->InjectMouseButton(button, false, x, y);
        Run(3);
    }

    // The cat comes to stand and stays where it stands.
    void ExpectCatStands(const std::string& what)
    {
        cHero& cat = *Play()->Hero();
        Run(150);
        const float x = cat.GetX(), y = cat.GetY();
        Run(120);
        EXPECT_EQ(cat.GetX(), x) << what;
        EXPECT_EQ(cat.GetY(), y) << what;
    }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
};

TEST_F(CarelessKeys, OuchWaitsForAPressThatIsNoModifierNorAltEnter)
{
    cGame* game = Play();
    const int lives = game->Level().GetLives();
    HeroTestAccess::Life(*game->Hero()).deathState = DEATH_NONE;
    game->Level().OnLifeLost();
    ASSERT_TRUE(RunUntil([&] { return game->BannersAllShown(); }));
    for (uint8_t modifier : {Vk::Menu, Vk::Control, Vk::Shift, Vk::LShift, Vk::RMenu}) {
        Press(modifier);
        EXPECT_EQ(game->GetEndState(), END_LIFE_LOST) << "modifier " << int(modifier);
    }
    AltEnter();
    EXPECT_EQ(game->GetEndState(), END_LIFE_LOST) << "Alt+Enter";
    AltEnter();
    Press('X');
    EXPECT_EQ(game->GetEndState(), END_NONE) << "a letter goes on";
    EXPECT_EQ(game->Level().GetLives(), lives);
}

// The box that opens at "Ouch! Press a key" is no key: closing it leaves
// the play waiting with its words shown, and a key pressed after does go
// on.
TEST_F(CarelessKeys, ThePauseBoxOpenedAtOuchIsNoKeyAndALaterKeyGoesOn)
{
    cGame* game = Play();
    cHero& cat = *game->Hero();
    for (Opener opener : {Opener::Escape, Opener::PauseKey, Opener::PadStart, Opener::MenuButton}) {
        const int lives = game->Level().GetLives();
        HeroTestAccess::Life(cat).deathState = DEATH_NONE;
        game->Level().OnLifeLost();
        ASSERT_TRUE(RunUntil([&] { return game->BannersAllShown(); }));
        Open(opener);
        WaitForPauseBox();
        ClosePauseBox();
        Run(60);
        EXPECT_EQ(game->GetEndState(), END_LIFE_LOST) << Name(opener) << ": still waits";
        EXPECT_TRUE(game->BannersAllShown()) << Name(opener) << ": \"Ouch! Press a key\" still shows";
        Press('X');
        EXPECT_EQ(game->GetEndState(), END_NONE) << Name(opener) << ": a key after the box goes on";
        EXPECT_EQ(game->Level().GetLives(), lives);
        ExpectCatStands(Name(opener));
    }
}

// Hold a control, open the pause box, let the control go under it, close
// the box: the cat stands where it stopped, whichever control it was and
// however the box opened. The same control held through the box drives the
// cat on after it.
TEST_F(CarelessKeys, AControlLetGoUnderThePauseBoxIsLetGoInThePlay)
{
    cGame* game = Play();
    cHero& cat = *game->Hero();
    enum class Source { Key, Pad, Mouse };
    struct Control {
        const char* name;
        Source source;
        int code;  // the key, the pad button, the mouse button
    };
    const Control kControls[] = {
        {"Right", Source::Key, Vk::Right},
        {"Space (jump)", Source::Key, Vk::Space},
        {"the pad's right", Source::Pad, int(PadButton::Right)},
        {"the pad's A (jump)", Source::Pad, int(PadButton::A)},
        {"the left mouse button (jump)", Source::Mouse, 1},
    };
    const auto hold = [&](const Control& c, bool down) {
        switch (c.source) {
        case Source::Key: down ? app.headless->InjectKeyDown(uint8_t(c.code)) : app.headless->InjectKeyUp(uint8_t(c.code)); break;
        case Source::Pad: app.headless->InjectPadButton(0, PadButton(c.code), down); break;
        case Source::Mouse:
            app.headless->InjectMouseButton(c.code, down, app.headless->PointerX(), app.headless->PointerY());
            break;
        }
    };
    const int lives = game->Level().GetLives();
    for (const Control& control : kControls) {
        for (Opener opener : {Opener::Escape, Opener::PauseKey, Opener::PadStart, Opener::MenuButton}) {
            // The mouse cannot click Menu while its button is held.
            if (control.source == Source::Mouse && opener == Opener::MenuButton)
                continue;
            const std::string what = std::string(control.name) + " let go under the box opened by " + Name(opener);
            // The cat back at the level's start, standing, the pointer on it
            // (the mouse steers it there).
            game->Level().Reset();
            const vec2 at = cat.ToScreen(cat.GetX(), cat.GetY());
            app.headless->InjectMouseMove(int(at.x), int(at.y) - 20);
            ExpectCatStands("before: " + what);
            hold(control, true);
            Run(25);
            Open(opener);
            WaitForPauseBox();
            hold(control, false);
            Run(20);
            ClosePauseBox();
            ExpectCatStands(what);
            EXPECT_EQ(game->Level().GetLives(), lives) << what;
        }
    }
    // Right held through the box runs on after it.
    game->Level().Reset();
    ExpectCatStands("Right held through the box");
    app.headless->InjectKeyDown(Vk::Right);
    Run(5);
    Open(Opener::Escape);
    WaitForPauseBox();
    ClosePauseBox();
    const float x = cat.GetX();
    Run(10);
    EXPECT_GT(cat.GetX(), x + 5.0f) << "Right held through the box";
    app.headless->InjectKeyUp(Vk::Right);
    ExpectCatStands("Right let go after the box");
}

// A pad's direction or button held through the pause box is held in the
// play after it, as a key held through the box is, though the pad steers
// the box with a table of its own meanwhile: the held direction moves not
// the box's focus and runs the cat on after it; A, the box's Enter, presses
// nothing on the box and is the held jump after it.
TEST_F(CarelessKeys, APadControlHeldThroughThePauseBoxIsHeldAfterIt)
{
    cGame* game = Play();
    cHero& cat = *game->Hero();
    struct Control {
        const char* name;
        std::function<void(bool)> hold;
        int slot;  // the cat's control it holds
    };
    const Control kControls[] = {
        {"the d-pad's right", [&](bool down) { app.headless->InjectPadButton(0, PadButton::Right, down); },
         CONTROL_RIGHT},
        {"the stick right", [&](bool down) { app.headless->InjectPadStick(0, false, down ? 32767 : 0); },
         CONTROL_RIGHT},
        {"A (jump)", [&](bool down) { app.headless->InjectPadButton(0, PadButton::A, down); }, CONTROL_JUMP_KEY},
    };
    for (const Control& control : kControls) {
        const std::string what = std::string(control.name) + " held through the pause box";
        game->Level().Reset();
        ExpectCatStands("before: " + what);
        control.hold(true);
        Run(5);
        Open(Opener::Escape);
        WaitForPauseBox();
        auto* pause = dynamic_cast<CDialogGameMenu*>(app.GetDialog(kPauseDialogId));
        ASSERT_NE(pause, nullptr);
        const sObject* focused = pause->FocusedObject();
        Run(20);
        EXPECT_EQ(pause->FocusedObject(), focused) << what;
        ClosePauseBox();
        const float x = cat.GetX();
        Run(10);
        EXPECT_TRUE(HeroTestAccess::Controls(cat).keys[control.slot].pressed) << what;
        if (control.slot == CONTROL_RIGHT) {
            EXPECT_GT(cat.GetX(), x + 5.0f) << what;
        }
        control.hold(false);
        Run(2);
        EXPECT_FALSE(HeroTestAccess::Controls(cat).keys[control.slot].pressed) << control.name << " let go";
        ExpectCatStands(std::string(control.name) + " let go after the box");
    }
}

// A mouse button held as a box opens over the play and let go under it
// leaves nothing held: the box's opening lets the play's press go, the
// release under it reaches no one, and after the box neither the cat's
// button nor the window's capture is held; a fresh click presses again.
TEST_F(CarelessKeys, AMouseButtonLetGoUnderThePauseBoxLeavesNothingHeld)
{
    cGame* game = Play();
    cHero& cat = *game->Hero();
    for (int button : {1, 2}) {
        const int slot = button == 1 ? CONTROL_LEFT_BUTTON : CONTROL_RIGHT_BUTTON;
        for (Opener opener : {Opener::Escape, Opener::PauseKey, Opener::PadStart}) {
            const std::string what = std::string(button == 1 ? "the left" : "the right") +
                                     " mouse button let go under the box opened by " + Name(opener);
            game->Level().Reset();
            const vec2 at = cat.ToScreen(cat.GetX(), cat.GetY());
            const int x = int(at.x), y = int(at.y) - 20;
            app.headless->InjectMouseMove(x, y);
            Run(2);
            app.headless->InjectMouseButton(button, true, x, y);
            Run(5);
            ASSERT_TRUE(HeroTestAccess::Controls(cat).keys[slot].pressed) << what;
            Open(opener);
            WaitForPauseBox();
            app.headless->InjectMouseButton(button, false, x, y);
            Run(20);
            ClosePauseBox();
            Run(5);
            EXPECT_FALSE(HeroTestAccess::Controls(cat).keys[slot].pressed) << what;
            EXPECT_EQ(app.widgetManager->mDownButtons, 0) << what;
            EXPECT_EQ(app.widgetManager->mLastDownWidget, nullptr) << what;
            app.headless->InjectMouseButton(button, true, x, y);
            Run(3);
            EXPECT_TRUE(HeroTestAccess::Controls(cat).keys[slot].pressed) << "a fresh press after: " << what;
            app.headless->InjectMouseButton(button, false, x, y);
            Run(3);
            EXPECT_FALSE(HeroTestAccess::Controls(cat).keys[slot].pressed) << "its release after: " << what;
        }
    }
}

TEST_F(CarelessKeys, TheResultsStayWhileTheKeyThatLedToThemIsHeldAndGoOnForAFreshPress)
{
    cGame* game = Play();
    app.headless->InjectText("quhopstar");
    Run(2);
    ASSERT_TRUE(RunUntil([&] { return game->GetEndState() == END_LEVEL_WON && game->BannersAllShown(); }, 3000));
    // Enter confirms the banners and is held (repeating) while the results
    // come, and let go on them.
    app.headless->InjectKeyDown(Vk::Return);
    ASSERT_TRUE(RunUntil([&] { return app.GetDialog(kResultsDialogId) != nullptr; }));
    Hold(Vk::Return, 100);
    // The repeats of the held key speed the count up only.
    auto* results = dynamic_cast<CLevelUp*>(app.GetDialog(kResultsDialogId));
    ASSERT_NE(results, nullptr);
    Run(300);
    ASSERT_EQ(app.GetDialog(kResultsDialogId), results) << "the results stay";
    EXPECT_TRUE(results->PressedButton().empty());
    EXPECT_EQ(app.RequestedTo(), -1);
    Press(Vk::Menu);
    AltEnter();
    EXPECT_EQ(app.RequestedTo(), -1) << "Alt, Alt+Enter";
    EXPECT_EQ(gCurrentProfile->currentLevel, 1u);
    Press(Vk::Return);
    EXPECT_TRUE(RunUntil([&] { return app.RequestedTo() == SCREEN_WORLD_MAP; }))
        << "a fresh Enter goes on";
}

TEST_F(CarelessKeys, APressOnTheResultsLetGoOnABoxOverThemIsForgottenWhenTheyHaveTheKeysAgain)
{
    cGame* game = Play();
    app.headless->InjectText("quhopstar");
    Run(2);
    ASSERT_TRUE(RunUntil([&] { return app.GetDialog(kResultsDialogId) != nullptr; }, 3000));
    auto* results = dynamic_cast<CLevelUp*>(app.GetDialog(kResultsDialogId));
    ASSERT_NE(results, nullptr);
    Run(300);
    ASSERT_EQ(game->GetEndState(), END_LEVEL_WON);
    // Enter pressed on the results; their Menu opens the pause box over
    // them, where Enter is let go.
    app.headless->InjectKeyDown(Vk::Return);
    Run(3);
    results->OnButton("btnMenu");
    auto* pause = dynamic_cast<CDialogGameMenu*>(app.GetDialog(kPauseDialogId));
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(RunUntil([&] { return pause->Fade().direction == 0; }));
    app.headless->InjectKeyUp(Vk::Return);
    Run(3);
    // Enter pressed again on the box, which Escape closes meanwhile: it is
    // let go on the results.
    app.headless->InjectKeyDown(Vk::Return);
    Run(3);
    Press(Vk::Escape);
    ASSERT_TRUE(RunUntil([&] { return app.GetDialog(kPauseDialogId) == nullptr; }));
    ASSERT_EQ(app.widgetManager->mFocusWidget, results);
    app.headless->InjectKeyUp(Vk::Return);
    Run(60);
    EXPECT_EQ(app.GetDialog(kResultsDialogId), results) << "the results stay";
    EXPECT_TRUE(results->PressedButton().empty());
    EXPECT_EQ(app.RequestedTo(), -1);
    Press(Vk::Return);
    EXPECT_TRUE(RunUntil([&] { return app.RequestedTo() == SCREEN_WORLD_MAP; })) << "a fresh Enter goes on";
}

TEST_F(CarelessKeys, EscapeOpensThePauseBoxAndAFreshEscapeClosesIt)
{
    cGame* game = Play();
    Hold(Vk::Escape, 120);
    auto* pause = dynamic_cast<CDialogGameMenu*>(app.GetDialog(kPauseDialogId));
    ASSERT_NE(pause, nullptr) << "Escape opens the box";
    Run(60);
    EXPECT_EQ(app.GetDialog(kPauseDialogId), pause) << "the held Escape let go does not close it";
    EXPECT_EQ(gGamePaused, 1);
    for (uint8_t back : {Vk::Escape, Vk::BrowserBack}) {
        Press(back);
        EXPECT_TRUE(RunUntil([&] { return app.GetDialog(kPauseDialogId) == nullptr; })) << int(back);
        EXPECT_EQ(gGamePaused, 0);
        EXPECT_EQ(game->GetEndState(), END_NONE);
        if (back == Vk::Escape) {
            Press(Vk::Escape);
            ASSERT_NE(app.GetDialog(kPauseDialogId), nullptr);
        }
    }
}

// Keys held or pressed around the pause box drive the cat as their presses
// would have: Right held while the level starts again (its reset lets go of
// the cat's controls) and still held through the box; Right pressed while
// the box is up, held as it closes, with the pointer away on the other side;
// a key bound to two controls drives the first of them only.
TEST_F(CarelessKeys, KeysHeldAcrossAResetOrPressedUnderTheBoxDriveTheCatAsTheirPresses)
{
    cGame* game = Play();
    cHero& cat = *game->Hero();
    const auto runsRight = [&](const std::string& what) {
        const float x = cat.GetX();
        Run(10);
        EXPECT_GT(cat.GetX(), x + 5.0f) << what;
    };
    const auto pointerLeftOfCat = [&] {
        const vec2 at = cat.ToScreen(cat.GetX(), cat.GetY());
        app.headless->InjectMouseMove(std::max(0, int(at.x) - 200), int(at.y) - 20);
        Run(1);
    };

    game->Level().Reset();
    ExpectCatStands("before Right is held across a reset");
    app.headless->InjectKeyDown(Vk::Right);
    Run(5);
    game->Level().Reset();
    Run(150);  // past the hero's spawn
    Open(Opener::Escape);
    WaitForPauseBox();
    ClosePauseBox();
    runsRight("Right held across the level's reset and through the box");
    app.headless->InjectKeyUp(Vk::Right);
    ExpectCatStands("Right let go after the reset");

    game->Level().Reset();
    pointerLeftOfCat();
    ExpectCatStands("before Right is pressed under the box");
    Open(Opener::Escape);
    WaitForPauseBox();
    app.headless->InjectKeyDown(Vk::Right);
    Run(3);
    ClosePauseBox();
    runsRight("Right pressed under the box, the pointer left of the cat");
    app.headless->InjectKeyUp(Vk::Right);
    ExpectCatStands("Right pressed under the box, let go");

    // Space (jump) pressed under the box and held as it closes: the cat
    // jumps as at a press.
    Open(Opener::Escape);
    WaitForPauseBox();
    app.headless->InjectKeyDown(Vk::Space);
    Run(3);
    ClosePauseBox();
    EXPECT_GT(FarthestRise(cat, 30), 10.0f) << "Space pressed under the box, held as it closed";
    app.headless->InjectKeyUp(Vk::Space);
    ExpectCatStands("Space pressed under the box, let go");

    // Right bound to Right and to jump too: held through the box, the cat
    // runs on the ground.
    PlayerProfile& p = game->Profile();
    const uint32_t jumpKey = p.keys[4];
    p.keys[4] = Vk::Right;
    game->Level().Reset();
    ExpectCatStands("before Right bound twice is held");
    app.headless->InjectKeyDown(Vk::Right);
    Run(5);
    Open(Opener::Escape);
    WaitForPauseBox();
    ClosePauseBox();
    EXPECT_LT(FarthestRise(cat, 20), 4.0f) << "Right bound to jump as well, held through the box";
    app.headless->InjectKeyUp(Vk::Right);
    p.keys[4] = jumpKey;
    ExpectCatStands("Right bound twice, let go");

    // The left button (a jump in the play) pressed on the box's Continue
    // and held while Escape closes the box: the press was the box's, the
    // cat stays on the ground.
    game->Level().Reset();
    ExpectCatStands("before a press on the box");
    Open(Opener::Escape);
    WaitForPauseBox();
    auto* pause = dynamic_cast<CDialogGameMenu*>(app.GetDialog(kPauseDialogId));
    ASSERT_NE(pause, nullptr);
    const auto* resume = pause->FindObjectAs<sObjButton>("btnContinue");
    ASSERT_NE(resume, nullptr);
    const int bx = resume->x + resume->width / 2, by = resume->y + resume->height / 2;
    app.headless->InjectMouseMove(bx, by);
    Run(1);
    app.headless->InjectMouseButton(1, true, bx, by);
    Run(3);
    ClosePauseBox();
    EXPECT_LT(FarthestRise(cat, 20), 4.0f) << "the left button pressed on the box, held as it closed";
    app.headless->InjectMouseButton(1, false, bx, by);
    Run(3);
}

// A direction key steers the cat by the keys: pressed in the play, or
// pressed under the pause box and held as it closes, it takes the steering
// from the pointer, and the keys' cursor shows, whichever of the four it is.
TEST_F(CarelessKeys, ADirectionKeyPressedUnderTheBoxTakesTheSteeringFromThePointerAsItsPressWould)
{
    cGame* game = Play();
    cHero& cat = *game->Hero();
    const PlayerProfile& p = game->Profile();
    constexpr int kKeysCursor = 11;
    const auto pointerAway = [&](int side) {
        const vec2 at = cat.ToScreen(cat.GetX(), cat.GetY());
        for (const int away : {100, 200}) {
            app.headless->InjectMouseMove(std::max(0, int(at.x) + side * away), int(at.y) - 20);
            Run(2);
        }
        ASSERT_NE(app.cursorKind, kKeysCursor) << "the pointer moved far takes the steering";
    };
    const char* const names[4] = {"Left", "Right", "Up", "Down"};
    for (int i = 0; i < 4; ++i) {
        const uint8_t key = uint8_t(p.keys[i]);
        for (const bool underTheBox : {false, true}) {
            SCOPED_TRACE(std::string(names[i]) + (underTheBox ? " pressed under the box" : " pressed in the play"));
            game->Level().Reset();
            Run(150);
            ASSERT_NO_FATAL_FAILURE(pointerAway(i == 0 ? 1 : -1));
            if (underTheBox) {
                Open(Opener::Escape);
                WaitForPauseBox();
            }
            app.headless->InjectKeyDown(key);
            Run(3);
            if (underTheBox)
                ClosePauseBox();
            Run(2);
            EXPECT_EQ(app.cursorKind, kKeysCursor);
            app.headless->InjectKeyUp(key);
            Run(3);
        }
    }
}

// A mouse button pressed on the play before it has the keys (as during the
// fade into it) and held as it gets them is held in the play, and no other
// button with it: let go, nothing stays held, and Right then runs the cat
// at full speed (a right button left held would make him slink along at a
// crawl).
TEST_F(CarelessKeys, AButtonHeldAsThePlayGetsTheKeysHoldsNoOtherButton)
{
    cGame* game = Play();
    cHero& cat = *game->Hero();
    const auto runDistance = [&] {
        const float x = cat.GetX();
        app.headless->InjectKeyDown(Vk::Right);
        Run(30);
        app.headless->InjectKeyUp(Vk::Right);
        return cat.GetX() - x;
    };
    game->Level().Reset();
    ExpectCatStands("before");
    const float running = runDistance();
    EXPECT_GT(running, 40.0f) << "Right runs the cat";

    for (const int button : {1, 2}) {
        SCOPED_TRACE(button == 1 ? "the left button" : "the right button");
        game->Level().Reset();
        ExpectCatStands("before the press");
        app.widgetManager->SetFocus(nullptr);
        Run(1);
        const vec2 at = cat.ToScreen(cat.GetX(), cat.GetY());
        const int x = int(at.x) + 120, y = int(at.y) - 40;
        app.headless->InjectMouseMove(x, y);
        Run(1);
        app.headless->InjectMouseButton(button, true, x, y);
        Run(3);
        app.widgetManager->SetFocus(game);
        Run(3);
        app.headless->InjectMouseButton(button, false, x, y);
        Run(3);
        ExpectCatStands("after the button was let go");
        EXPECT_GT(runDistance(), running * 0.8f);
    }
}

// Escape pressed on the box and held while its Continue is clicked: its
// repeats on the play open no other box; a fresh Escape does.
TEST_F(CarelessKeys, EscapeHeldFromThePauseBoxIntoThePlayOpensNoOtherBox)
{
    Open(Opener::Escape);
    WaitForPauseBox();
    auto* pause = dynamic_cast<CDialogGameMenu*>(app.GetDialog(kPauseDialogId));
    ASSERT_NE(pause, nullptr);
    const auto* resume = pause->FindObjectAs<sObjButton>("btnContinue");
    ASSERT_NE(resume, nullptr);
    app.headless->InjectKeyDown(Vk::Escape);
    Run(3);
    Click(resume->x + resume->width / 2, resume->y + resume->height / 2);
    ASSERT_TRUE(RunUntil([&] { return app.GetDialog(kPauseDialogId) == nullptr; }));
    for (int i = 0; i < 30; ++i) {
        app.headless->InjectKeyDown(Vk::Escape, false, true);
        Run(3);
    }
    EXPECT_EQ(app.GetDialog(kPauseDialogId), nullptr) << "the held Escape's repeats";
    EXPECT_EQ(gGamePaused, 0);
    app.headless->InjectKeyUp(Vk::Escape);
    Run(3);
    Open(Opener::Escape);
    EXPECT_NE(app.GetDialog(kPauseDialogId), nullptr) << "a fresh Escape";
}

TEST_F(CarelessKeys, ALostFocusDimsThePlayAndSaysItIsPaused)
{
    cGame* game = Play();
    // The sum of the colours of the middle band of the play's picture, drawn
    // into memory: the world (drawn by the 3D device) leaves it black, what
    // is written over it shows.
    auto centre = [&] {
        MemoryImage image;
        image.Create(800, 600);
        Graphics g(&image);
        game->Draw(&g);
        uint64_t sum = 0;
        const uint32_t* bits = image.GetBits();
        for (int y = 260; y < 340; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t p = bits[y * 800 + x];
                sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
            }
        return sum;
    };
    const uint64_t focused = centre();
    app.headless->InjectActivate(false);
    Run(3);
    EXPECT_TRUE(game->FocusLost());
    EXPECT_EQ(gGamePaused, 1);
    const uint64_t lost = centre();
    EXPECT_GT(lost, focused + 100000) << "the pause is written over the picture";
    app.headless->InjectActivate(true);
    Run(3);
    EXPECT_EQ(gGamePaused, 0);
    EXPECT_EQ(centre(), focused);
}

}  // namespace CarelessKeysTest
