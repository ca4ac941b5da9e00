#include "platform/sdl/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/system/browser.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/draw/device3d.hpp"
#include "platform/window/display_presence.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "platform/web/browser_page.hpp"
#include "platform/system/text_encoding.hpp"

namespace Platform {

namespace {

constexpr uint8_t kVkPause = 0x13;

// The SDL button's place among the pad buttons the game uses; Count for the
// others (shoulders, sticks' presses, guide).
PadButton PadButtonFromSdl(uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
    default: return PadButton::Count;
    }
}


// The desktop depth the display offers: 32 bits unless ORVO_DESKTOP_BPP
// names another (16 for 5-6-5, 15 for 5-5-5, anything else unusable), so
// that the 16-bit paths and the unusable-depth path can be run on any desktop.
uint32_t DesktopBitCount()
{
    const char* env = std::getenv("ORVO_DESKTOP_BPP");
    if (!env || !*env)
        return 32;
    return uint32_t(std::strtoul(env, nullptr, 10));
}

// The AltGr key of layouts that use right Alt as a third-level shift.
bool IsAltGr(SDL_Scancode scancode, SDL_Keycode keycode)
{
    return keycode == SDLK_MODE && (scancode == SDL_SCANCODE_RALT || scancode == SDL_SCANCODE_MODE);
}

// The renderer text of the OpenGL context current now (empty without one).
std::string CurrentGlRenderer()
{
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    if (SDL_GL_GetCurrentContext() == nullptr)
        return {};
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// What a renderer says of itself: SDL's software renderer, or an OpenGL one
// on a software rasterizer, draws on the processor.
RendererAbilities RendererAbilitiesOf(SDL_Renderer* renderer)
{
    RendererAbilities a;
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0)
        return a;
    a.made = true;
    const std::string_view name = info.name ? info.name : "";
    a.onProcessor = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || name == "software" ||
                    (name.substr(0, 6) == "opengl" && IsSoftwareRasterizer(CurrentGlRenderer()));
    return a;
}

}  // namespace

SdlWindowSystem::SdlWindowSystem()
    : mSdlThread(std::this_thread::get_id()),
      mKeys([this](MessageKind kind, uint64_t wparam, int64_t lparam) { Emit(kind, wparam, lparam); }),
      mPads(mKeys, [this] {
          // The pad in use went: the Pause key stops a game in play.
          mKeys.KeyDown(kVkPause, false, false);
          mKeys.KeyUp(kVkPause, false);
      })
{
    // Closing the window is a message to the program, never an SDL quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Full-screen pictures are scaled to the nearest pixel.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // In the browser the game's loop gives the browser its turn after each
    // present itself; SDL's canvas update would give it a second one.
    if (Web::InBrowser())
        SDL_SetHint("SDL_EMSCRIPTEN_ASYNCIFY", "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        DebugOutput(std::string("SDL video could not start: ") + SDL_GetError() + "\n");
        return;
    }
    mStarted = true;
    // With no display SDL falls back to a video driver that shows nothing;
    // a program nobody asked to run unseen would then spin invisibly. Only
    // a driver named by SDL_VIDEODRIVER may be one of those.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!ShownToUser() && (asked == nullptr || *asked == '\0')) {
        DebugOutput("No display: run it in a desktop session (DISPLAY or WAYLAND_DISPLAY set), or headless "
                    "with ORVO_VIDEO=headless, or under a virtual X server (xvfb-run -a ...)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        mStarted = false;
        return;
    }
    mBlankingAllowed = SDL_IsScreenSaverEnabled() == SDL_TRUE;
    SDL_AddEventWatch(&SdlWindowSystem::WatchEvent, this);
    // Pads already plugged in arrive as added events, like later ones.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        mPadsStarted = true;
    else
        DebugOutput(std::string("SDL game controllers could not start: ") + SDL_GetError() + "\n");
}

bool SdlWindowSystem::ShownToUser() const
{
    const char* driver = mStarted ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr && DisplayIsSeen(BackendName(), driver);
}

