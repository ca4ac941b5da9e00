/*
 * Translates between SDL scan codes and virtual keys, in both directions, from one constant table.
 * A key press is looked up by its position, then adjusted for Num Lock on the keypad and for the
 * keyboard layout on letters and punctuation. The way back and the list of known virtual keys read
 * the same table, without the layout. Nothing here changes at run time, so the calls need no
 * order. The order of the table's rows does matter, because the way back takes the first match.
 */
#include "platform/sdl/sdl_keys.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/window/keys.hpp"

namespace Platform {

namespace {

// One physical key. The extended flag tells apart keys that share a virtual key: Return and the
// keypad's Enter both give Vk::Return, but only Enter is extended. In the same way the Home key is
// extended, while keypad 7 with Num Lock off gives Vk::Home without the flag.
struct Entry {
    SDL_Scancode scancode;
    uint8_t vk;          // with Num Lock on (or for keys it does not affect)
    uint8_t vkNoNumLock; // keypad keys with Num Lock off; 0 = same as vk
    bool extended;
};

// One entry per SDL scan code that has a virtual key. Positions follow a US
// keyboard; the layout correction for letters and punctuation is applied
// separately from the key code.
constexpr Entry kTable[] = {
    {SDL_SCANCODE_A, 'A', 0, false}, {SDL_SCANCODE_B, 'B', 0, false}, {SDL_SCANCODE_C, 'C', 0, false},
    {SDL_SCANCODE_D, 'D', 0, false}, {SDL_SCANCODE_E, 'E', 0, false}, {SDL_SCANCODE_F, 'F', 0, false},
    {SDL_SCANCODE_G, 'G', 0, false}, {SDL_SCANCODE_H, 'H', 0, false}, {SDL_SCANCODE_I, 'I', 0, false},
    {SDL_SCANCODE_J, 'J', 0, false}, {SDL_SCANCODE_K, 'K', 0, false}, {SDL_SCANCODE_L, 'L', 0, false},
    {SDL_SCANCODE_M, 'M', 0, false}, {SDL_SCANCODE_N, 'N', 0, false}, {SDL_SCANCODE_O, 'O', 0, false},
    {SDL_SCANCODE_P, 'P', 0, false}, {SDL_SCANCODE_Q, 'Q', 0, false}, {SDL_SCANCODE_R, 'R', 0, false},
    {SDL_SCANCODE_S, 'S', 0, false}, {SDL_SCANCODE_T, 'T', 0, false}, {SDL_SCANCODE_U, 'U', 0, false},
    {SDL_SCANCODE_V, 'V', 0, false}, {SDL_SCANCODE_W, 'W', 0, false}, {SDL_SCANCODE_X, 'X', 0, false},
    {SDL_SCANCODE_Y, 'Y', 0, false}, {SDL_SCANCODE_Z, 'Z', 0, false},
    {SDL_SCANCODE_1, '1', 0, false}, {SDL_SCANCODE_2, '2', 0, false}, {SDL_SCANCODE_3, '3', 0, false},
    {SDL_SCANCODE_4, '4', 0, false}, {SDL_SCANCODE_5, '5', 0, false}, {SDL_SCANCODE_6, '6', 0, false},
    {SDL_SCANCODE_7, '7', 0, false}, {SDL_SCANCODE_8, '8', 0, false}, {SDL_SCANCODE_9, '9', 0, false},
    {SDL_SCANCODE_0, '0', 0, false},
    {SDL_SCANCODE_RETURN, Vk::Return, 0, false},
    {SDL_SCANCODE_ESCAPE, Vk::Escape, 0, false},
    {SDL_SCANCODE_BACKSPACE, Vk::Back, 0, false},
    {SDL_SCANCODE_TAB, Vk::Tab, 0, false},
    {SDL_SCANCODE_SPACE, Vk::Space, 0, false},
    {SDL_SCANCODE_MINUS, Vk::OemMinus, 0, false},
    {SDL_SCANCODE_EQUALS, Vk::OemPlus, 0, false},
    {SDL_SCANCODE_LEFTBRACKET, Vk::Oem4, 0, false},
    {SDL_SCANCODE_RIGHTBRACKET, Vk::Oem6, 0, false},
    {SDL_SCANCODE_BACKSLASH, Vk::Oem5, 0, false},
    {SDL_SCANCODE_NONUSHASH, Vk::Oem5, 0, false},
    {SDL_SCANCODE_SEMICOLON, Vk::Oem1, 0, false},
    {SDL_SCANCODE_APOSTROPHE, Vk::Oem7, 0, false},
    {SDL_SCANCODE_GRAVE, Vk::Oem3, 0, false},
    {SDL_SCANCODE_COMMA, Vk::OemComma, 0, false},
    {SDL_SCANCODE_PERIOD, Vk::OemPeriod, 0, false},
    {SDL_SCANCODE_SLASH, Vk::Oem2, 0, false},
    {SDL_SCANCODE_CAPSLOCK, Vk::Capital, 0, false},
    {SDL_SCANCODE_F1, 0x70, 0, false}, {SDL_SCANCODE_F2, 0x71, 0, false}, {SDL_SCANCODE_F3, 0x72, 0, false},
    {SDL_SCANCODE_F4, 0x73, 0, false}, {SDL_SCANCODE_F5, 0x74, 0, false}, {SDL_SCANCODE_F6, 0x75, 0, false},
    {SDL_SCANCODE_F7, 0x76, 0, false}, {SDL_SCANCODE_F8, 0x77, 0, false}, {SDL_SCANCODE_F9, 0x78, 0, false},
    {SDL_SCANCODE_F10, 0x79, 0, false}, {SDL_SCANCODE_F11, 0x7A, 0, false}, {SDL_SCANCODE_F12, 0x7B, 0, false},
    {SDL_SCANCODE_PRINTSCREEN, Vk::Snapshot, 0, true},
    {SDL_SCANCODE_SCROLLLOCK, Vk::Scroll, 0, false},
    {SDL_SCANCODE_PAUSE, Vk::Pause, 0, false},
    {SDL_SCANCODE_INSERT, Vk::Insert, 0, true},
    {SDL_SCANCODE_HOME, Vk::Home, 0, true},
    {SDL_SCANCODE_PAGEUP, Vk::Prior, 0, true},
    {SDL_SCANCODE_DELETE, Vk::Delete, 0, true},
    {SDL_SCANCODE_END, Vk::End, 0, true},
    {SDL_SCANCODE_PAGEDOWN, Vk::Next, 0, true},
    {SDL_SCANCODE_RIGHT, Vk::Right, 0, true},
    {SDL_SCANCODE_LEFT, Vk::Left, 0, true},
    {SDL_SCANCODE_DOWN, Vk::Down, 0, true},
    {SDL_SCANCODE_UP, Vk::Up, 0, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, Vk::NumLock, 0, true},
    {SDL_SCANCODE_KP_DIVIDE, Vk::Divide, 0, true},
    {SDL_SCANCODE_KP_MULTIPLY, Vk::Multiply, 0, false},
    {SDL_SCANCODE_KP_MINUS, Vk::Subtract, 0, false},
    {SDL_SCANCODE_KP_PLUS, Vk::Add, 0, false},
    {SDL_SCANCODE_KP_ENTER, Vk::Return, 0, true},
    {SDL_SCANCODE_KP_1, 0x61, Vk::End, false},
    {SDL_SCANCODE_KP_2, 0x62, Vk::Down, false},
    {SDL_SCANCODE_KP_3, 0x63, Vk::Next, false},
    {SDL_SCANCODE_KP_4, 0x64, Vk::Left, false},
    {SDL_SCANCODE_KP_5, 0x65, Vk::Clear, false},
    {SDL_SCANCODE_KP_6, 0x66, Vk::Right, false},
    {SDL_SCANCODE_KP_7, 0x67, Vk::Home, false},
    {SDL_SCANCODE_KP_8, 0x68, Vk::Up, false},
    {SDL_SCANCODE_KP_9, 0x69, Vk::Prior, false},
    {SDL_SCANCODE_KP_0, 0x60, Vk::Insert, false},
    {SDL_SCANCODE_KP_PERIOD, Vk::Decimal, Vk::Delete, false},
    {SDL_SCANCODE_NONUSBACKSLASH, Vk::Oem102, 0, false},
    {SDL_SCANCODE_APPLICATION, Vk::Apps, 0, true},
    {SDL_SCANCODE_F13, 0x7C, 0, false}, {SDL_SCANCODE_F14, 0x7D, 0, false}, {SDL_SCANCODE_F15, 0x7E, 0, false},
    {SDL_SCANCODE_F16, 0x7F, 0, false}, {SDL_SCANCODE_F17, 0x80, 0, false}, {SDL_SCANCODE_F18, 0x81, 0, false},
    {SDL_SCANCODE_F19, 0x82, 0, false}, {SDL_SCANCODE_F20, 0x83, 0, false}, {SDL_SCANCODE_F21, 0x84, 0, false},
    {SDL_SCANCODE_F22, 0x85, 0, false}, {SDL_SCANCODE_F23, 0x86, 0, false}, {SDL_SCANCODE_F24, 0x87, 0, false},
    {SDL_SCANCODE_EXECUTE, Vk::Execute, 0, false},
    {SDL_SCANCODE_HELP, Vk::Help, 0, false},
    {SDL_SCANCODE_MENU, Vk::Apps, 0, true},
    {SDL_SCANCODE_SELECT, Vk::Select, 0, false},
    {SDL_SCANCODE_STOP, Vk::BrowserStop, 0, true},
    {SDL_SCANCODE_MUTE, Vk::VolumeMute, 0, true},
    {SDL_SCANCODE_VOLUMEUP, Vk::VolumeUp, 0, true},
    {SDL_SCANCODE_VOLUMEDOWN, Vk::VolumeDown, 0, true},
    {SDL_SCANCODE_KP_COMMA, Vk::Separator, 0, false},
    {SDL_SCANCODE_LANG1, Vk::Kana, 0, false},
    {SDL_SCANCODE_LANG2, Vk::Hanja, 0, false},
    {SDL_SCANCODE_INTERNATIONAL4, Vk::Convert, 0, false},
    {SDL_SCANCODE_INTERNATIONAL5, Vk::NonConvert, 0, false},
    {SDL_SCANCODE_CANCEL, Vk::Cancel, 0, false},
    {SDL_SCANCODE_CLEAR, Vk::Clear, 0, false},
    {SDL_SCANCODE_SYSREQ, Vk::Snapshot, 0, false},
    {SDL_SCANCODE_LCTRL, Vk::Control, 0, false},
    {SDL_SCANCODE_LSHIFT, Vk::Shift, 0, false},
    {SDL_SCANCODE_LALT, Vk::Menu, 0, false},
    {SDL_SCANCODE_LGUI, Vk::LWin, 0, true},
    {SDL_SCANCODE_RCTRL, Vk::Control, 0, true},
    {SDL_SCANCODE_RSHIFT, Vk::Shift, 0, false},
    {SDL_SCANCODE_RALT, Vk::Menu, 0, true},
    {SDL_SCANCODE_RGUI, Vk::RWin, 0, true},
    {SDL_SCANCODE_AUDIONEXT, Vk::MediaNextTrack, 0, true},
    {SDL_SCANCODE_AUDIOPREV, Vk::MediaPrevTrack, 0, true},
    {SDL_SCANCODE_AUDIOSTOP, Vk::MediaStop, 0, true},
    {SDL_SCANCODE_AUDIOPLAY, Vk::MediaPlayPause, 0, true},
    {SDL_SCANCODE_AUDIOMUTE, Vk::VolumeMute, 0, true},
    {SDL_SCANCODE_MEDIASELECT, Vk::LaunchMediaSelect, 0, true},
    {SDL_SCANCODE_WWW, Vk::BrowserHome, 0, true},
    {SDL_SCANCODE_MAIL, Vk::LaunchMail, 0, true},
    {SDL_SCANCODE_CALCULATOR, Vk::LaunchApp2, 0, true},
    {SDL_SCANCODE_COMPUTER, Vk::LaunchApp1, 0, true},
    {SDL_SCANCODE_AC_SEARCH, Vk::BrowserSearch, 0, true},
    {SDL_SCANCODE_AC_HOME, Vk::BrowserHome, 0, true},
    {SDL_SCANCODE_AC_BACK, Vk::BrowserBack, 0, true},
    {SDL_SCANCODE_AC_FORWARD, Vk::BrowserForward, 0, true},
    {SDL_SCANCODE_AC_STOP, Vk::BrowserStop, 0, true},
    {SDL_SCANCODE_AC_REFRESH, Vk::BrowserRefresh, 0, true},
    {SDL_SCANCODE_AC_BOOKMARKS, Vk::BrowserFavorites, 0, true},
    {SDL_SCANCODE_SLEEP, Vk::Sleep, 0, false},
};

// A plain search through the table, null when the scan code has no row. Each scan code has one
// row, so the order of the rows does not matter here.
const Entry* FindEntry(int scancode)
{
    for (const Entry& e : kTable)
        if (int(e.scancode) == scancode)
            return &e;
    return nullptr;
}

// Keys whose virtual key depends on the layout: the letter block and the
// punctuation keys around it.
bool IsLayoutKey(int scancode)
{
    // The ranges rely on SDL numbering its scan codes as the USB keyboard page does, where minus
    // to slash run without a gap. The digits, Return, Escape, Backspace, Tab and Space lie between
    // the two ranges and so keep the key of their position: the 1 key stays '1' on a French
    // layout, where it types an ampersand unshifted.
    return (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) ||
           (scancode >= SDL_SCANCODE_MINUS && scancode <= SDL_SCANCODE_SLASH) ||
           scancode == SDL_SCANCODE_NONUSBACKSLASH;
}

// The virtual key of a character a layout puts on a key, or 0.
uint8_t VirtualKeyOfCharacter(int keycode)
{
    // SDL gives letter keys as lower case characters, while a letter's virtual key is its upper
    // case code: 'q' is 16 past 'a' and becomes 'A' + 16, which is 'Q'.
    if (keycode >= 'a' && keycode <= 'z')
        return uint8_t('A' + (keycode - 'a'));
    // Only characters that a US keyboard types without Shift are listed. For any other, such as
    // 0xF6 (o with two dots), the 0 tells the caller to keep the virtual key of the position.
    switch (keycode) {
    case ';': return Vk::Oem1;
    case '=': return Vk::OemPlus;
    case ',': return Vk::OemComma;
    case '-': return Vk::OemMinus;
    case '.': return Vk::OemPeriod;
    case '/': return Vk::Oem2;
    case '`': return Vk::Oem3;
    case '[': return Vk::Oem4;
    case '\\': return Vk::Oem5;
    case ']': return Vk::Oem6;
    case '\'': return Vk::Oem7;
    default: return 0;
    }
}

}  // namespace

// The position gives the first answer and the extended flag; the two corrections after it replace
// only the virtual key. No key gets both, since the rows with a second virtual key are all on the
// keypad and no keypad key is a layout key.
SdlKeyMapping VirtualKeyFromSdl(int scancode, int keycode, bool numLock)
{
    const Entry* e = FindEntry(scancode);
    // A scan code without a row gives an empty mapping, even if its key code is a character known
    // above.
    if (!e)
        return {};
    SdlKeyMapping m{e->vk, e->extended};
    // Keypad 7 gives 0x67 with Num Lock on and Vk::Home with it off. Rows with 0 here ignore Num
    // Lock.
    if (!numLock && e->vkNoNumLock != 0)
        m.vk = e->vkNoNumLock;
    if (IsLayoutKey(scancode)) {
        // On a French layout the key at the US Q position arrives with the key code 'a', so the
        // 'Q' of the table becomes 'A'. A result of 0 leaves the table's key in place.
        if (uint8_t byLayout = VirtualKeyOfCharacter(keycode))
            m.vk = byLayout;
    }
    return m;
}

// Gives the key's US position, with no correction for the layout, and 0 (SDL's unknown scan code)
// when no row has the virtual key.
int SdlScancodeFromVirtualKey(uint8_t vk)
{
    // Where several keys share a virtual key the first row wins: Vk::Return gives the main Return
    // key, and Vk::Control, Vk::Shift and Vk::Menu give the left-hand ones. Moving rows about
    // changes these answers. The Num Lock off column is not searched, so Vk::Home finds the Home
    // key and never keypad 7.
    for (const Entry& e : kTable)
        if (e.vk == vk)
            return int(e.scancode);
    return 0;
}

// Lists in rising order, each once, the virtual keys that VirtualKeyFromSdl can give for the
// table's keys. The layout correction adds none, because each letter and punctuation key it can
// return also has a row of its own. A character added there with a virtual key that is not in the
// table would be missing from this list.
std::vector<uint8_t> MappedVirtualKeys()
{
    std::vector<uint8_t> out;
    for (const Entry& e : kTable) {
        out.push_back(e.vk);
        // 0 means that there is no second virtual key, so it must stay out of the list.
        if (e.vkNoNumLock)
            out.push_back(e.vkNoNumLock);
    }
    // The sort has to come first, since std::unique drops only equal neighbours. There are repeats
    // to drop: Vk::Home, for one, comes both from the Home key and from keypad 7.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace Platform
