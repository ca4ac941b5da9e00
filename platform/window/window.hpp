// The window system of the platform layer: the one main window (framed or
// full screen), its messages and timers, mouse capture and pointer, cursors,
// message boxes, the clipboard, opening web addresses, and the display: its
// mode, the primary surface the frame is shown through and the surfaces
// drawn into. Two backends implement it: SDL (a real window) and headless
// (tests and runs without a display). Main thread only, except where a call
// says "any thread".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/display_choice/display_choice.hpp"
#include "platform/window/game_pad.hpp"
#include "platform/window/message.hpp"
#include "platform/draw/surface.hpp"

namespace Platform {

// The invisible owner window: a token for services that want a window to
// belong to (music output); it never receives messages of its own.
constexpr WindowHandle kOwnerWindow = 1;

// Window position meaning "centre it".
constexpr int kCentredPosition = -1;

struct WindowDesc {
    std::string title;          // Windows-1252
    bool fullScreen = false;    // a full-screen window instead of a framed one
    int x = kCentredPosition;   // client origin on the desktop (framed only)
    int y = kCentredPosition;
    int clientWidth = 640;
    int clientHeight = 480;
};

struct WindowPlacement {
    int x = 0, y = 0;                          // client origin on the desktop
    int clientWidth = 0, clientHeight = 0;
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool active = false;                       // has the keyboard focus
    bool fullScreen = false;
};

struct DesktopInfo {
    int width = 0, height = 0;
    // The usable area without task bars.
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
    uint32_t bitCount = 32;
    uint32_t refreshHz = 60;
};

// The system screen saver's settings.
struct ScreenSaverInfo {
    bool enabled = false;         // it starts after timeoutSeconds without input
    uint32_t timeoutSeconds = 0;
    bool running = false;         // it runs now
};

enum class ShowCommand {
    Hide,
    Show,            // show as it is
    ShowNormal,      // restore from minimised and activate
    ShowNoActivate,  // show and restore without taking the focus
    Minimize,
    Restore,
};

// System cursor shapes.
enum class CursorShape {
    Arrow, IBeam, No, SizeAll, SizeNeSw, SizeNs, SizeNwSe, SizeWe, Wait, Hand, Hidden,
};

using CursorHandle = uint64_t;  // 0 is none

// Message box buttons, icons and answers (the public Windows numbers).
namespace MsgBox {
constexpr uint32_t Ok = 0x0, OkCancel = 0x1, YesNo = 0x4, RetryCancel = 0x5;
constexpr uint32_t ButtonMask = 0xF;
constexpr uint32_t IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInformation = 0x40;
constexpr uint32_t IconMask = 0xF0;
constexpr int IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7;
// The answer a box gives when nobody can answer it: OK for OK boxes, Yes
// for Yes/No, Cancel for OK/Cancel and Retry/Cancel (never an endless retry).
int DefaultAnswer(uint32_t flags);
}  // namespace MsgBox

// The pixel format of a display depth: 16 is 565, 15 is 555, 32 is x8888;
// any other depth gives an empty format.
PixelFormat FormatForDepth(uint32_t bitCount);

// The full-screen display mode a backend keeps. Modes are virtual (the
// window is scaled to the desktop), so setting one only records it.
struct VirtualDisplayMode {
    bool set = false;
    int width = 0, height = 0;
    uint32_t bitCount = 0;

    // Records a 16- or 32-bit mode of positive size; UnsupportedMode else.
    SurfaceResult Set(int modeWidth, int modeHeight, uint32_t modeBitCount);
    void Restore();

    // The layout of the primary surface: the mode's in full screen once a
    // mode is set, the desktop's otherwise.
    PixelFormat PrimaryFormat(bool fullScreen, uint32_t desktopBitCount) const;
    // The primary surface of a window (see WindowSystem::CreatePrimary): of
    // the client size, or of the mode in full screen, presented through a
    // new link to `presenter` that the window keeps in `link`.
    SurfaceResult CreatePrimary(bool fullScreen, int clientWidth, int clientHeight, uint32_t desktopBitCount,
                                bool withBackBuffer, Presenter* presenter, std::shared_ptr<PresenterLink>& link,
                                std::unique_ptr<PrimarySurface>& out) const;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual const char* BackendName() const = 0;
    // A person can see the windows (not headless, not an offscreen or dummy
    // video driver).
    virtual bool ShownToUser() const { return true; }
    // What the window system says of itself, for choosing the 3D device.
    virtual WindowAbilities Abilities() const { return {}; }
    // The display switches of the environment, read once when the window
    // system was made; the display and the window decide from these.
    const DisplaySwitches& Switches() const { return mSwitches; }
    // The keys a game controller's buttons press (a window system without
    // pads ignores it).
    virtual void SetPadKeys(const PadKeyTable& table) { (void)table; }