SdlWindowSystem::~SdlWindowSystem()
{
    if (!mStarted)
        return;
    DestroyMainWindow();
    SDL_DelEventWatch(&SdlWindowSystem::WatchEvent, this);
    for (auto& [handle, cursor] : mCursors)
        SDL_FreeCursor(cursor);
    for (auto& [shape, cursor] : mSystemCursors)
        SDL_FreeCursor(cursor);
    for (auto& [id, controller] : mControllers)
        SDL_GameControllerClose(controller);
    if (mPadsStarted)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlWindowSystem::WatchEvent(void* self, SDL_Event* event)
{
    auto* ws = static_cast<SdlWindowSystem*>(self);
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED && ws->mWindow &&
        event->window.windowID == SDL_GetWindowID(ws->mWindow) && ws->OnSdlThread())
        ws->mOutput.KeepShown();
    return 1;
}

DesktopInfo SdlWindowSystem::Desktop()
{
    DesktopInfo d;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        d.width = mode.w;
        d.height = mode.h;
        d.refreshHz = mode.refresh_rate > 0 ? uint32_t(mode.refresh_rate) : 0;
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        d.workX = usable.x;
        d.workY = usable.y;
        d.workWidth = usable.w;
        d.workHeight = usable.h;
    } else {
        d.workWidth = d.width;
        d.workHeight = d.height;
    }
    d.bitCount = DesktopBitCount();
    return d;
}

WindowHandle SdlWindowSystem::CreateMainWindow(const WindowDesc& desc)
{
    DestroyMainWindow();
    if (!mStarted || desc.clientWidth <= 0 || desc.clientHeight <= 0)
        return 0;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    int x = desc.x == kCentredPosition ? int(SDL_WINDOWPOS_CENTERED) : desc.x;
    int y = desc.y == kCentredPosition ? int(SDL_WINDOWPOS_CENTERED) : desc.y;
    int w = desc.clientWidth, h = desc.clientHeight;
    if (desc.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = y = int(SDL_WINDOWPOS_UNDEFINED);
        // Made at the desktop's size: where no window manager enlarges it,
        // a smaller window would show only a corner of the picture that is
        // scaled to the whole desktop.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            w = desktop.w;
            h = desktop.h;
        }
    }
    const std::string title = Cp1252ToUtf8(desc.title);
    mWindow = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!mWindow) {
        DebugOutput(std::string("SDL window could not be made: ") + SDL_GetError() + "\n");
        return 0;
    }
    if (!ChoosePresent()) {
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
        return 0;
    }
    mFullScreen = desc.fullScreen;
    mClientWidth = desc.clientWidth;
    mClientHeight = desc.clientHeight;
    mHandle = mNextHandle++;
    mHasShown = false;
    mLastSizeValid = false;
    SDL_StartTextInput();
    return mHandle;
}

void SdlWindowSystem::InstallPresent(WindowPresent way, SdlPresentWay* present)
{
    mPresentWay = way;
    mPresent = present ? present
                       : way == WindowPresent::Surface ? static_cast<SdlPresentWay*>(&mSurfacePresent) : &mRendererPresent;
}

