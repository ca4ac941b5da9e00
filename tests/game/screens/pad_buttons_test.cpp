// The game controller's buttons of the key bindings: shown and changed in
// the controls dialog by the pad itself, kept in the settings, and the keys
// they press in a level.
#include <gtest/gtest.h>

#include <string>

#include "game/profile/player_profile.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/settings_dialogs.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/text.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/window/keys.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/screens_test_access.hpp"

namespace PadButtonsTest {

using namespace Orvo;
using Platform::PadButton;
namespace Vk = Platform::Vk;

TEST(PadBindingsSetting, ReadsSevenDifferentBindableButtonsAndRefusesAnythingElse)
{
    struct Case {
        const char* text;
        bool good;
    };
    const Case cases[] = {
        {"8 9 6 7 0 1 2", true},        // the defaults
        {"0 1 2 3 6 7 8", true},        // Y and the d-pad's up, down and left
        {" 3 9 6 7 0 1 2 ", true},      // spaces round it
        {"8 9 6 7 0 1", false},         // one short
        {"8 9 6 7 0 1 2 3", false},     // one over
        {"8 9 6 7 0 1 5", false},       // Start stays the pause box's
        {"4 9 6 7 0 1 2", false},       // Back too
        {"8 9 6 7 0 1 10", false},      // no such button
        {"8 8 6 7 0 1 2", false},       // one button twice
        {"8 9 6 7 0 1 x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        PadBindings buttons = kDefaultPadButtons;
        buttons[0] = PadButton::Y;  // what a refused text leaves as it was
        const PadBindings before = buttons;
        EXPECT_EQ(ReadPadBindings(c.text, buttons), c.good) << c.text;
        if (c.good)
            EXPECT_TRUE(ReadPadBindings(WritePadBindings(buttons), buttons)) << c.text;
        else
            EXPECT_EQ(buttons, before) << c.text;
    }
    PadBindings read{};
    ASSERT_TRUE(ReadPadBindings(WritePadBindings(kDefaultPadButtons), read));
    EXPECT_EQ(read, kDefaultPadButtons);
}

// In a level a binding's pad button presses the key the player bound; a
// button taken from the defaults by no binding presses nothing.
TEST(PadBindingsKeys, TheBindingsButtonsPressThePlayersKeys)
{
    PlayerProfile player;
    for (int i = 0; i < kKeyBindingCount; ++i)
        player.keys[i] = kDefaultKeys[i];
    player.keys[4] = 'W';  // jump on W
    PadBindings buttons = kDefaultPadButtons;
    buttons[4] = PadButton::Y;  // jump on Y
    buttons[2] = PadButton::A;  // up on A
    const Platform::PadKeyTable table = PadKeysOfPlayer(&player, buttons);
    struct Case {
        PadButton button;
        uint8_t vk;
    };
    const Case cases[] = {
        {PadButton::Y, 'W'},           {PadButton::A, Vk::Up},         {PadButton::Up, 0},
        {PadButton::B, Vk::Control},   {PadButton::X, Vk::Shift},      {PadButton::Left, Vk::Left},
        {PadButton::Start, Vk::Escape}, {PadButton::Back, Vk::Escape},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table[size_t(c.button)].vk, c.vk) << Platform::PadButtonName(c.button);
    EXPECT_TRUE(table[size_t(PadButton::A)].extended) << "the arrow keys are extended keys";
    EXPECT_EQ(PadKeysOfPlayer(nullptr, kDefaultPadButtons), Platform::DefaultPadKeys())
        << "without a player the defaults are today's table";
}

class PadButtonsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Pad");
        if (HasFatalFailure())
            return;
        // On the main menu: no change of screens (the splash's own, once its
        // time is up) runs under the dialogs, which would hold the keys back.
        SwitchScreen(SCREEN_SPLASH, SCREEN_MAIN_MENU);
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        app.headless->InjectActivate(true);
        Run(2);
    }
    void Run(int updates) { app.PumpAndTick(updates); }
    void Pad(PadButton button)
    {
        app.headless->InjectPadButton(0, button, true);
        Run(2);
        app.headless->InjectPadButton(0, button, false);
        Run(2);
    }
    std::string Caption(CDialogControls* controls, int binding)
    {
        return controls->PadBindingButton(binding) != nullptr ? controls->PadBindingButton(binding)->Caption() : "?";
    }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
};

