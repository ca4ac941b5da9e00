#include "platform/window/game_pad.hpp"

namespace Platform {

namespace {

constexpr uint8_t kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkEscape = 0x1B, kVkSpace = 0x20;
constexpr uint8_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int kStickPress = 16384;    // half way
constexpr int kStickRelease = 10923;  // a third of the way

}  // namespace

PadKeyTable DefaultPadKeys()
{
    PadKeyTable t;
    t[int(PadButton::A)] = {kVkSpace, false};
    t[int(PadButton::B)] = {kVkControl, false};
    t[int(PadButton::X)] = {kVkShift, false};
    t[int(PadButton::Y)] = {kVkReturn, false};
    t[int(PadButton::Back)] = {kVkEscape, false};
    t[int(PadButton::Start)] = {kVkEscape, false};
    t[int(PadButton::Up)] = {kVkUp, true};
    t[int(PadButton::Down)] = {kVkDown, true};
    t[int(PadButton::Left)] = {kVkLeft, true};
    t[int(PadButton::Right)] = {kVkRight, true};
    return t;
}

PadKeyTable MenuPadKeys()
{
    PadKeyTable t = DefaultPadKeys();
    t[int(PadButton::A)] = {kVkReturn, false};
    t[int(PadButton::B)] = {kVkEscape, false};
    t[int(PadButton::X)] = {};
    t[int(PadButton::Start)] = {kVkReturn, false};
    return t;
}

namespace {

// The virtual-key table's gamepad codes, in PadButton order.
constexpr uint8_t kOwnKeys[kPadButtonCount] = {0xC3, 0xC4, 0xC5, 0xC6, 0xD0, 0xCF, 0xCB, 0xCC, 0xCD, 0xCE};

}  // namespace

PadKeyTable PadOwnKeys()
{
    PadKeyTable t;
    for (int b = 0; b < kPadButtonCount; ++b)
        t[b] = {kOwnKeys[b], false};
    return t;
}

PadButton PadButtonOfOwnKey(int vk)
{
    for (int b = 0; b < kPadButtonCount; ++b)
        if (kOwnKeys[b] == vk)
            return PadButton(b);
    return PadButton::Count;
}

const char* PadButtonName(PadButton button)
{
    static const char* const kNames[kPadButtonCount] = {"A",           "B",           "X",          "Y",
                                                        "BACK",        "START",       "D-PAD UP",   "D-PAD DOWN",
                                                        "D-PAD LEFT",  "D-PAD RIGHT"};
    return button < PadButton::Count ? kNames[int(button)] : "?";
}

void PadInput::SetKeys(const PadKeyTable& table)
{
    // A button held across the change keeps its key down where the new
    // table gives it the same key: a direction held from the play into the
    // pause box and back stays held, and the box sees no new press of it.
    // Any other held key is let go under the old table; its button stays
    // held without a key until it is let go, or until a table gives it back
    // the key it was pressed as, which then goes down again as a held key
    // (a repeat, no new press): A held through the box jumps on after it,
    // and the Enter of A pressed on the box is no jump after the box.
    for (auto& [pad, held] : mHeld) {
        for (int b = 0; b < kPadButtonCount; ++b) {
            // A pressed button is held and its key (never 0) is down.
            if (!held[b].pressed || table[b] == mTable[b])
                continue;
            mKeys.KeyUp(mTable[b].vk, mTable[b].extended);
            held[b].pressed = false;
        }
    }
    mTable = table;
    for (auto& [pad, held] : mHeld) {
        for (int b = 0; b < kPadButtonCount; ++b) {
            if (held[b].sources == 0 || held[b].pressed || mTable[b].vk == 0 ||
                !(mTable[b] == held[b].pressedAs))
                continue;
            mKeys.KeyDown(mTable[b].vk, mTable[b].extended, true, 0, true);
            held[b].pressed = true;
        }
    }
}

void PadInput::Hold(int32_t pad, PadButton button, int source, bool down)
{
    if (button >= PadButton::Count)
        return;
    HeldButton& held = mHeld[pad][int(button)];
    const bool before = held.sources != 0;
    held.sources = down ? uint8_t(held.sources | source) : uint8_t(held.sources & ~source);
    const PadKey key = mTable[int(button)];
    if (down)
        mInUse = pad;
    if (before == (held.sources != 0))
        return;
    if (held.sources != 0) {
        held.pressedAs = key;
        held.pressed = key.vk != 0;
        if (held.pressed)
            mKeys.KeyDown(key.vk, key.extended, false, 0, true);
    } else {
        if (held.pressed)
            mKeys.KeyUp(key.vk, key.extended);
        held = {};
    }
}

void PadInput::ButtonDown(int32_t pad, PadButton button) { Hold(pad, button, 1, true); }

void PadInput::ButtonUp(int32_t pad, PadButton button) { Hold(pad, button, 1, false); }

void PadInput::Stick(int32_t pad, bool vertical, int value)
{
    const PadButton less = vertical ? PadButton::Up : PadButton::Left;
    const PadButton more = vertical ? PadButton::Down : PadButton::Right;
    const auto& held = mHeld[pad];
    const bool lessHeld = (held[int(less)].sources & 2) != 0, moreHeld = (held[int(more)].sources & 2) != 0;
    const bool lessNow = value <= -kStickPress || (lessHeld && value <= -kStickRelease);
    const bool moreNow = value >= kStickPress || (moreHeld && value >= kStickRelease);
    if (lessNow != lessHeld)
        Hold(pad, less, 2, lessNow);
    if (moreNow != moreHeld)
        Hold(pad, more, 2, moreNow);
}

void PadInput::Removed(int32_t pad)
{
    auto it = mHeld.find(pad);
    if (it != mHeld.end()) {
        for (int b = 0; b < kPadButtonCount; ++b) {
            if (it->second[b].pressed)
                mKeys.KeyUp(mTable[b].vk, mTable[b].extended);
        }
        mHeld.erase(it);
    }
    if (pad == mInUse) {
        mInUse = -1;
        if (mGone)
            mGone();
    }
}

}  // namespace Platform