bool SdlWindowSystem::ChoosePresent()
{
    mOutput.Invalidate();
    InstallPresent(WindowPresent::Renderer);
    if (Web::InBrowser()) {
        // The browser's window pixels are 8-bit red, green, blue from the
        // low byte up, a layout the frame output does not write; and a
        // canvas that once had a WebGL renderer can no longer take the
        // window pixels' 2D drawing. SDL's software renderer streams the
        // frames to the canvas, the same on every browser and exact.
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
        if (!mRenderer) {
            DebugOutput(std::string("SDL renderer could not be made: ") + SDL_GetError() + "\n");
            return false;
        }
        mPresentWhy = "the browser's canvas, streamed";
        return true;
    }
    mRenderer = SDL_CreateRenderer(mWindow, -1, 0);
    if (!mRenderer)
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    std::string why;
    if (ChooseWindowPresent(Switches(), RendererAbilitiesOf(mRenderer), &why) == WindowPresent::Surface) {
        DestroyRenderer();
        // The window's pixels are sent to the display as they are, never
        // through a renderer of SDL's own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // On an X server, shared images of the program's own: SDL's pixels
        // wait for the server at every update.
        std::string noX11;
        if (mX11Present.Open(mWindow, noX11)) {
            std::string noScaling;
            if (mScaledPresent.Open(mWindow, noScaling)) {
                InstallPresent(WindowPresent::Surface, &mScaledPresent);
                mPresentWhy = why + "; X shared images, enlarged by the server";
                return true;
            }
            InstallPresent(WindowPresent::Surface, &mX11Present);
            mPresentWhy = why + "; X shared images";
            return true;
        }
        if (SDL_GetWindowSurface(mWindow) != nullptr && LayoutOf(SDL_GetWindowSurface(mWindow)->format).bitCount) {
            InstallPresent(WindowPresent::Surface);
            mPresentWhy = why;
            return true;
        }
        why = "the window's pixels cannot be had";
        if (!mRenderer)
            mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!mRenderer) {
        DebugOutput(std::string("SDL renderer could not be made: ") + SDL_GetError() + "\n");
        return false;
    }
    mPresentWhy = why;
    return true;
}

WindowAbilities SdlWindowSystem::Abilities() const
{
    WindowAbilities a;
    a.realDisplay = ShownToUser();
    a.present = std::string(WindowPresentName(mPresentWay)) + (mPresentWhy.empty() ? "" : " (" + mPresentWhy + ")");
    return a;
}

void SdlWindowSystem::OutputSize(int& width, int& height) const
{
    width = height = 0;
    if (mRenderer) {
        SDL_GetRendererOutputSize(mRenderer, &width, &height);
    } else if (mX11Present.IsOpen()) {
        width = mX11Present.Width();
        height = mX11Present.Height();
    } else if (mWindow) {
        SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
        if (surface) {
            width = surface->w;
            height = surface->h;
        }
    }
}

void SdlWindowSystem::DestroyRenderer()
{
    mRendererPresent.DropTextures();
    if (mRenderer)
        SDL_DestroyRenderer(mRenderer);
    mRenderer = nullptr;
}

void SdlWindowSystem::DestroyMainWindow()
{
    if (!mWindow)
        return;
    mQueue.KillAllTimers();
    mLink.reset();
    DestroyRenderer();
    mOutput.Invalidate();
    mScaledPresent.Close();
    mX11Present.Close();
    SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
    mKeys.Reset();
    {
        std::lock_guard<std::mutex> lock(mFrameMutex);
        mHasPending = false;
    }
}

void SdlWindowSystem::SetTitle(std::string_view title)
{
    if (mWindow)
        SDL_SetWindowTitle(mWindow, Cp1252ToUtf8(title).c_str());
}

void SdlWindowSystem::Show(ShowCommand command)
{
    if (!mWindow)
        return;
    switch (command) {
    case ShowCommand::Hide: SDL_HideWindow(mWindow); break;
    case ShowCommand::Show: SDL_ShowWindow(mWindow); break;
    case ShowCommand::ShowNormal:
        SDL_ShowWindow(mWindow);
        SDL_RestoreWindow(mWindow);
        SDL_RaiseWindow(mWindow);
        break;
    case ShowCommand::ShowNoActivate:
        SDL_ShowWindow(mWindow);
        SDL_RestoreWindow(mWindow);
        break;
    case ShowCommand::Minimize: SDL_MinimizeWindow(mWindow); break;
    case ShowCommand::Restore: SDL_RestoreWindow(mWindow); break;
    }
}

void SdlWindowSystem::Raise()
{
    if (!mWindow)
        return;
    SDL_ShowWindow(mWindow);
    SDL_RaiseWindow(mWindow);
}

void SdlWindowSystem::MoveWindow(int x, int y)
{
    if (mWindow && !mFullScreen)
        SDL_SetWindowPosition(mWindow, x, y);
}

