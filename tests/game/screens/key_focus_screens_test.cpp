// The menus and dialogs by the keys and by a game controller, through the
// application's own message handling on the sample data's trees: the arrows
// (the pad's d-pad) move the focus, Enter (the pad's A) presses the focused
// button, Escape (the pad's B) goes back; a moved pointer hides the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/profile/player_profile.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/main_menu.hpp"
#include "game/screens/map_menu.hpp"
#include "game/screens/player_dialogs.hpp"
#include "game/screens/settings_dialogs.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/obj_button.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/window/keys.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/screens_test_access.hpp"

namespace KeyFocusScreensTest {

using namespace Orvo;
using Platform::PadButton;
namespace Vk = Platform::Vk;

constexpr int kExitDialog = 100, kPlayerDialog = 106;

// One input: a key pressed and let go, a pad button pressed and let go, or
// the pointer moved.
struct Input {
    enum Kind { Key, Pad, Pointer, WindowPointer } kind;
    int value = 0;
    const char* text = "";  // what a key types
};
Input K(int vk) { return {Input::Key, vk}; }
// A key that types a letter.
Input T(int vk, const char* text) { return {Input::Key, vk, text}; }
Input P(PadButton b) { return {Input::Pad, int(b)}; }
Input Move(int x) { return {Input::Pointer, x}; }
// The pointer moved in the window, through the application (twice: a
// screen or dialog only notes the first place it hears).
Input WindowMove(int x) { return {Input::WindowPointer, x}; }

class KeyFocusScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Keys");
        if (HasFatalFailure())
            return;
        gCurrentProfile->newGame = 0;
        app.headless->InjectActivate(true);
        Run(2);
    }
    void Run(int updates) { app.PumpAndTick(updates); }
    void Give(const Input& in)
    {
        switch (in.kind) {
        case Input::Key:
            app.headless->InjectKeyDown(uint8_t(in.value));
            if (*in.text != '\0')
                app.headless->InjectText(in.text);
            Run(2);
            app.headless->InjectKeyUp(uint8_t(in.value));
            break;
        case Input::Pad:
            app.headless->InjectPadButton(0, PadButton(in.value), true);
            Run(2);
            app.headless->InjectPadButton(0, PadButton(in.value), false);
            break;
        case Input::Pointer:
            // Straight to the screen with the keys (the fade overlay of a
            // test's screen switch stays in front of it).
            app.widgetManager->mFocusWidget->MouseMove(in.value, 300);
            break;
        case Input::WindowPointer:
            app.headless->InjectMouseMove(in.value, 300);
            Run(1);
            app.headless->InjectMouseMove(in.value + 5, 300);
            break;
        }
        Run(2);
    }
    void GiveAll(const std::vector<Input>& inputs)
    {
        for (const Input& in : inputs)
            Give(in);
    }
    // The main menu with the keys and no focus frame shown.
    CMainMenu* MainMenuWithoutFrame()
    {
        auto* menu = app.ShowScreen<CMainMenu>(SCREEN_MAIN_MENU);
        if (menu != nullptr) {
            app.widgetManager->SetFocus(menu);
            menu->HideKeyFocus();
        }
        return menu;
    }
    // Shows a dialog and lets it come up.
    void ShowDialog(CBaseDialog* dialog)
    {
        dialog->Show();
        Run(2);
    }
    void CloseDialog(int id)
    {
        app.KillDialog(id);
        app.Tick();
    }
    CBaseDialog* Dialog(int id) { return dynamic_cast<CBaseDialog*>(app.GetDialog(id)); }
    // The screen a change was asked for (-1: none).
    int Requested() const { return app.Fade()->State() != FADE_IDLE ? app.Fade()->To() : -1; }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
};

