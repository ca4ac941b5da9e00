// Window messages of the platform layer: one record {window, kind, wparam,
// lparam} for everything the window reports (activation, move, size, close,
// paint, display change, keys, characters, timer, mouse, cursor requests,
// frame clicks, system commands, the single-instance notify). The kind numbers and the packing of wparam and lparam follow the
// Windows conventions the framework's message handling is written against,
// so ranges such as "mouse move to middle double click" keep their meaning.
#pragma once

#include <cstdint>

namespace Platform {

// Identifies a window of the platform layer; 0 is no window.
using WindowHandle = uint64_t;

enum class MessageKind : uint32_t {
    None = 0x0000,
    Move = 0x0003,           // lparam: client origin x (low word), y (high word)
    Size = 0x0005,           // wparam: SizeKind; lparam: client width, height
    Enable = 0x000A,         // wparam: 0 disabled, 1 enabled
    Paint = 0x000F,
    Close = 0x0010,
    SysColorChange = 0x0015,
    EndSession = 0x0016,     // the session or the process is asked to end
    SetCursor = 0x0020,      // the pointer came over the window: set the cursor shape now
    ActivateApp = 0x001C,    // wparam: 1 this application became active, 0 not
    DisplayChange = 0x007E,
    NCLButtonDown = 0x00A1,  // the left button went down on the window frame or title bar (a drag may follow)
    KeyDown = 0x0100,        // wparam: virtual-key code; lparam: KeyLParam bits
    KeyUp = 0x0101,
    Char = 0x0102,           // wparam: Windows-1252 character
    SysKeyDown = 0x0104,     // key pressed with Alt held (or F10)
    SysKeyUp = 0x0105,
    SysChar = 0x0106,        // character typed with Alt held
    SysCommand = 0x0112,     // wparam: SysCommandCode; lparam: MonitorPowerState for ScMonitorPower
    Timer = 0x0113,          // wparam: timer id
    MouseMove = 0x0200,      // wparam: MouseKeys bits; lparam: client x, y (signed 16 bit)
    LButtonDown = 0x0201,
    LButtonUp = 0x0202,
    LButtonDblClk = 0x0203,
    RButtonDown = 0x0204,
    RButtonUp = 0x0205,
    RButtonDblClk = 0x0206,
    MButtonDown = 0x0207,
    MButtonUp = 0x0208,
    MButtonDblClk = 0x0209,
    MouseWheel = 0x020A,     // wparam: delta (signed high word, 120 a notch) | MouseKeys; lparam: screen x, y
    Notify = 0xC000,         // a second start of the program asked this one to come forward
    Wake = 0xC001,           // another thread woke the main thread; carries nothing
};

struct Message {
    WindowHandle window = 0;
    MessageKind kind = MessageKind::None;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

// wparam of MessageKind::Size.
enum SizeKind : uint32_t {
    SizeRestored = 0,
    SizeMinimized = 1,
    SizeMaximized = 2,
};

// wparam of MessageKind::SysCommand: what the system asks the window to do.
// A command the program passes to the window system's default handling is
// carried out (allowed); one it keeps from there is refused.
enum SysCommandCode : uint32_t {
    ScNextWindow = 0xF040,
    ScPrevWindow = 0xF050,
    ScClose = 0xF060,         // default handling: a Close message
    ScScreenSave = 0xF140,    // the system screen saver is about to start
    ScMonitorPower = 0xF170,  // the display is about to change its power state
};

// lparam of ScMonitorPower.
enum MonitorPowerState : int32_t {
    MonitorPowerOn = -1,
    MonitorPowerLow = 1,
    MonitorPowerOff = 2,
};

// Bits of the wparam of mouse messages.
enum MouseKeys : uint32_t {
    MouseKeyLeft = 0x0001,
    MouseKeyRight = 0x0002,
    MouseKeyShift = 0x0004,
    MouseKeyControl = 0x0008,
    MouseKeyMiddle = 0x0010,
};

// Bits of the lparam of key and character messages.
enum KeyLParam : uint32_t {
    KeyRepeatCountMask = 0x0000FFFF,
    KeyScanCodeShift = 16,
    KeyExtended = 0x01000000,    // right-hand Ctrl/Alt, cursor block, keypad Enter and '/'
    KeyFromPad = 0x02000000,     // a game controller's button pressed it
    KeyAltDown = 0x20000000,     // Alt was held
    KeyWasDown = 0x40000000,     // the key was already down (repeat, and every release)
    KeyReleased = 0x80000000,    // the message reports a release
};

// Packs two signed 16-bit values as the low and high words of an lparam.
constexpr int64_t MakeLParam(int low, int high)
{
    return int64_t((uint32_t(uint16_t(int16_t(low))) | (uint32_t(uint16_t(int16_t(high))) << 16)));
}
constexpr int LowWordSigned(int64_t v) { return int16_t(uint16_t(uint64_t(v) & 0xFFFF)); }
constexpr int HighWordSigned(int64_t v) { return int16_t(uint16_t((uint64_t(v) >> 16) & 0xFFFF)); }

constexpr bool IsMouseMessage(MessageKind k)
{
    return k >= MessageKind::MouseMove && k <= MessageKind::MouseWheel;
}
constexpr bool IsKeyMessage(MessageKind k)
{
    return k >= MessageKind::KeyDown && k <= MessageKind::SysChar;
}

}  // namespace Platform