    // ---- desktop and window
    virtual DesktopInfo Desktop() = 0;
    // Creates the main window, replacing (destroying) an existing one. The
    // window starts hidden. Returns its handle (0 on failure); each window
    // gets a new handle.
    virtual WindowHandle CreateMainWindow(const WindowDesc& desc) = 0;
    virtual void DestroyMainWindow() = 0;
    virtual WindowHandle MainWindow() const = 0;
    virtual void SetTitle(std::string_view title) = 0;
    virtual void Show(ShowCommand command) = 0;
    // Brings the window to the front and gives it the focus.
    virtual void Raise() = 0;
    // Moves a framed window's client origin.
    virtual void MoveWindow(int x, int y) = 0;
    virtual WindowPlacement Placement() = 0;

    // ---- messages
    // The next message: translated window input first, then posted
    // messages, then a due timer. False when nothing waits.
    virtual bool PeekMessage(Message& out) = 0;
    // Any thread.
    virtual void PostMessage(const Message& m) = 0;
    // What the window does with a message its owner does not handle:
    // Alt+F4 (system key F4) and the system command ScClose ask to close
    // the window; a system command reaching it is allowed (a backend that
    // asks about screen blanking learns the answer here); nothing else.
    virtual void DefaultHandling(const Message& m);
    // Posts a Timer message with wparam id every periodMs to the main window.
    virtual void SetTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void KillTimer(uint32_t id) = 0;
    // Sleeps up to ms, ending early when a message is posted or Wake is
    // called. With the virtual clock on it advances that clock instead.
    virtual void Wait(uint32_t ms) = 0;
    // Any thread: ends a Wait of the main thread.
    virtual void Wake() = 0;

    // ---- mouse and cursors
    virtual void SetCapture(bool on) = 0;
    // MouseKeys bits of the buttons held now.
    virtual uint32_t MouseButtons() = 0;
    // The pointer in client coordinates; true when it lies over the client
    // area of the main window.
    virtual bool PointerPosition(int& x, int& y) = 0;
    virtual void SetCursor(CursorShape shape) = 0;
    // A cursor from width x height pixels 0xAARRGGBB.
    virtual CursorHandle CreateCursor(const std::vector<uint32_t>& argb, int width, int height, int hotX, int hotY) = 0;
    virtual void SetCursor(CursorHandle cursor) = 0;
    virtual void DestroyCursor(CursorHandle cursor) = 0;
    virtual void ShowCursor(bool show) = 0;

    // ---- message boxes, clipboard, web
    // Shows a modal box (texts in Windows-1252) and returns the answer
    // (MsgBox::Id...). Never blocks in the headless backend.
    virtual int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags) = 0;
    virtual bool SetClipboardText(std::string_view text) = 0;
    virtual std::string GetClipboardText() = 0;
    // Opens an http or https address in the browser. Anything else is
    // refused (false).
    virtual bool OpenUrl(std::string_view url) = 0;

    // ---- display
    // Full screen: the mode the primary surface takes (the picture is
    // scaled to the real screen, keeping its aspect). Only 16 and 32 bits
    // are supported (UnsupportedMode otherwise).
    virtual SurfaceResult SetDisplayMode(int width, int height, uint32_t bitCount) = 0;
    virtual void RestoreDisplayMode() = 0;
    // The pixel layout of the desktop (windowed) or the display mode (full
    // screen); bitCount 0 when the desktop depth is one the display cannot use.
    virtual PixelFormat DisplayFormat() = 0;
    // The primary surface of the main window: its client size in a window,
    // the display mode in full screen, in DisplayFormat. InvalidPixelFormat
    // when that format is unusable; InvalidObject without a window.
    virtual SurfaceResult CreatePrimary(bool withBackBuffer, std::unique_ptr<PrimarySurface>& out) = 0;
    virtual uint32_t RefreshRate() = 0;
    // The last frame shown, as 0xAARRGGBB; false when none was shown.
    virtual bool CaptureFrame(std::vector<uint32_t>& argb, int& width, int& height) = 0;

    // ---- the system screen saver
    // Its settings as far as the backend can read them; the default is a
    // system without a screen saver.
    virtual ScreenSaverInfo SystemScreenSaver() { return ScreenSaverInfo{}; }

private:
    DisplaySwitches mSwitches = DisplaySwitches::FromEnvironment();
};

// The backend named "sdl" or "headless"; an empty name takes the
// environment variable ORVO_VIDEO, else "sdl". Null when the backend cannot
// start (for SDL: no video driver), with the reason in the debug output.
std::unique_ptr<WindowSystem> CreateWindowSystem(std::string_view backend = {});

// True for an address the program may hand to the browser: "http://" or
// "https://" (any case) followed by at least one character, and no control
// characters or blanks anywhere.
bool IsOpenableUrl(std::string_view url);

// Turns a monochrome cursor (AND and XOR masks, one bit a pixel, rows
// padded to 16 bits) into 0xAARRGGBB pixels: AND 1 XOR 0 transparent, AND 0
// XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 1 (screen inversion) black.
// Empty when the masks are too short for the size.
std::vector<uint32_t> MonochromeCursorToArgb(const std::vector<uint8_t>& andMask,
                                             const std::vector<uint8_t>& xorMask, int width, int height);

}  // namespace Platform