// The pad alone: down to the jump's pad button, A asks for a new one, Y is
// shown and Start takes it; the slink's B given to the jump swaps them; OK
// writes the setting, which the next start reads.
TEST_F(PadButtonsDialog, ThePadRebindsItsOwnButtonsAndTheSettingsKeepThem)
{
    auto* controls = new CDialogControls("dlgControls", 114);
    controls->Show();
    Run(2);
    ASSERT_NE(controls->PadBindingButton(4), nullptr);
    EXPECT_EQ(Caption(controls, 4), "< A >");
    EXPECT_EQ(Caption(controls, 0), "< D-PAD LEFT >");

    // The focus shows on the first control (left's key), goes right to its
    // pad button and down to the jump's.
    for (PadButton b : {PadButton::Down, PadButton::Right, PadButton::Down, PadButton::Down, PadButton::Down,
                        PadButton::Down})
        Pad(b);
    ASSERT_EQ(controls->FocusedObject(), controls->PadBindingButton(4));
    Pad(PadButton::A);
    auto* change = dynamic_cast<CDialogPadChange*>(app.GetDialog(116));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(app.PadKeys(), Platform::PadOwnKeys()) << "each button presses its own key while asked";
    Pad(PadButton::Y);
    EXPECT_EQ(change->Button(), PadButton::Y);
    auto* shown = change->FindObjectAs<sText>("txtKey");
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->Text().find("< Y >"), std::string::npos) << shown->Text();
    Pad(PadButton::Start);
    EXPECT_EQ(change->PressedButton(), "btnYes");
    EXPECT_EQ(app.PadButtons()[4], PadButton::Y);
    EXPECT_EQ(Caption(controls, 4), "< Y >");
    Run(60);
    EXPECT_EQ(app.GetDialog(116), nullptr);
    EXPECT_EQ(app.PadKeys(), Platform::MenuPadKeys()) << "the menus' buttons again";

    // Back cancels; B taken from the slink swaps the two.
    controls->OnButton("btnPadJump");
    Run(2);
    Pad(PadButton::X);
    Pad(PadButton::Back);
    Run(60);
    EXPECT_EQ(app.PadButtons()[4], PadButton::Y) << "cancelled";
    controls->OnButton("btnPadJump");
    Run(2);
    Pad(PadButton::B);
    Pad(PadButton::Start);
    Run(60);
    EXPECT_EQ(app.PadButtons()[4], PadButton::B);
    EXPECT_EQ(app.PadButtons()[5], PadButton::Y) << "the slink takes the jump's old button";
    EXPECT_EQ(Caption(controls, 5), "< Y >");

    controls->OnButton("btnOk");
    Run(60);
    std::string stored;
    ASSERT_TRUE(app.RegistryReadString(kPadButtonsSetting, &stored));
    EXPECT_EQ(stored, WritePadBindings(app.PadButtons()));
    ScreensTestAccess::SetPadButtons(app, kDefaultPadButtons);
    app.LoadPadButtons();
    EXPECT_EQ(app.PadButtons()[4], PadButton::B);
    EXPECT_EQ(app.PadButtons()[5], PadButton::Y);
}

// The keyboard in the pad's capture: a key is no pad button; Escape
// cancels.
TEST_F(PadButtonsDialog, KeysNeitherBindNorPressInThePadCapture)
{
    auto* controls = new CDialogControls("dlgControls", 114);
    controls->Show();
    Run(2);
    controls->OnButton("btnPadWalk");
    Run(2);
    auto* change = dynamic_cast<CDialogPadChange*>(app.GetDialog(116));
    ASSERT_NE(change, nullptr);
    for (uint8_t key : {uint8_t('A'), Vk::Down, Vk::Space, Vk::Escape}) {
        app.headless->InjectKeyDown(key);
        Run(2);
        app.headless->InjectKeyUp(key);
        Run(2);
    }
    EXPECT_EQ(change->Button(), PadButton::X);
    EXPECT_EQ(change->PressedButton(), "btnNo");
    Run(60);
    EXPECT_EQ(app.PadButtons(), kDefaultPadButtons);
}

}  // namespace PadButtonsTest