TEST_F(KeyFocusScreens, TheMainMenuByKeysAndByPad)
{
    struct Case {
        const char* what;
        std::vector<Input> inputs;
        int dialog;     // open afterwards (0: none)
        int requested;  // the screen asked for (-1: none)
    };
    const Case cases[] = {
        {"Enter with no focus plays", {K(Vk::Return)}, 0, SCREEN_WORLD_MAP},
        {"down twice and Enter open the players", {K(Vk::Down), K(Vk::Down), K(Vk::Return)}, kPlayerDialog, -1},
        {"Space presses the focus too", {K(Vk::Down), K(Vk::Down), K(Vk::Space)}, kPlayerDialog, -1},
        {"the focus stops at the last button", {K(Vk::Up), K(Vk::Up), K(Vk::Down), K(Vk::Down), K(Vk::Down),
                                                K(Vk::Down), K(Vk::Down), K(Vk::Down), K(Vk::Down), K(Vk::Return)},
         kExitDialog, -1},
        {"a moved pointer hides it: Enter plays", {Move(700), K(Vk::Down), K(Vk::Down), Move(710), K(Vk::Return)}, 0,
         SCREEN_WORLD_MAP},
        {"Escape asks to leave", {K(Vk::Escape)}, kExitDialog, -1},
        {"the pad's d-pad and A open the players", {P(PadButton::Down), P(PadButton::Down), P(PadButton::A)},
         kPlayerDialog, -1},
        {"the pad's Start presses the focus too", {P(PadButton::Down), P(PadButton::Down), P(PadButton::Start)},
         kPlayerDialog, -1},
        {"the pad's A with no focus plays", {P(PadButton::A)}, 0, SCREEN_WORLD_MAP},
        {"the pad's B asks to leave", {P(PadButton::B)}, kExitDialog, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MainMenuWithoutFrame(), nullptr);
        GiveAll(c.inputs);
        EXPECT_EQ(Requested(), c.requested);
        for (int id : {kExitDialog, kPlayerDialog}) {
            EXPECT_EQ(app.GetDialog(id) != nullptr, id == c.dialog) << "dialog " << id;
            app.KillDialog(id);
        }
        app.Tick();
    }
}

