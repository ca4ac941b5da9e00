// Game controllers as the keyboard: each button of a pad, and its left stick
// pushed past half way, presses the key the pad's table names, so that play,
// menus and dialogs answer a pad as they answer the keys. Backends report
// what their pads do here; the keys go out through the window system's key
// translator. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/window/keys.hpp"

namespace Platform {

enum class PadButton : uint8_t { A, B, X, Y, Back, Start, Up, Down, Left, Right, Count };
constexpr int kPadButtonCount = int(PadButton::Count);

// The key one pad button presses (vk 0: none).
struct PadKey {
    uint8_t vk = 0;
    bool extended = false;
    bool operator==(const PadKey&) const = default;
};
using PadKeyTable = std::array<PadKey, kPadButtonCount>;

// The pad's buttons as the keys of the game's default bindings: the d-pad
// and the stick the arrow keys, A Space (jump), B Ctrl (slink), X Shift
// (walk), Y Enter, Start and Back Escape (the pause box, back in a menu).
PadKeyTable DefaultPadKeys();
// The pad's buttons in the menus, the world map and the dialogs: the d-pad
// and the stick the arrow keys (they move the focus), A, Y and Start Enter
// (press the focused button, go on), B and Back Escape (go back).
PadKeyTable MenuPadKeys();
// Each button pressing a key of its own (the gamepad codes 0xC3-0xD0 of the
// virtual-key table), for a screen that asks which button the player
// presses.
PadKeyTable PadOwnKeys();
// The button whose own key that is; Count for any other key.
PadButton PadButtonOfOwnKey(int vk);
// The button's name as the options show it ("A", "D-PAD LEFT").
const char* PadButtonName(PadButton button);

class PadInput {
public:
    // gone: the pad the player last used was pulled out (after its held
    // keys were let go).
    PadInput(KeyTranslator& keys, std::function<void()> gone) : mKeys(keys), mGone(std::move(gone)) {}

    // A held button whose key stays the same stays down; see the source.
    void SetKeys(const PadKeyTable& table);
    const PadKeyTable& Keys() const { return mTable; }

    void ButtonDown(int32_t pad, PadButton button);
    void ButtonUp(int32_t pad, PadButton button);
    // The left stick's position on one axis, -32768 (left, up) to 32767.
    // Past half way it presses that direction; back under a third of the
    // way it lets go, so a stick held near the threshold does not chatter.
    void Stick(int32_t pad, bool vertical, int value);
    void Removed(int32_t pad);

private:
    // A button may be held by the pad's button and by its stick at once:
    // its key goes down with the first and up with the last.
    void Hold(int32_t pad, PadButton button, int source, bool down);

    KeyTranslator& mKeys;
    std::function<void()> mGone;
    PadKeyTable mTable = DefaultPadKeys();
    struct HeldButton {
        uint8_t sources = 0;  // bit 0 the button, bit 1 the stick
        bool pressed = false;  // its key under the table now is down
        PadKey pressedAs;      // the key its press went down as
    };
    std::map<int32_t, std::array<HeldButton, kPadButtonCount>> mHeld;
    int32_t mInUse = -1;
};

}  // namespace Platform