WindowPlacement SdlWindowSystem::Placement()
{
    WindowPlacement p;
    if (!mWindow)
        return p;
    const uint32_t flags = SDL_GetWindowFlags(mWindow);
    p.exists = true;
    p.visible = (flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_HIDDEN) == 0;
    p.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
    p.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    p.active = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    p.fullScreen = mFullScreen;
    SDL_GetWindowPosition(mWindow, &p.x, &p.y);
    if (mFullScreen && mMode.set) {
        p.clientWidth = mMode.width;
        p.clientHeight = mMode.height;
    } else {
        SDL_GetWindowSize(mWindow, &p.clientWidth, &p.clientHeight);
    }
    return p;
}

void SdlWindowSystem::Emit(MessageKind kind, uint64_t wparam, int64_t lparam)
{
    if (!mWindow)
        return;
    // SDL reports one change of size or state through several events; the
    // window reports each change once.
    if (kind == MessageKind::Size) {
        if (mLastSizeValid && mLastSizeKind == wparam && mLastSize == lparam)
            return;
        mLastSizeValid = true;
        mLastSizeKind = wparam;
        mLastSize = lparam;
    }
    mQueue.Post(Message{mHandle, kind, wparam, lparam});
}

uint32_t SdlWindowSystem::ModifierKeys() const
{
    uint32_t keys = 0;
    const uint32_t b = SDL_GetMouseState(nullptr, nullptr);
    if (b & SDL_BUTTON_LMASK) keys |= MouseKeyLeft;
    if (b & SDL_BUTTON_RMASK) keys |= MouseKeyRight;
    if (b & SDL_BUTTON_MMASK) keys |= MouseKeyMiddle;
    if (mKeys.ShiftHeld()) keys |= MouseKeyShift;
    if (mKeys.CtrlHeld()) keys |= MouseKeyControl;
    return keys;
}

void SdlWindowSystem::ToClient(int wx, int wy, int& cx, int& cy) const
{
    cx = wx;
    cy = wy;
    if (!mWindow || !mHasShown || mDestW <= 0 || mDestH <= 0)
        return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(mWindow, &ww, &wh);
    OutputSize(ow, oh);
    // Window points to output pixels (they differ on high-density screens).
    int64_t px = (ww > 0) ? int64_t(wx) * ow / ww : wx;
    int64_t py = (wh > 0) ? int64_t(wy) * oh / wh : wy;
    // Output pixels to picture pixels. Floor division keeps points left of
    // or above the picture negative.
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    cx = int(floorDiv((px - mDestX) * mFrameW, mDestW));
    cy = int(floorDiv((py - mDestY) * mFrameH, mDestH));
}

