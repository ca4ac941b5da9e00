#include "platform/window/keys.hpp"

#include "platform/system/text_encoding.hpp"

namespace Platform {

namespace {

int64_t KeyLParamBits(bool extended, bool wasDown, bool released, bool alt, uint8_t scanCode)
{
    uint32_t bits = 1;  // repeat count: one message per press or repeat
    bits |= uint32_t(scanCode) << KeyScanCodeShift;
    if (extended) bits |= KeyExtended;
    if (alt) bits |= KeyAltDown;
    if (wasDown) bits |= KeyWasDown;
    if (released) bits |= KeyReleased;
    return int64_t(bits);
}

// The generic code of a left/right modifier: the messages carry the generic
// code, as the framework's key tables expect.
uint8_t GenericModifier(uint8_t vk)
{
    switch (vk) {
    case Vk::LShift: case Vk::RShift: return Vk::Shift;
    case Vk::LControl: case Vk::RControl: return Vk::Control;
    case Vk::LMenu: case Vk::RMenu: return Vk::Menu;
    default: return vk;
    }
}

}  // namespace

bool KeyTranslator::IsSystemKey(uint8_t vk) const
{
    // Ctrl+Alt combinations are ordinary keys (they type characters on many
    // layouts); Alt alone, Alt combinations and F10 are system keys.
    if (mDown[Vk::Control])
        return false;
    return mDown[Vk::Menu] || vk == Vk::Menu || vk == Vk::F10;
}

uint8_t KeyTranslator::ControlCharacter(uint8_t vk) const
{
    const bool ctrl = mDown[Vk::Control];
    const bool alt = mDown[Vk::Menu];
    if (ctrl && alt)
        return 0;
    switch (vk) {
    case Vk::Return: return ctrl ? 0x0A : 0x0D;
    case Vk::Back: return ctrl ? 0x7F : 0x08;
    case Vk::Tab: return ctrl ? 0 : 0x09;
    case Vk::Escape: return 0x1B;
    default: break;
    }
    if (!ctrl)
        return 0;
    if (vk >= Vk::LetterA && vk <= Vk::LetterA + 25)
        return uint8_t(vk - Vk::LetterA + 1);
    if (vk == Vk::Oem4) return 0x1B;
    if (vk == Vk::Oem5) return 0x1C;
    if (vk == Vk::Oem6) return 0x1D;
    return 0;
}

void KeyTranslator::KeyDown(uint8_t vk, bool extended, bool repeat, uint8_t scanCode, bool fromPad)
{
    vk = GenericModifier(vk);
    if (vk == 0)
        return;
    // A repeat is of a key held down already, also where another source
    // pressing the same key (a game controller's button) let it go
    // meanwhile: it is never a new press.
    const bool wasDown = mDown[vk] || repeat;
    const bool system = IsSystemKey(vk);
    mDown[vk] = true;
    const bool altHeld = mDown[Vk::Menu];
    const int64_t lparam = KeyLParamBits(extended, wasDown, false, altHeld, scanCode) | (fromPad ? int64_t(KeyFromPad) : 0);
    mLastKeyLParam = lparam;
    mSink(system ? MessageKind::SysKeyDown : MessageKind::KeyDown, vk, lparam);
    if (uint8_t ch = ControlCharacter(vk))
        mSink(altHeld && !mDown[Vk::Control] ? MessageKind::SysChar : MessageKind::Char, ch, lparam);
}

void KeyTranslator::KeyUp(uint8_t vk, bool extended, uint8_t scanCode)
{
    vk = GenericModifier(vk);
    if (vk == 0)
        return;
    // The release of Alt itself is still a system key, as is any release
    // while Alt is held without Ctrl.
    const bool system = IsSystemKey(vk);
    mDown[vk] = false;
    const bool altBit = mDown[Vk::Menu] || vk == Vk::Menu;
    mSink(system ? MessageKind::SysKeyUp : MessageKind::KeyUp, vk,
          KeyLParamBits(extended, true, true, altBit, scanCode));
}

void KeyTranslator::Text(std::string_view utf8)
{
    const bool ctrl = mDown[Vk::Control];
    const bool alt = mDown[Vk::Menu];
    if (ctrl && !alt)
        return;
    const MessageKind kind = (alt && !ctrl) ? MessageKind::SysChar : MessageKind::Char;
    for (char32_t cp : DecodeUtf8(utf8)) {
        uint8_t byte;
        if (cp < 0x20 || cp == 0x7F || !CodePointToCp1252(uint32_t(cp), byte))
            continue;  // control characters come from key presses; the rest has no 8-bit form
        mSink(kind, byte, mLastKeyLParam);
    }
}

void KeyTranslator::Reset()
{
    for (bool& d : mDown)
        d = false;
}

}  // namespace Platform
