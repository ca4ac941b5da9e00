// Game controllers through SDL's game-controller layer, played by SDL's
// virtual controller: plugged in, pressed, its stick pushed, pulled out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/game_pad.hpp"
#include "platform/window/message.hpp"
#include "platform/sdl/sdl_window.hpp"

using namespace Platform;

namespace {

using Keys = std::vector<std::pair<MessageKind, uint64_t>>;

constexpr uint64_t kSpace = 0x20, kCtrl = 0x11, kPause = 0x13, kLeft = 0x25, kRight = 0x27, kDown = 0x28;

// A virtual pad with the buttons and axes of a standard controller.
struct VirtualPad {
    int index = -1;
    SDL_Joystick* joystick = nullptr;

    // Returns false if attaching or opening fails. The opened joystick is what the tests use to
    // set buttons and axes.
    bool Plug()
    {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        return joystick != nullptr;
    }
    // Detached by its device index now (those after a pulled pad move up).
    void Pull()
    {
        // The instance id has to be read while the joystick is still open; unlike the device index
        // it stays the same when other pads come and go.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
    }
};

// The key presses and releases the window system sends out now.
Keys KeysNow(SdlWindowSystem& ws)
{
    // SDL applies the values set on a virtual pad only at the next update, so without this call
    // the loop below would miss them.
    SDL_JoystickUpdate();
    Keys got;
    Message m;
    // Other kinds of message are taken and dropped; of wparam only the low byte, the key code, is
    // compared.
    while (ws.PeekMessage(m))
        if (m.kind == MessageKind::KeyDown || m.kind == MessageKind::KeyUp)
            got.emplace_back(m.kind, m.wparam & 0xFF);
    return got;
}

class SdlPad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads the variable when its video part starts, so it must be set before the window
        // system is created.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy driver's window never has the focus, and SDL passes on
        // a pad's input only to a program that has it unless asked.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ws = std::make_unique<SdlWindowSystem>();
        ASSERT_TRUE(ws->Started());
        WindowDesc desc;
        ASSERT_NE(ws->CreateMainWindow(desc), 0u);
    }
    std::unique_ptr<SdlWindowSystem> ws;
};

}  // namespace

TEST_F(SdlPad, ButtonsAndStickPressTheTableKeysAndPullingThePadInUsePauses)
{
    VirtualPad pad, other;
    ASSERT_TRUE(pad.Plug()) << SDL_GetError();
    // Lets the window system notice the new pad; the keys returned do not matter here.
    KeysNow(*ws);
    ASSERT_EQ(ws->PadCount(), 1);

    const auto down = [](uint64_t vk) { return std::make_pair(MessageKind::KeyDown, vk); };
    const auto up = [](uint64_t vk) { return std::make_pair(MessageKind::KeyUp, vk); };
    // The returned action runs later, from the step table: the pad is captured by reference and
    // must outlive the table, while button and state are copied because they are gone once this
    // call returns.
    const auto button = [&](SDL_GameControllerButton b, bool on) {
        return [&pad, b, on] { SDL_JoystickSetVirtualButton(pad.joystick, b, on ? 1 : 0); };
    };
    const auto stick = [&](SDL_GameControllerAxis a, int value) {
        return [&pad, a, value] { SDL_JoystickSetVirtualAxis(pad.joystick, a, Sint16(value)); };
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        Keys expected;
    };
    // The steps build on each other, as keys stay held from one to the next. The stick presses
    // past half way (about 16384) and lets go only under a third (about 10922), so 12000 keeps a
    // held key while 15000 does not press a new one. D-pad and stick share the left key, which
    // goes up only when both are let go. Pulling the pad in use first releases the held Ctrl, then
    // presses and releases Pause.
    const Step steps[] = {
        {"A jumps", button(SDL_CONTROLLER_BUTTON_A, true), {down(kSpace)}},
        {"A let go", button(SDL_CONTROLLER_BUTTON_A, false), {up(kSpace)}},
        {"stick past half way right", stick(SDL_CONTROLLER_AXIS_LEFTX, 20000), {down(kRight)}},
        {"stick back between a third and half", stick(SDL_CONTROLLER_AXIS_LEFTX, 12000), {}},
        {"stick under a third", stick(SDL_CONTROLLER_AXIS_LEFTX, 8000), {up(kRight)}},
        {"stick short of half way", stick(SDL_CONTROLLER_AXIS_LEFTX, 15000), {}},
        {"stick down", stick(SDL_CONTROLLER_AXIS_LEFTY, 32767), {down(kDown)}},
        {"stick up again", stick(SDL_CONTROLLER_AXIS_LEFTY, 0), {up(kDown)}},
        {"d-pad left", button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), {down(kLeft)}},
        {"stick left too holds one key", stick(SDL_CONTROLLER_AXIS_LEFTX, -32768), {}},
        {"d-pad let go, stick still left", button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), {}},
        {"stick let go", stick(SDL_CONTROLLER_AXIS_LEFTX, 0), {up(kLeft)}},
        {"a shoulder button presses nothing", button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true), {}},
        {"B held", button(SDL_CONTROLLER_BUTTON_B, true), {down(kCtrl)}},
        {"another pad plugged in", [&] { ASSERT_TRUE(other.Plug()); }, {}},
        {"the other pad pulled: not the one in use", [&] { other.Pull(); }, {}},
        {"the pad in use pulled", [&] { pad.Pull(); }, {up(kCtrl), down(kPause), up(kPause)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(KeysNow(*ws), step.expected);
    }
    EXPECT_EQ(ws->PadCount(), 0);
}

TEST_F(SdlPad, AnotherTablePressesItsKeys)
{
    // Starts from a copy of the default table, so only button A differs.
    PadKeyTable table = DefaultPadKeys();
    table[int(PadButton::A)] = {'W', false};
    ws->SetPadKeys(table);
    VirtualPad pad;
    ASSERT_TRUE(pad.Plug()) << SDL_GetError();
    KeysNow(*ws);
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(KeysNow(*ws), (Keys{{MessageKind::KeyDown, 'W'}}));
    // A change of table while it is held lets it go under the old one.
    ws->SetPadKeys(DefaultPadKeys());
    // The key goes up as 'W', the one that was pressed, and the new table's key is not pressed
    // although the button is still down.
    EXPECT_EQ(KeysNow(*ws), (Keys{{MessageKind::KeyUp, 'W'}}));
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, 0);
    // The real release sends nothing more, because the change of table has already let the key go.
    EXPECT_EQ(KeysNow(*ws), Keys{});
    pad.Pull();
}
