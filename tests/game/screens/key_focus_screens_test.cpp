// The menus and dialogs by the keys and by a game controller, through the
// application's own message handling on the sample data's trees: the arrows
// (the pad's d-pad) move the focus, Enter (the pad's A) presses the focused
// button, Escape (the pad's B) goes back; a moved pointer hides the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/profile/player_profile.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/main_menu.hpp"
#include "game/screens/player_dialogs.hpp"
#include "game/screens/settings_dialogs.hpp"
#include "game/ui/obj_button.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/window/keys.hpp"
#include "tests/game/screens/screens_test_support.hpp"

namespace KeyFocusScreensTest {

using namespace Orvo;
using Platform::PadButton;
namespace Vk = Platform::Vk;

constexpr int kExitDialog = 100, kPlayerDialog = 106;

// One input: a key pressed and let go, a pad button pressed and let go, or
// the pointer moved.
struct Input {
    enum Kind { Key, Pad, Pointer } kind;
    int value = 0;
};
Input K(int vk) { return {Input::Key, vk}; }
Input P(PadButton b) { return {Input::Pad, int(b)}; }
Input Move(int x) { return {Input::Pointer, x}; }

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
        }
        Run(2);
    }
    CBaseDialog* Dialog(int id) { return dynamic_cast<CBaseDialog*>(app.GetDialog(id)); }
    // The screen a change was asked for (-1: none).
    int Requested() const { return app.fade->state != FADE_IDLE ? app.fade->to : -1; }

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
        auto* menu = app.ShowScreen<CMainMenu>(SCREEN_MAIN_MENU);
        ASSERT_NE(menu, nullptr);
        app.widgetManager->SetFocus(menu);
        menu->keyFocus.Hide();
        for (const Input& in : c.inputs)
            Give(in);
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
    EXPECT_EQ(menu->keyFocus.Current(menu->objects), menu->FindObject("btnOptions"));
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
        CBaseDialog* dialog = c.open();
        const int id = dialog->id;
        dialog->Show();
        Run(2);
        for (const Input& in : c.inputs)
            Give(in);
        ASSERT_EQ(Dialog(id), dialog);
        EXPECT_EQ(dialog->pressedButton, c.pressed);
        app.KillDialog(id);
        app.Tick();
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
    EXPECT_EQ(options->pressedButton, "");
    app.KillDialog(101);
    app.Tick();
}

}  // namespace KeyFocusScreensTest