void SdlWindowSystem::HandleEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN: {
        if (IsAltGr(e.key.keysym.scancode, e.key.keysym.sym)) {
            // AltGr arrives as Ctrl with right Alt, as on the system the key
            // codes come from; the characters it types stay ordinary ones.
            if (!e.key.repeat)
                mKeys.KeyDown(Vk::Control, false, false);
            mKeys.KeyDown(Vk::Menu, true, e.key.repeat != 0);
            break;
        }
        const SdlKeyMapping m = VirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym,
                                                  (e.key.keysym.mod & KMOD_NUM) != 0);
        if (m.vk)
            mKeys.KeyDown(m.vk, m.extended, e.key.repeat != 0);
        break;
    }
    case SDL_KEYUP: {
        if (IsAltGr(e.key.keysym.scancode, e.key.keysym.sym)) {
            mKeys.KeyUp(Vk::Menu, true);
            mKeys.KeyUp(Vk::Control, false);
            break;
        }
        const SdlKeyMapping m = VirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym,
                                                  (e.key.keysym.mod & KMOD_NUM) != 0);
        if (m.vk)
            mKeys.KeyUp(m.vk, m.extended);
        break;
    }
    case SDL_TEXTINPUT:
        mKeys.Text(e.text.text);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (!mControllers.emplace(id, pad).second)
                SDL_GameControllerClose(pad);  // opened already: SDL counts the opens
            else
                DebugOutput(std::string("game controller: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?") + "\n");
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = mControllers.find(e.cdevice.which);
        if (it != mControllers.end()) {
            SDL_GameControllerClose(it->second);
            mControllers.erase(it);
            mPads.Removed(e.cdevice.which);
        }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const PadButton button = PadButtonFromSdl(e.cbutton.button);
        if (button == PadButton::Count || mControllers.count(e.cbutton.which) == 0)
            break;
        if (e.type == SDL_CONTROLLERBUTTONDOWN)
            mPads.ButtonDown(e.cbutton.which, button);
        else
            mPads.ButtonUp(e.cbutton.which, button);
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (mControllers.count(e.caxis.which) == 0)
            break;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            mPads.Stick(e.caxis.which, e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY, e.caxis.value);
        break;
    case SDL_MOUSEMOTION: {
        // Before a new window's first frame is shown its pointer cannot be
        // mapped onto the picture: a move then would reach the program in
        // window pixels and stand as the pointer's place. It is dropped; the
        // program takes the pointer from the window once the frame shows.
        if (!mHasShown)
            break;
        int x, y;
        ToClient(e.motion.x, e.motion.y, x, y);
        Emit(MessageKind::MouseMove, ModifierKeys(), MakeLParam(x, y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Every second click of a series is a double click, as with a
        // double-click window class.
        const bool dbl = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
        MessageKind kind;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            kind = down ? (dbl ? MessageKind::LButtonDblClk : MessageKind::LButtonDown) : MessageKind::LButtonUp;
            break;
        case SDL_BUTTON_RIGHT:
            kind = down ? (dbl ? MessageKind::RButtonDblClk : MessageKind::RButtonDown) : MessageKind::RButtonUp;
            break;
        case SDL_BUTTON_MIDDLE:
            kind = down ? (dbl ? MessageKind::MButtonDblClk : MessageKind::MButtonDown) : MessageKind::MButtonUp;
            break;
        default:
            return;
        }
        int x, y;
        ToClient(e.button.x, e.button.y, x, y);
        Emit(kind, ModifierKeys(), MakeLParam(x, y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        if (notches == 0)
            break;
        int mx = 0, my = 0, cx = 0, cy = 0, wx = 0, wy = 0;
        SDL_GetMouseState(&mx, &my);
        ToClient(mx, my, cx, cy);
        if (mWindow)
            SDL_GetWindowPosition(mWindow, &wx, &wy);
        const uint64_t wparam = (uint64_t(uint16_t(int16_t(notches * 120))) << 16) | ModifierKeys();
        Emit(MessageKind::MouseWheel, wparam, MakeLParam(wx + cx, wy + cy));
        break;
    }
    case SDL_WINDOWEVENT: {
        if (!mWindow || e.window.windowID != SDL_GetWindowID(mWindow))
            break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Emit(MessageKind::ActivateApp, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Releases will not arrive while another window has the focus.
            mKeys.Reset();
            Emit(MessageKind::ActivateApp, 0, 0);
            break;
        case SDL_WINDOWEVENT_MOVED:
            Emit(MessageKind::Move, 0, MakeLParam(e.window.data1, e.window.data2));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const uint32_t flags = SDL_GetWindowFlags(mWindow);
            const uint64_t kind = (flags & SDL_WINDOW_MAXIMIZED) ? SizeMaximized : SizeRestored;
            RepaintKept();
            Emit(MessageKind::Size, kind, MakeLParam(e.window.data1, e.window.data2));
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            Emit(MessageKind::Size, SizeMinimized, 0);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            int w = 0, h = 0;
            SDL_GetWindowSize(mWindow, &w, &h);
            Emit(MessageKind::Size, e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SizeMaximized : SizeRestored,
                 MakeLParam(w, h));
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            Emit(MessageKind::Close, 0, 0);
            break;
        case SDL_WINDOWEVENT_ENTER:
            Emit(MessageKind::SetCursor, mHandle, 0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window shows the last frame again at once: the next
            // frames send only what they change.
            RepaintKept();
            Emit(MessageKind::Paint, 0, 0);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_DISPLAYEVENT: {
        const DesktopInfo d = Desktop();
        Emit(MessageKind::DisplayChange, d.bitCount, MakeLParam(d.width, d.height));
        break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The texture's contents (or the texture) are gone: ask for a repaint.
        mRendererPresent.DropTextures();
        Emit(MessageKind::Paint, 0, 0);
        break;
    case SDL_QUIT:
        // Interrupt or termination signal: the session is ending.
        Emit(MessageKind::EndSession, 1, 0);
        break;
    default:
        break;
    }
}

bool SdlWindowSystem::PeekMessage(Message& out)
{
    Web::ServeThreads();
    if (mStarted) {
        ShowPendingFrame();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            HandleEvent(e);
    }
    SettleScreenBlanking();
    AskScreenBlanking();
    if (!mQueue.Pop(out, TickCount(), MainWindow()))
        return false;
    if (out.kind == MessageKind::SysCommand && out.wparam == ScScreenSave && mBlankingAskPosted) {
        // Refused unless the program passes it on to the default handling
        // before it asks for the next message.
        mBlankingAskPosted = false;
        mBlankingAskOpen = true;
        mBlankingAnswer = false;
    }
    return true;
}

void SdlWindowSystem::DefaultHandling(const Message& m)
{
    WindowSystem::DefaultHandling(m);
    if (m.kind == MessageKind::SysCommand && m.wparam == ScScreenSave && mBlankingAskOpen)
        mBlankingAnswer = true;
}

void SdlWindowSystem::AskScreenBlanking()
{
    constexpr uint32_t kAskPeriodMs = 5000;
    if (!mWindow || mBlankingAskPosted || mBlankingAskOpen)
        return;
    const uint32_t now = TickCount();
    if (mLastBlankingAsk != 0 && now - mLastBlankingAsk < kAskPeriodMs)
        return;
    mLastBlankingAsk = now == 0 ? 1 : now;
    mBlankingAskPosted = true;
    mQueue.Post(Message{mHandle, MessageKind::SysCommand, ScScreenSave, 0});
}

void SdlWindowSystem::SettleScreenBlanking()
{
    if (!mBlankingAskOpen)
        return;
    mBlankingAskOpen = false;
    if (mBlankingAnswer == mBlankingAllowed)
        return;
    mBlankingAllowed = mBlankingAnswer;
    if (mBlankingAllowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void SdlWindowSystem::SetTimer(uint32_t id, uint32_t periodMs)
{
    if (mWindow)
        mQueue.SetTimer(id, periodMs, TickCount());
}

void SdlWindowSystem::SetCapture(bool on)
{
    if (mStarted)
        SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);  // unsupported by some drivers: then a no-op
}

uint32_t SdlWindowSystem::MouseButtons()
{
    return ModifierKeys() & (MouseKeyLeft | MouseKeyRight | MouseKeyMiddle);
}

bool SdlWindowSystem::PointerPosition(int& x, int& y)
{
    x = y = 0;
    if (!mWindow)
        return false;
    if (SDL_GetMouseFocus() == mWindow) {
        int wx, wy;
        SDL_GetMouseState(&wx, &wy);
        ToClient(wx, wy, x, y);
        const int w = mHasShown ? mFrameW : mClientWidth;
        const int h = mHasShown ? mFrameH : mClientHeight;
        return x >= 0 && y >= 0 && x < w && y < h;
    }
    int gx = 0, gy = 0, ox = 0, oy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(mWindow, &ox, &oy);
    ToClient(gx - ox, gy - oy, x, y);
    return false;
}

void SdlWindowSystem::SetCursor(CursorShape shape)
{
    if (!mStarted)
        return;
    mCursorHidden = shape == CursorShape::Hidden;
    SDL_ShowCursor(mCursorShown && !mCursorHidden ? SDL_ENABLE : SDL_DISABLE);
    if (mCursorHidden)
        return;
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
    case CursorShape::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case CursorShape::No: id = SDL_SYSTEM_CURSOR_NO; break;
    case CursorShape::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case CursorShape::SizeNeSw: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case CursorShape::SizeNs: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case CursorShape::SizeNwSe: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case CursorShape::SizeWe: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case CursorShape::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case CursorShape::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    default: break;
    }
    SDL_Cursor*& cursor = mSystemCursors[int(id)];
    if (!cursor)
        cursor = SDL_CreateSystemCursor(id);
    if (cursor)
        SDL_SetCursor(cursor);
}

CursorHandle SdlWindowSystem::CreateCursor(const std::vector<uint32_t>& argb, int width, int height, int hotX,
                                           int hotY)
{
    if (!mStarted || width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height) || hotX < 0 ||
        hotY < 0 || hotX >= width || hotY >= height)
        return 0;
    std::vector<uint32_t> copy = argb;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return 0;
    SDL_Cursor* cursor = SDL_CreateColorCursor(s, hotX, hotY);
    SDL_FreeSurface(s);
    if (!cursor)
        return 0;
    const CursorHandle handle = mNextCursor++;
    mCursors[handle] = cursor;
    return handle;
}

void SdlWindowSystem::SetCursor(CursorHandle cursor)
{
    auto it = mCursors.find(cursor);
    if (it == mCursors.end())
        return;
    mCursorHidden = false;
    SDL_ShowCursor(mCursorShown ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetCursor(it->second);
}

void SdlWindowSystem::DestroyCursor(CursorHandle cursor)
{
    auto it = mCursors.find(cursor);
    if (it == mCursors.end())
        return;
    if (SDL_GetCursor() == it->second)
        SetCursor(CursorShape::Arrow);
    SDL_FreeCursor(it->second);
    mCursors.erase(it);
}

void SdlWindowSystem::ShowCursor(bool show)
{
    mCursorShown = show;
    if (mStarted)
        SDL_ShowCursor(show && !mCursorHidden ? SDL_ENABLE : SDL_DISABLE);
}

int SdlWindowSystem::ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags)
{
    const std::string utf8Text = Cp1252ToUtf8(text);
    const std::string utf8Caption = Cp1252ToUtf8(caption);
    std::vector<SDL_MessageBoxButtonData> buttons;
    const uint32_t enterKey = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const uint32_t escapeKey = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (flags & MsgBox::ButtonMask) {
    case MsgBox::OkCancel:
        buttons = {{enterKey, MsgBox::IdOk, "OK"}, {escapeKey, MsgBox::IdCancel, "Cancel"}};
        break;
    case MsgBox::YesNo:
        buttons = {{enterKey, MsgBox::IdYes, "Yes"}, {escapeKey, MsgBox::IdNo, "No"}};
        break;
    case MsgBox::RetryCancel:
        buttons = {{enterKey, MsgBox::IdRetry, "Retry"}, {escapeKey, MsgBox::IdCancel, "Cancel"}};
        break;
    default:
        buttons = {{enterKey | escapeKey, MsgBox::IdOk, "OK"}};
        break;
    }
    uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
    if ((flags & MsgBox::IconMask) == MsgBox::IconError)
        kind = SDL_MESSAGEBOX_ERROR;
    else if ((flags & MsgBox::IconMask) == MsgBox::IconWarning)
        kind = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{};
    data.flags = kind;
    data.window = mWindow;
    data.title = utf8Caption.c_str();
    data.message = utf8Text.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer <= 0) {
        // No box could be shown (no display) or it was closed without a
        // button: the text still reaches the log, with the default answer.
        answer = MsgBox::DefaultAnswer(flags);
        DebugOutput("message box \"" + std::string(caption) + "\": " + std::string(text) + " -> " +
                    std::to_string(answer) + "\n");
    }
    return answer;
}

bool SdlWindowSystem::SetClipboardText(std::string_view text)
{
    return mStarted && SDL_SetClipboardText(Cp1252ToUtf8(text).c_str()) == 0;
}

std::string SdlWindowSystem::GetClipboardText()
{
    if (!mStarted)
        return {};
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return {};
    std::string out = Utf8ToCp1252(utf8);
    SDL_free(utf8);
    return out;
}

bool SdlWindowSystem::OpenUrl(std::string_view url) { return LaunchBrowser(url); }

SurfaceResult SdlWindowSystem::SetDisplayMode(int width, int height, uint32_t bitCount)
{
    return mMode.Set(width, height, bitCount);
}

void SdlWindowSystem::RestoreDisplayMode() { mMode.Restore(); }

PixelFormat SdlWindowSystem::DisplayFormat() { return mMode.PrimaryFormat(mFullScreen, DesktopBitCount()); }

SurfaceResult SdlWindowSystem::CreatePrimary(bool withBackBuffer, std::unique_ptr<PrimarySurface>& out)
{
    out.reset();
    if (!mWindow)
        return SurfaceCode::InvalidObject;
    return mMode.CreatePrimary(mFullScreen, mClientWidth, mClientHeight, DesktopBitCount(), withBackBuffer,
                               static_cast<Presenter*>(this), mLink, out);
}

uint32_t SdlWindowSystem::RefreshRate()
{
    SDL_DisplayMode mode;
    const int display = mWindow ? std::max(SDL_GetWindowDisplayIndex(mWindow), 0) : 0;
    if (mStarted && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return uint32_t(mode.refresh_rate);
    return 0;
}

void SdlWindowSystem::Present(const Surface& surface)
{
    if (!OnSdlThread()) {
        // Shown by the main thread's next PeekMessage.
        {
            std::lock_guard<std::mutex> lock(mFrameMutex);
            mPendingFrame.CopyFrom(surface);
            mHasPending = true;
        }
        mQueue.Wake();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mFrameMutex);
        if (std::exchange(mHasPending, false)) {
            // This frame is newer; its changed parts are counted from the
            // one never shown, so all of it is shown.
            mOutput.Invalidate();
            mLastFrameCurrent = false;
        }
    }
    mPresent->Present(surface);
    // In the browser the canvas shows the frame only once the browser has
    // its turn; the game's loop gives it one for every frame presented.
    Web::WaitOnPage(0);
}

void SdlWindowSystem::PresentByRenderer(const Surface& surface)
{
    // The kept frame takes the changed parts only while it follows every
    // present; the texture likewise.
    const bool follows = mLastFrameCurrent && mLastFrame.SameShape(surface);
    if (follows)
        mLastFrame.UpdateFrom(surface);
    else
        mLastFrame.CopyFrom(surface);
    mLastFrameCurrent = true;
    ShowFrame(mLastFrame, follows ? &surface.Changed() : nullptr);
}

void SdlWindowSystem::RepaintKept()
{
    mOutput.Invalidate();
    if (!mWindow || !mHasShown)
        return;
    mPresent->Repaint();
}

void SdlWindowSystem::RepaintByRenderer()
{
    if (mLastFrameCurrent && mLastFrame.width > 0)
        ShowFrame(mLastFrame, nullptr);
}

void SdlWindowSystem::ShowPendingFrame()
{
    {
        std::lock_guard<std::mutex> lock(mFrameMutex);
        if (!mHasPending)
            return;
        std::swap(mLastFrame, mPendingFrame);
        mHasPending = false;
    }
    mLastFrameCurrent = true;
    ShowFrame(mLastFrame, nullptr);
}

void SdlWindowSystem::NoteShown(int frameWidth, int frameHeight, int outputWidth, int outputHeight)
{
    const SurfaceRect dest = FrameOutput::Placement(frameWidth, frameHeight, outputWidth, outputHeight);
    mDestX = dest.left;
    mDestY = dest.top;
    mDestW = dest.Width();
    mDestH = dest.Height();
    mFrameW = frameWidth;
    mFrameH = frameHeight;
    mHasShown = true;
}

void SdlWindowSystem::ShowFrame(const PresentedFrame& frame, const ChangedRegion* changed)
{
    if (frame.width <= 0 || frame.height <= 0)
        return;
    mPresent->ShowKept(frame, changed);
}

bool SdlWindowSystem::ReadBackOutput(std::vector<uint32_t>& argb, int& width, int& height)
{
    ShowPendingFrame();
    return mPresent->ReadBack(argb, width, height);
}

bool SdlWindowSystem::CaptureFrame(std::vector<uint32_t>& argb, int& width, int& height)
{
    ShowPendingFrame();
    const PresentedFrame& last = mPresent->LastFrame();
    if (last.width <= 0)
        return false;
    last.ToArgb(argb);
    width = last.width;
    height = last.height;
    return true;
}

}  // namespace Platform
