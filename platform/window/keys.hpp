// Keyboard input of the platform layer. Keys are Windows virtual-key codes:
// they are stored in demo files and saved key bindings and named on screen,
// so the numbers are data. The translator turns key presses, releases and
// typed text into the message order the framework expects: key-down, then
// the character (control characters included), then key-up; keys pressed
// with Alt held arrive as system keys and system characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/window/message.hpp"

namespace Platform {

// Virtual-key codes (the public Windows numbers).
namespace Vk {
constexpr uint8_t LButton = 0x01, RButton = 0x02, Cancel = 0x03, MButton = 0x04;
constexpr uint8_t Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D;
constexpr uint8_t Shift = 0x10, Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14;
constexpr uint8_t Kana = 0x15, Hanja = 0x19, Escape = 0x1B, Convert = 0x1C, NonConvert = 0x1D;
constexpr uint8_t Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr uint8_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr uint8_t Select = 0x29, Print = 0x2A, Execute = 0x2B, Snapshot = 0x2C;
constexpr uint8_t Insert = 0x2D, Delete = 0x2E, Help = 0x2F;
constexpr uint8_t Digit0 = 0x30;  // '0'..'9' are 0x30..0x39
constexpr uint8_t LetterA = 0x41; // 'A'..'Z' are 0x41..0x5A
constexpr uint8_t LWin = 0x5B, RWin = 0x5C, Apps = 0x5D, Sleep = 0x5F;
constexpr uint8_t Numpad0 = 0x60; // numpad 0..9 are 0x60..0x69
constexpr uint8_t Multiply = 0x6A, Add = 0x6B, Separator = 0x6C, Subtract = 0x6D;
constexpr uint8_t Decimal = 0x6E, Divide = 0x6F;
constexpr uint8_t F1 = 0x70;      // F1..F24 are 0x70..0x87
constexpr uint8_t F4 = 0x73, F10 = 0x79, F24 = 0x87;
constexpr uint8_t NumLock = 0x90, Scroll = 0x91;
constexpr uint8_t LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3;
constexpr uint8_t LMenu = 0xA4, RMenu = 0xA5;
constexpr uint8_t BrowserBack = 0xA6, BrowserForward = 0xA7, BrowserRefresh = 0xA8;
constexpr uint8_t BrowserStop = 0xA9, BrowserSearch = 0xAA, BrowserFavorites = 0xAB;
constexpr uint8_t BrowserHome = 0xAC, VolumeMute = 0xAD, VolumeDown = 0xAE, VolumeUp = 0xAF;
constexpr uint8_t MediaNextTrack = 0xB0, MediaPrevTrack = 0xB1, MediaStop = 0xB2;
constexpr uint8_t MediaPlayPause = 0xB3, LaunchMail = 0xB4, LaunchMediaSelect = 0xB5;
constexpr uint8_t LaunchApp1 = 0xB6, LaunchApp2 = 0xB7;
constexpr uint8_t Oem1 = 0xBA;      // ';:' on a US keyboard
constexpr uint8_t OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE;
constexpr uint8_t Oem2 = 0xBF;      // '/?'
constexpr uint8_t Oem3 = 0xC0;      // '`~'
constexpr uint8_t Oem4 = 0xDB;      // '[{'
constexpr uint8_t Oem5 = 0xDC;      // '\|'
constexpr uint8_t Oem6 = 0xDD;      // ']}'
constexpr uint8_t Oem7 = 0xDE;      // quote
constexpr uint8_t Oem102 = 0xE2;    // the extra key left of Z on ISO keyboards
}  // namespace Vk

// Turns key events and typed text into messages, in order, through a sink.
// Tracks which keys and modifiers are down itself, so the result depends
// only on the events fed in. Main thread only.
class KeyTranslator {
public:
    using Sink = std::function<void(MessageKind kind, uint64_t wparam, int64_t lparam)>;

    explicit KeyTranslator(Sink sink) : mSink(std::move(sink)) {}

    // A key went down. `repeat` marks an auto-repeat of a key already down;
    // `extended` marks the right-hand modifiers, the cursor block and the
    // keypad's Enter and '/'. Control characters (Enter, Backspace, Tab,
    // Escape, Ctrl+letter) follow as characters at once.
    // `fromPad`: a game controller's button pressed it (KeyFromPad).
    void KeyDown(uint8_t vk, bool extended, bool repeat, uint8_t scanCode = 0, bool fromPad = false);
    void KeyUp(uint8_t vk, bool extended, uint8_t scanCode = 0);

    // Text typed by the input method (UTF-8), delivered after its key-down.
    // Each character becomes a Windows-1252 character message (system
    // character while Alt is held without Ctrl); characters the code page
    // lacks are dropped. While Ctrl is held without Alt typed text is
    // ignored: the control character came with the key-down.
    void Text(std::string_view utf8);

    // Forgets every held key (on focus loss: releases will not arrive).
    void Reset();

    bool IsDown(uint8_t vk) const { return mDown[vk]; }
    bool AltHeld() const { return mDown[Vk::Menu]; }
    bool CtrlHeld() const { return mDown[Vk::Control]; }
    bool ShiftHeld() const { return mDown[Vk::Shift]; }

private:
    bool IsSystemKey(uint8_t vk) const;
    // The control character a key press types, or 0.
    uint8_t ControlCharacter(uint8_t vk) const;

    Sink mSink;
    bool mDown[256] = {};
    int64_t mLastKeyLParam = 1;
};

}  // namespace Platform