// The stick past half way presses the d-pad's key: the focus moves as with
// the d-pad.
TEST_F(KeyFocusScreens, ThePadsStickMovesTheFocus)
{
    auto* menu = app.ShowScreen<CMainMenu>(SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    app.widgetManager->SetFocus(menu);
    for (int i = 0; i < 3; ++i) {
        app.headless->InjectPadStick(0, true, 32767);
        Run(2);
        app.headless->InjectPadStick(0, true, 0);
        Run(2);
    }
    EXPECT_EQ(menu->FocusedObject(), menu->FindObject("btnOptions"));
}

TEST_F(KeyFocusScreens, DialogsByKeys)
{
    struct Case {
        const char* what;
        CBaseDialog* (*open)();
        std::vector<Input> inputs;
        const char* pressed;  // the button the dialog closes with ("": open still)
    };
    const Case cases[] = {
        {"Escape answers no to leaving", [] { return (CBaseDialog*)new CDialogExit("dlgExit", kExitDialog); },
         {K(Vk::Escape)}, "btnNo"},
        {"the pad's B answers no", [] { return (CBaseDialog*)new CDialogExit("dlgExit", kExitDialog); },
         {P(PadButton::B)}, "btnNo"},
        {"right to No and Enter", [] { return (CBaseDialog*)new CDialogExit("dlgExit", kExitDialog); },
         {K(Vk::Right), K(Vk::Right), K(Vk::Return)}, "btnNo"},
        {"right, back left to Yes and the pad's A",
         [] { return (CBaseDialog*)new CDialogExit("dlgExit", kExitDialog); },
         {K(Vk::Right), K(Vk::Right), K(Vk::Left), P(PadButton::A)}, "btnYes"},
        {"Enter with no focus answers nothing", [] { return (CBaseDialog*)new CDialogExit("dlgExit", kExitDialog); },
         {K(Vk::Return)}, ""},
        {"opened after the d-pad, the first A answers no",
         [] { return (CBaseDialog*)new CDialogExit("dlgExit", kExitDialog); }, {P(PadButton::A)}, "btnNo"},
        {"Escape closes the options", [] { return (CBaseDialog*)new CDialogOptions("dlgOptions", 101); },
         {K(Vk::Escape)}, "btnOk"},
        {"the options' OK is below the two buttons",
         [] { return (CBaseDialog*)new CDialogOptions("dlgOptions", 101); },
         {K(Vk::Down), K(Vk::Down), K(Vk::Down), K(Vk::Down), K(Vk::Down), K(Vk::Down), K(Vk::Return)}, "btnOk"},
        {"the key change takes the arrows and Enter as keys; Escape cancels",
         [] { return (CBaseDialog*)new CDialogKeyChange("dlgKeyChange", 115, 0, Vk::Left, nullptr); },
         {K(Vk::Down), K(Vk::Return), K(Vk::Escape)}, "btnNo"},
        {"the name dialog is left alone by Escape",
         [] { return (CBaseDialog*)new CDialogName("dlgName", 103, nullptr); }, {K(Vk::Escape)}, ""},
        {"the pause box goes on with Escape as before",
         [] { return (CBaseDialog*)new CDialogGameMenu("dlgGame", 107, nullptr, SCREEN_MAIN_MENU); },
         {K(Vk::Escape)}, "btnContinue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer was the last input (the pad for the case that says so).
        app.widgetManager->mKeysSteer = std::string(c.what).find("d-pad") != std::string::npos;
        CBaseDialog* dialog = c.open();
        const int id = dialog->Id();
        ShowDialog(dialog);
        GiveAll(c.inputs);
        ASSERT_EQ(Dialog(id), dialog);
        EXPECT_EQ(dialog->PressedButton(), c.pressed);
        CloseDialog(id);
    }
}

// A dialog opened while the pad or the arrow keys were the last input shows
// the focus at once on its default button: the first A (or Enter) presses
// it. A dialog opened after the pointer moved shows it at the first pad
// button, which presses nothing; the keyboard's Enter still waits for the
// arrows.
TEST_F(KeyFocusScreens, ADialogOpenedFromThePadShowsItsFocusAtOnce)
{
    struct Case {
        const char* what;
        std::vector<Input> before;  // on the main menu
        CBaseDialog* (*open)();     // null: the inputs open the exit box
        std::vector<Input> after;
        const char* pressed;
    };
    const Case cases[] = {
        {"the pad's B opens the exit box, its A answers no", {P(PadButton::B)}, nullptr, {P(PadButton::A)}, "btnNo"},
        {"the keyboard's Escape: Enter answers nothing", {WindowMove(600), K(Vk::Escape)}, nullptr, {K(Vk::Return)},
         ""},
        {"the arrow keys in use: Enter answers no", {K(Vk::Down), K(Vk::Escape)}, nullptr, {K(Vk::Return)}, "btnNo"},
        {"the pointer moved since the pad: the first A shows the frame, the next answers no",
         {P(PadButton::Down), WindowMove(600), K(Vk::Escape)}, nullptr, {P(PadButton::A), P(PadButton::A)}, "btnNo"},
        {"the pointer moved over the open box: the first A answers nothing", {P(PadButton::B), WindowMove(600)},
         nullptr, {P(PadButton::A)}, ""},
        {"the pointer moved over the open box: Start shows the frame, A answers no",
         {P(PadButton::B), WindowMove(600)}, nullptr, {P(PadButton::Start), P(PadButton::A)}, "btnNo"},
        {"the pointer moved over the open box: the keyboard's Enter answers nothing", {P(PadButton::B), WindowMove(600)},
         nullptr, {K(Vk::Return), K(Vk::Return)}, ""},
        {"the pause box: A goes on",
         {P(PadButton::Down)},
         [] { return (CBaseDialog*)new CDialogGameMenu("dlgGame", 107, nullptr, SCREEN_MAIN_MENU); },
         {P(PadButton::A)},
         "btnContinue"},
        {"the options: A presses OK", {P(PadButton::Down)},
         [] { return (CBaseDialog*)new CDialogOptions("dlgOptions", 101); }, {P(PadButton::A)}, "btnOk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MainMenuWithoutFrame(), nullptr);
        GiveAll(c.before);
        CBaseDialog* dialog = Dialog(kExitDialog);
        if (c.open != nullptr) {
            dialog = c.open();
            ShowDialog(dialog);
        }
        ASSERT_NE(dialog, nullptr);
        const int id = dialog->Id();
        GiveAll(c.after);
        EXPECT_EQ(dialog->PressedButton(), c.pressed);
        CloseDialog(id);
    }
}

// The name of a new player entered by the pad alone at the name's end, and
// by the keyboard as before; A, Start and Enter create the player with the
// same checks.
TEST_F(KeyFocusScreens, TheNameDialogTakesANameFromThePad)
{
    using B = PadButton;
    struct Case {
        const char* what;
        std::vector<Input> inputs;
        const char* text;  // in the box afterwards
        bool created;      // a player of that name made and the dialog closing
        bool taken;        // the notice of a taken name open
    };
    const Case cases[] = {
        {"up, right, up and A make AB", {P(B::Up), P(B::Right), P(B::Up), P(B::A)}, "AB", true, false},
        {"Start creates the player too", {P(B::Down), P(B::Right), P(B::Start)}, "AA", true, false},
        {"down from A wraps to space, then the digits", {P(B::Up), P(B::Down), P(B::Down)}, "9", false, false},
        {"up from space wraps to A", {P(B::Up), P(B::Down), P(B::Up)}, "A", false, false},
        {"up from a typed Z goes to the small letters", {T('Z', "Z"), P(B::Up)}, "a", false, false},
        {"up from 9 goes to space", {T('9', "9"), P(B::Up)}, " ", false, false},
        {"right on an empty name adds A", {P(B::Right)}, "A", false, false},
        {"left, B and Back remove the last letter",
         {P(B::Right), P(B::Right), P(B::Right), P(B::Up), P(B::Right), P(B::Left), P(B::B), P(B::Back)}, "A", false,
         false},
        {"removing from an empty name leaves it empty", {P(B::Right), P(B::Left), P(B::Left), P(B::B)}, "", false,
         false},
        {"an empty name is refused", {P(B::A), P(B::Start)}, "", false, false},
        {"a taken name is refused", {T('K', "K"), T('E', "e"), T('Y', "y"), T('S', "s"), P(B::A)}, "Keys", false,
         true},
        {"the pad edits the end of a typed name", {T('Z', "Z"), T('O', "o"), P(B::Up), P(B::Right)}, "Zpp", false,
         false},
        {"the keyboard types, moves the caret and deletes as before",
         {T('A', "A"), T('B', "b"), K(Vk::Left), T('C', "c"), K(Vk::Back), K(Vk::Up), K(Vk::Down), K(Vk::Escape)},
         "Ab", false, false},
        {"Enter creates the typed name", {T('A', "A"), T('B', "b"), K(Vk::Return)}, "Ab", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(MainMenuWithoutFrame(), nullptr);
        auto* dialog = new CDialogName("dlgName", 103, nullptr);
        ShowDialog(dialog);
        ASSERT_NE(dialog->EditName(), nullptr);
        const size_t players = gProfiles.size();
        GiveAll(c.inputs);
        ASSERT_EQ(Dialog(103), dialog);
        EXPECT_EQ(dialog->EditName()->GetText(), c.text);
        EXPECT_EQ(gProfiles.size(), players + (c.created ? 1 : 0));
        PlayerProfile* profile = nullptr;
        EXPECT_TRUE(!c.created || FindProfile(c.text, profile));
        EXPECT_EQ(dialog->Closing(), c.created);
        EXPECT_EQ(app.GetDialog(105) != nullptr, c.taken);
        if (c.created)
            DeleteProfile(c.text);
        app.KillDialog(105);
        CloseDialog(103);
    }
}

// While screens change no key and no pad button acts, on any screen or
// dialog: neither one pressed during the change nor one let go during it.
TEST_F(KeyFocusScreens, NoKeyActsWhileScreensChange)
{
    struct Case {
        const char* what;
        int screen;            // shown, with the keys
        bool exitBox;          // the exit box open over it
        std::vector<Input> inputs;
        bool heldFromBefore;   // Enter pressed before the change, let go during it
    };
    const Case cases[] = {
        {"the map's Enter does not play", SCREEN_WORLD_MAP, false, {K(Vk::Return)}, false},
        {"the map's Space does not play", SCREEN_WORLD_MAP, false, {K(Vk::Space)}, false},
        {"the map's pad A does not play", SCREEN_WORLD_MAP, false, {P(PadButton::A)}, false},
        {"the map's Escape does not go back", SCREEN_WORLD_MAP, false, {K(Vk::Escape)}, false},
        {"Enter pressed before, let go during, does not play", SCREEN_WORLD_MAP, false, {}, true},
        {"the main menu's Enter does not play", SCREEN_MAIN_MENU, false, {K(Vk::Return)}, false},
        {"the main menu's focus is not pressed", SCREEN_MAIN_MENU, false, {K(Vk::Down), K(Vk::Return)}, false},
        {"a dialog's Escape does not answer", SCREEN_MAIN_MENU, true, {K(Vk::Escape)}, false},
        {"a dialog's pad B does not answer", SCREEN_MAIN_MENU, true, {P(PadButton::B)}, false},
        {"a dialog's focus is not pressed", SCREEN_MAIN_MENU, true, {K(Vk::Right), K(Vk::Return)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.screen == SCREEN_WORLD_MAP)
            app.ShowScreen<CBaseMenu>(SCREEN_WORLD_MAP);
        else
            app.ShowScreen<CMainMenu>(SCREEN_MAIN_MENU);
        CBaseMenu* screen = app.Screen(c.screen);
        ASSERT_NE(screen, nullptr);
        app.widgetManager->SetFocus(screen);
        CBaseDialog* box = nullptr;
        if (c.exitBox) {
            box = new CDialogExit("dlgExit", kExitDialog);
            ShowDialog(box);
        }
        if (c.heldFromBefore) {
            app.headless->InjectKeyDown(Vk::Return);
            Run(1);
        }
        // A change to the shop, far from its switch.
        gFadeAlpha = 0;
        RequestScreenChange(c.screen, SCREEN_SHOP);
        GiveAll(c.inputs);
        if (c.heldFromBefore) {
            app.headless->InjectKeyUp(Vk::Return);
            Run(2);
        }
        ASSERT_EQ(app.Fade()->State(), FADE_DARKENING) << "the change is still under way";
        EXPECT_EQ(app.Fade()->To(), SCREEN_SHOP) << "no other change asked for";
        EXPECT_EQ(app.GetDialog(kExitDialog) != nullptr, c.exitBox) << "no box opened";
        if (auto* map = dynamic_cast<CMapMenu*>(screen)) {
            EXPECT_FALSE(map->StartRequested()) << "no level started";
        }
        if (box != nullptr) {
            EXPECT_EQ(box->PressedButton(), "");
        }
        app.KillDialog(kExitDialog);
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        app.Tick();
    }
}

// In the player list the focus starts on the list: up and down light its
// lines one by one, A (Enter) picks the lit player as a click does; past the
// last line the focus goes on to the buttons below.
TEST_F(KeyFocusScreens, ThePlayerListByThePad)
{
    ASSERT_TRUE(AddProfile("Ann"));
    ASSERT_TRUE(AddProfile("Bob"));
    struct Case {
        const char* what;
        bool padLast;  // the pad was the last input before the list opened
        std::vector<Input> inputs;
        const char* current;  // the player chosen afterwards
        const char* pressed;  // the button the dialog closes with
    };
    const Case cases[] = {
        {"down and A choose the next player", true, {P(PadButton::Down), P(PadButton::A)}, "Ann", ""},
        {"down twice and A the one after", true, {P(PadButton::Down), P(PadButton::Down), P(PadButton::A)}, "Bob",
         ""},
        {"down and back up: A keeps the player", true,
         {P(PadButton::Down), P(PadButton::Up), P(PadButton::A)}, "Keys", ""},
        {"lit but not picked: nothing chosen", true, {P(PadButton::Down)}, "Keys", ""},
        {"by the keys: the first arrow shows the focus on the list", false,
         {K(Vk::Down), K(Vk::Down), K(Vk::Return)}, "Ann", ""},
        {"past the last line to OK, which A presses", true,
         {P(PadButton::Down), P(PadButton::Down), P(PadButton::Down), P(PadButton::Right), P(PadButton::Right),
          P(PadButton::A)},
         "Keys", "btnOk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FindProfile("Keys", gCurrentProfile));
        app.widgetManager->mKeysSteer = c.padLast;
        auto* dialog = new CDialogPlayer("dlgPlayer", kPlayerDialog, nullptr);
        ShowDialog(dialog);
        GiveAll(c.inputs);
        ASSERT_EQ(Dialog(kPlayerDialog), dialog);
        ASSERT_NE(gCurrentProfile, nullptr);
        EXPECT_STREQ(gCurrentProfile->name, c.current);
        EXPECT_EQ(dialog->PressedButton(), c.pressed);
        CloseDialog(kPlayerDialog);
    }
}

// In the options the focus reaches the volume bars, whose value left and
// right change by a tenth, and the check boxes, which Enter toggles.
TEST_F(KeyFocusScreens, TheOptionsVolumeAndWindowByKeys)
{
    gCurrentProfile->soundVolume = 0.5f;
    gCurrentProfile->musicVolume = 0.5f;
    gOptionFullScreen = 0;
    auto* options = new CDialogOptions("dlgOptions", 101);
    options->Show();
    Run(2);
    for (int key : {Vk::Down, Vk::Right, Vk::Right, Vk::Down, Vk::Left})
        Give(K(key));
    EXPECT_NEAR(gCurrentProfile->soundVolume, 0.7f, 1e-4f);
    EXPECT_NEAR(gCurrentProfile->musicVolume, 0.4f, 1e-4f);
    Give(K(Vk::Down));
    Give(K(Vk::Return));
    EXPECT_EQ(gOptionFullScreen, 1) << "the window box toggled";
    EXPECT_EQ(options->PressedButton(), "");
    app.KillDialog(101);
    app.Tick();
}

}  // namespace KeyFocusScreensTest
