#include <gtest/gtest.h>

#include "tests/support/xvfb.hpp"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/system/clock.hpp"
#include "platform/window/display_presence.hpp"
#include "platform/window/keys.hpp"
#include "platform/files/png_file.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "platform/sdl/sdl_window.hpp"

using namespace Platform;

TEST(SdlKeyTable, EveryVirtualKeyRoundTripsThroughItsScancode)
{
    const std::vector<uint8_t> vks = MappedVirtualKeys();
    ASSERT_GT(vks.size(), 100u);
    for (uint8_t vk : vks) {
        const int scancode = SdlScancodeFromVirtualKey(vk);
        ASSERT_NE(scancode, 0) << "vk " << int(vk);
        EXPECT_EQ(VirtualKeyFromSdl(scancode, 0, true).vk, vk) << "vk " << int(vk);
    }
    // The ranges the saved bindings and key names rely on are all there.
    auto has = [&](int vk) { return std::find(vks.begin(), vks.end(), uint8_t(vk)) != vks.end(); };
    for (int vk = 'A'; vk <= 'Z'; ++vk)
        EXPECT_TRUE(has(vk)) << vk;
    for (int vk = '0'; vk <= '9'; ++vk)
        EXPECT_TRUE(has(vk)) << vk;
    for (int vk = 0x60; vk <= 0x6F; ++vk)
        EXPECT_TRUE(has(vk) || vk == 0x6C) << vk;
    for (int vk = 0x70; vk <= 0x87; ++vk)
        EXPECT_TRUE(has(vk)) << vk;
    for (int vk = 186; vk <= 192; ++vk)
        EXPECT_TRUE(has(vk)) << vk;
    for (int vk = 219; vk <= 222; ++vk)
        EXPECT_TRUE(has(vk)) << vk;
    for (int vk : {0x08, 0x09, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x1B, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                   0x27, 0x28, 0x2C, 0x2D, 0x2E, 0x90, 0x91})
        EXPECT_TRUE(has(vk)) << vk;
}

TEST(SdlKeyTable, PositionLayoutNumLockAndExtendedKeys)
{
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        bool numLock;
        uint8_t vk;
        bool extended;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, true, 'A', false},
        {SDL_SCANCODE_Q, SDLK_a, true, 'A', false},             // a layout with A where Q is
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, true, 186, false},
        {SDL_SCANCODE_SEMICOLON, 0xF6, true, 186, false},       // a letter with no virtual key keeps the position
        {SDL_SCANCODE_1, '&', true, '1', false},                // the digit row keeps its digits
        {SDL_SCANCODE_KP_7, SDLK_KP_7, true, 0x67, false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, false, 0x24, false},     // Home with Num Lock off
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, 0x2E, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true, 0x0D, true},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, true, 0x0D, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, true, 0x11, true},
        {SDL_SCANCODE_LALT, SDLK_LALT, true, 0x12, false},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, true, 0x25, true},
        {SDL_SCANCODE_F4, SDLK_F4, true, 0x73, false},
        {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, true, 0xE2, false},
        {SDL_SCANCODE_MODE, SDLK_MODE, true, 0, false},
    };
    for (const Case& c : cases) {
        const SdlKeyMapping m = VirtualKeyFromSdl(c.scancode, c.keycode, c.numLock);
        EXPECT_EQ(m.vk, c.vk) << "scancode " << int(c.scancode);
        EXPECT_EQ(m.extended, c.extended) << "scancode " << int(c.scancode);
    }
}

namespace {

// The tests draw through SDL's software renderer: it reads back exactly and
// loads no GL driver (whose own allocations the leak checker would report).
struct UseSoftwareRenderer {
    UseSoftwareRenderer()
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
} gUseSoftwareRenderer;

// Runs the window scenario on whatever SDL video driver the environment
// names: a window with a test pattern, then input pushed through SDL's own
// event queue coming out as the expected messages.
void RunWindowScenario(const std::string& screenshotPath)
{
    SdlWindowSystem ws;
    ASSERT_TRUE(ws.Started()) << SDL_GetError();
    WindowDesc desc;
    desc.title = "Caf\xE9 test";
    desc.clientWidth = 64;
    desc.clientHeight = 48;
    const WindowHandle window = ws.CreateMainWindow(desc);
    ASSERT_NE(window, 0u);
    ws.Show(ShowCommand::ShowNormal);

    std::unique_ptr<PrimarySurface> primary;
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
    ASSERT_EQ(primary->Width(), 64);
    Surface frame(64, 48, primary->Format());
    const SurfaceRect left{0, 0, 32, 48}, right{32, 0, 64, 48}, dot{5, 6, 6, 7};
    frame.ColorFill(&left, frame.Format().FromArgb(0xFFFF0000));
    frame.ColorFill(&right, frame.Format().FromArgb(0xFF0000FF));
    frame.ColorFill(&dot, frame.Format().FromArgb(0xFF00FF00));
    ASSERT_EQ(primary->Blt(nullptr, &frame, nullptr, BltWait), SurfaceCode::Ok);

    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(ws.CaptureFrame(shot, w, h));
    EXPECT_EQ(shot[0], 0xFFFF0000u);
    ASSERT_TRUE(ws.ReadBackOutput(shot, w, h)) << SDL_GetError();
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    EXPECT_EQ(shot[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot[10 * 64 + 40] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shot[6 * 64 + 5] & 0xFFFFFF, 0x00FF00u);
    if (!screenshotPath.empty()) {
        EXPECT_TRUE(SavePng(screenshotPath, shot, w, h));
    }

    // Drain what the window system said about itself so far.
    Message m;
    while (ws.PeekMessage(m)) {
    }

    Uint32 id = 0;
    for (Uint32 i = 1; i < 16 && id == 0; ++i) {
        if (SDL_GetWindowFromID(i))
            id = i;
    }
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = id;
    std::strcpy(t.text.text, "a");
    SDL_PushEvent(&t);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.windowID = id;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = SDL_PRESSED;
    b.button.clicks = 1;
    b.button.x = 10;
    b.button.y = 20;
    SDL_PushEvent(&b);
    b.type = SDL_MOUSEBUTTONUP;
    b.button.state = SDL_RELEASED;
    SDL_PushEvent(&b);

    std::vector<Message> input;
    while (ws.PeekMessage(m))
        if (IsKeyMessage(m.kind) || (IsMouseMessage(m.kind) && m.kind != MessageKind::MouseMove))
            input.push_back(m);
    ASSERT_EQ(input.size(), 5u);
    EXPECT_EQ(input[0].kind, MessageKind::KeyDown);
    EXPECT_EQ(input[0].wparam, 0x41u);
    EXPECT_EQ(input[1].kind, MessageKind::Char);
    EXPECT_EQ(input[1].wparam, uint64_t('a'));
    EXPECT_EQ(input[2].kind, MessageKind::KeyUp);
    EXPECT_EQ(input[2].wparam, 0x41u);
    EXPECT_EQ(input[3].kind, MessageKind::LButtonDown);
    EXPECT_EQ(LowWordSigned(input[3].lparam), 10);
    EXPECT_EQ(HighWordSigned(input[3].lparam), 20);
    EXPECT_EQ(input[4].kind, MessageKind::LButtonUp);
    for (const Message& msg : input)
        EXPECT_EQ(msg.window, window);

    // A frame presented from another thread is shown by the main thread.
    frame.ColorFill(nullptr, frame.Format().FromArgb(0xFFFFFFFF));
    std::thread([&] { primary->Blt(nullptr, &frame, nullptr, 0); }).join();
    ws.PeekMessage(m);
    ASSERT_TRUE(ws.ReadBackOutput(shot, w, h));
    EXPECT_EQ(shot[0] & 0xFFFFFF, 0xFFFFFFu);
}

// A 96 x 64 window of a window system made after ORVO_PRESENT was set,
// and its screen surface without a back buffer.
void OpenSmallWindow(SdlWindowSystem& ws, std::unique_ptr<PrimarySurface>& primary)
{
    ASSERT_TRUE(ws.Started());
    WindowDesc desc;
    desc.clientWidth = 96;
    desc.clientHeight = 64;
    ASSERT_NE(ws.CreateMainWindow(desc), 0u);
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
}

bool ThroughXSharedImages(SdlWindowSystem& ws)
{
    return ws.Abilities().present.find("X shared images") != std::string::npos;
}

// Runs test(ws, primary, asked) in a small offscreen window (see
// OpenSmallWindow) once for each way its frames may be shown: the one
// chosen by itself (SDL's software renderer draws on the processor, so the
// window's own pixels) and the renderer asked for (asked "renderer"); then,
// where Xvfb is installed, in a window shown on a virtual X server, whose
// pixels are shared images of the window system's own and whose output is
// read back from the server.
template <typename Test>
void InEachPresentWay(Test test)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("ORVO_DESKTOP_BPP");
    for (const char* asked : {"", "renderer"}) {
        SCOPED_TRACE(std::string("ORVO_PRESENT=") + asked);
        setenv("ORVO_PRESENT", asked, 1);
        SdlWindowSystem ws;
        std::unique_ptr<PrimarySurface> primary;
        ASSERT_NO_FATAL_FAILURE(OpenSmallWindow(ws, primary));
        ASSERT_NO_FATAL_FAILURE(test(ws, primary, asked));
    }
    unsetenv("ORVO_PRESENT");
    if (!TestSupport::XvfbServer::IsInstalled()) {
        std::cout << "[ NOTE     ] Xvfb is not installed: the X shared images are not tested\n";
        return;
    }
    SCOPED_TRACE("X shared images under Xvfb");
    TestSupport::XvfbServer server(320, 240, 24);
    ASSERT_TRUE(server.IsUp()) << "Xvfb did not start";
    server.UseForSdl();
    {
        SdlWindowSystem ws;
        std::unique_ptr<PrimarySurface> primary;
        ASSERT_NO_FATAL_FAILURE(OpenSmallWindow(ws, primary));
        ASSERT_TRUE(ThroughXSharedImages(ws)) << ws.Abilities().present;
        ws.Show(ShowCommand::ShowNormal);
        ASSERT_NO_FATAL_FAILURE(test(ws, primary, ""));
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// The small window's output shows the colours of `expected` (96 x 64).
void ExpectOutputShows(SdlWindowSystem& ws, const std::vector<uint32_t>& expected)
{
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(ws.ReadBackOutput(shown, w, h)) << SDL_GetError();
    ASSERT_EQ(w, 96);
    ASSERT_EQ(h, 64);
    ASSERT_EQ(shown.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if ((shown[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF) && ++wrong <= 4)
            ADD_FAILURE() << "pixel " << i << " shows " << std::hex << shown[i] << " for " << expected[i];
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

TEST(SdlWindow, OffscreenDriverShowsThePatternAndTranslatesInput)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    RunWindowScenario("");
}

TEST(SdlWindow, FullScreenPictureIsScaledAndTheMouseMappedBack)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlWindowSystem ws;
    ASSERT_TRUE(ws.Started());
    WindowDesc desc;
    desc.fullScreen = true;
    desc.clientWidth = 320;
    desc.clientHeight = 240;
    ASSERT_NE(ws.CreateMainWindow(desc), 0u);
    ASSERT_EQ(ws.SetDisplayMode(160, 120, 16), SurfaceCode::Ok);
    std::unique_ptr<PrimarySurface> primary;
    ASSERT_EQ(ws.CreatePrimary(true, primary), SurfaceCode::Ok);
    EXPECT_EQ(primary->Format(), PixelFormat::Rgb565());
    EXPECT_EQ(primary->Width(), 160);
    ASSERT_EQ(primary->BackBuffer()->ColorFill(nullptr, 0xF800), SurfaceCode::Ok);

    // A move before the first frame is shown cannot be mapped: no move at
    // all reaches the program then; after it, the move is mapped.
    SDL_Window* shownWindow = nullptr;
    for (Uint32 i = 1; i < 16 && !shownWindow; ++i)
        shownWindow = SDL_GetWindowFromID(i);
    ASSERT_NE(shownWindow, nullptr);
    int outW = 0, outH = 0;
    SDL_GetWindowSize(shownWindow, &outW, &outH);
    Message moved;
    while (ws.PeekMessage(moved)) {
    }
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(shownWindow);
    motion.motion.x = outW / 2;
    motion.motion.y = outH / 2;
    ws.HandleEvent(motion);
    while (ws.PeekMessage(moved))
        EXPECT_NE(moved.kind, MessageKind::MouseMove) << "a move before the first frame";

    ASSERT_EQ(primary->Flip(), SurfaceCode::Ok);
    while (ws.PeekMessage(moved)) {
    }
    ws.HandleEvent(motion);
    ASSERT_TRUE(ws.PeekMessage(moved));
    EXPECT_EQ(moved.kind, MessageKind::MouseMove);
    EXPECT_NEAR(LowWordSigned(moved.lparam), 80, 1);
    EXPECT_NEAR(HighWordSigned(moved.lparam), 60, 1);

    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(ws.ReadBackOutput(shot, w, h));
    ASSERT_GT(w, 0);
    // The picture keeps 4:3 inside the output; a pixel in its middle is red
    // (the renderer may widen 5-bit red to 0xF8 or 0xFF).
    const uint32_t middle = shot[size_t(h / 2) * size_t(w) + size_t(w / 2)];
    EXPECT_GE((middle >> 16) & 0xFF, 0xF8u);
    EXPECT_EQ(middle & 0xFFFF, 0u);

    // A click in the middle of the output lands in the middle of the picture.
    Message m;
    while (ws.PeekMessage(m)) {
    }
    int winW = 0, winH = 0;
    SDL_Window* sdlWindow = nullptr;
    for (Uint32 i = 1; i < 16 && !sdlWindow; ++i)
        sdlWindow = SDL_GetWindowFromID(i);
    ASSERT_NE(sdlWindow, nullptr);
    SDL_GetWindowSize(sdlWindow, &winW, &winH);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.windowID = SDL_GetWindowID(sdlWindow);
    b.button.button = SDL_BUTTON_RIGHT;
    b.button.state = SDL_PRESSED;
    b.button.clicks = 2;
    b.button.x = winW / 2;
    b.button.y = winH / 2;
    ws.HandleEvent(b);
    ASSERT_TRUE(ws.PeekMessage(m));
    EXPECT_EQ(m.kind, MessageKind::RButtonDblClk);
    EXPECT_NEAR(LowWordSigned(m.lparam), 80, 1);
    EXPECT_NEAR(HighWordSigned(m.lparam), 60, 1);
}

TEST(SdlWindow, UnusableDesktopDepthRefusesThePrimary)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ORVO_DESKTOP_BPP", "24", 1);
    SdlWindowSystem ws;
    ASSERT_TRUE(ws.Started());
    WindowDesc desc;
    ASSERT_NE(ws.CreateMainWindow(desc), 0u);
    std::unique_ptr<PrimarySurface> primary;
    EXPECT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::InvalidPixelFormat);
    setenv("ORVO_DESKTOP_BPP", "16", 1);
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
    EXPECT_EQ(primary->Format(), PixelFormat::Rgb565());
    unsetenv("ORVO_DESKTOP_BPP");
}

TEST(SdlWindow, UnderXvfbTheRealX11WindowShowsThePatternAndTranslatesInput)
{
    if (!TestSupport::XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::XvfbServer server(320, 240, 24);
    ASSERT_TRUE(server.IsUp()) << "Xvfb did not start";
    server.UseForSdl();
    RunWindowScenario("xvfb_window.png");
}

TEST(DisplayPresence, OnlyTheHeadlessSystemAndSdlsMemoryDriversShowNothing)
{
    struct Case {
        const char* windowSystem;
        const char* driver;
        bool seen;
    };
    const Case cases[] = {
        {"", "", true},
        {"sdl", "x11", true},
        {"sdl", "wayland", true},
        {"sdl", "dummyx", true},
        {"sdl", "offscreen", false},
        {"", "dummy", false},
        {"sdl", "Offscreen", false},
        {"sdl", "DUMMY", false},
        {"headless", "", false},
        {"headless", "x11", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayIsSeen(c.windowSystem, c.driver), c.seen) << c.windowSystem << " / " << c.driver;
}

// The window, the display choice and the crash reporter (which reads the
// environment) give the same answer for the driver SDL runs on.
TEST(DisplayPresence, TheWindowItsAbilitiesAndTheEnvironmentAgree)
{
    unsetenv("ORVO_VIDEO");
    for (const char* driver : {"dummy", "offscreen"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        SdlWindowSystem ws;
        ASSERT_TRUE(ws.Started()) << driver;
        EXPECT_FALSE(ws.ShownToUser()) << driver;
        EXPECT_FALSE(ws.Abilities().realDisplay) << driver;
        EXPECT_FALSE(DisplayIsSeenFromEnvironment()) << driver;
    }
    auto headless = CreateWindowSystem("headless");
    ASSERT_NE(headless, nullptr);
    EXPECT_FALSE(headless->ShownToUser());
    EXPECT_FALSE(headless->Abilities().realDisplay);
    setenv("ORVO_VIDEO", "headless", 1);
    EXPECT_FALSE(DisplayIsSeenFromEnvironment());
    unsetenv("ORVO_VIDEO");
    if (!TestSupport::XvfbServer::IsInstalled())
        return;
    TestSupport::XvfbServer server(320, 240, 24);
    ASSERT_TRUE(server.IsUp()) << "Xvfb did not start";
    server.UseForSdl();
    {
        SdlWindowSystem ws;
        ASSERT_TRUE(ws.Started());
        EXPECT_TRUE(ws.ShownToUser());
        EXPECT_TRUE(ws.Abilities().realDisplay);
        EXPECT_TRUE(DisplayIsSeenFromEnvironment());
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

TEST(WindowSystemFactory, PicksTheBackendByNameOrEnvironment)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto headless = CreateWindowSystem("headless");
    ASSERT_NE(headless, nullptr);
    EXPECT_STREQ(headless->BackendName(), "headless");
    EXPECT_EQ(CreateWindowSystem("bogus"), nullptr);
    setenv("ORVO_VIDEO", "headless", 1);
    auto fromEnv = CreateWindowSystem();
    ASSERT_NE(fromEnv, nullptr);
    EXPECT_STREQ(fromEnv->BackendName(), "headless");
    unsetenv("ORVO_VIDEO");
    auto sdl = CreateWindowSystem();
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(sdl->BackendName(), "sdl");
}

TEST(SdlWindow, AltGrTypesOrdinaryCharactersAsCtrlAlt)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlWindowSystem ws;
    ASSERT_TRUE(ws.Started());
    WindowDesc desc;
    ASSERT_NE(ws.CreateMainWindow(desc), 0u);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RALT;
    e.key.keysym.sym = SDLK_MODE;
    ws.HandleEvent(e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.scancode = SDL_SCANCODE_E;
    k.key.keysym.sym = SDLK_e;
    ws.HandleEvent(k);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strcpy(t.text.text, "\xE2\x82\xAC");
    ws.HandleEvent(t);
    k.type = SDL_KEYUP;
    ws.HandleEvent(k);
    e.type = SDL_KEYUP;
    ws.HandleEvent(e);
    std::vector<std::pair<MessageKind, uint64_t>> got;
    Message m;
    while (ws.PeekMessage(m))
        if (IsKeyMessage(m.kind))
            got.emplace_back(m.kind, m.wparam);
    const std::vector<std::pair<MessageKind, uint64_t>> expected{
        {MessageKind::KeyDown, 0x11}, {MessageKind::KeyDown, 0x12}, {MessageKind::KeyDown, 'E'},
        {MessageKind::Char, 0x80},    {MessageKind::KeyUp, 'E'},    {MessageKind::KeyUp, 0x12},
        {MessageKind::KeyUp, 0x11}};
    EXPECT_EQ(got, expected);
}

TEST(SdlWindow, ScreenBlankingFollowsTheProgramsAnswerToTheScreenSaverCommand)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("ORVO_DESKTOP_BPP");
    UseVirtualClock(true, 50000);
    SdlWindowSystem ws;
    ASSERT_TRUE(ws.Started());
    WindowDesc desc;
    ASSERT_NE(ws.CreateMainWindow(desc), 0u);
    // Video keeps the screen awake until the program allows blanking.
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());

    // Takes the messages until the question comes; answers it when allow.
    auto answerQuestion = [&](bool allow) {
        Message m;
        bool asked = false;
        while (ws.PeekMessage(m)) {
            if (m.kind == MessageKind::SysCommand && m.wparam == ScScreenSave) {
                asked = true;
                if (allow)
                    ws.DefaultHandling(m);
                break;
            }
        }
        ws.PeekMessage(m);  // the answer counts once the next message is asked for
        return asked;
    };
    EXPECT_TRUE(answerQuestion(true));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());

    // No new question within five seconds; then a refusal takes it back.
    EXPECT_FALSE(answerQuestion(false));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    AdvanceVirtualClock(5000);
    EXPECT_TRUE(answerQuestion(false));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    UseVirtualClock(false);
}

TEST(SdlWindow, AFrameSendsOnlyItsChangedRectangleAndShowsWhatAWholePresentShows)
{
    InEachPresentWay([](SdlWindowSystem& ws, std::unique_ptr<PrimarySurface>& primary, const char* asked) {
        // SDL's software renderer draws on the processor: the window's pixels serve.
        EXPECT_EQ(ws.PresentWay(), *asked ? WindowPresent::Renderer : WindowPresent::Surface);
        Surface frame(96, 64, primary->Format());
        for (int i = 0; i < 8; ++i) {
            const SurfaceRect band{0, i * 8, 96, i * 8 + 8};
            frame.ColorFill(&band, frame.Format().FromArgb(0xFF000000u | uint32_t(i * 30) << 16 | 0x4080));
        }
        // The frame's part (all of it when null) copied to the screen,
        // which marks only that part as changed.
        const auto present = [&](const SurfaceRect* part) {
            ASSERT_EQ(primary->Blt(part, &frame, part, BltWait), SurfaceCode::Ok);
            ExpectOutputShows(ws, SurfaceToArgb(frame));
        };
        present(nullptr);
        if (ws.PresentWay() == WindowPresent::Surface) {
            ASSERT_EQ(ws.LastSentRects().size(), 1u);
            EXPECT_EQ(ws.LastSentRects()[0].Width(), 96);
        }
        const SurfaceRect dot{40, 30, 42, 31};
        frame.ColorFill(&dot, frame.Format().FromArgb(0xFFFFFFFF));
        present(&dot);
        if (ws.PresentWay() == WindowPresent::Surface) {
            ASSERT_EQ(ws.LastSentRects().size(), 1u);
            const SurfaceRect sent = ws.LastSentRects()[0];
            EXPECT_EQ(sent.left, 40);
            EXPECT_EQ(sent.top, 30);
            EXPECT_EQ(sent.right, 42);
            EXPECT_EQ(sent.bottom, 31);
        }
        // The picture kept for screenshots is the last frame's.
        std::vector<uint32_t> captured;
        int w = 0, h = 0;
        ASSERT_TRUE(ws.CaptureFrame(captured, w, h));
        EXPECT_EQ(captured[size_t(30 * 96 + 41)] & 0xFFFFFF, 0xFFFFFFu);

        // Frames presented back to back, nothing read between them: small
        // parts (on an X server, pixels carried in the requests) and large
        // ones (the shared image, read by the server later) in turn. The
        // window ends on the last frame.
        for (int i = 0; i < 9; ++i) {
            const SurfaceRect part = i % 3 == 2 ? SurfaceRect{0, i, 96, 60 + i / 2}
                                                : SurfaceRect{i * 10, i * 6, i * 10 + 7, i * 6 + 3};
            frame.ColorFill(&part, frame.Format().FromArgb(0xFF000000u | uint32_t(0x1F3D5B * (i + 1) & 0xFFFFFF)));
            ASSERT_EQ(primary->Blt(&part, &frame, &part, BltWait), SurfaceCode::Ok);
        }
        ExpectOutputShows(ws, SurfaceToArgb(frame));
    });
}

// A window made larger after frames went into its pixels shows the last
// frame again, scaled, in the pixels made for its new size, though the old
// ones were freed before the program heard of the new size.
TEST(SdlWindow, AWindowMadeLargerShowsTheLastFrameAgain)
{
    InEachPresentWay([](SdlWindowSystem& ws, std::unique_ptr<PrimarySurface>& primary, const char*) {
        const PixelFormat& f = primary->Format();
        ASSERT_EQ(primary->ColorFill(nullptr, f.FromArgb(0xFF203040u)), SurfaceCode::Ok);
        const SurfaceRect dot{40, 30, 41, 31};
        ASSERT_EQ(primary->ColorFill(&dot, f.FromArgb(0xFFFFFFFFu)), SurfaceCode::Ok);
        SDL_Window* window = nullptr;
        for (Uint32 i = 1; i < 64 && !window; ++i)
            window = SDL_GetWindowFromID(i);
        ASSERT_NE(window, nullptr);
        SDL_SetWindowSize(window, 192, 128);
        // As a pointer move's mapping does before the size event is read.
        if (ws.PresentWay() == WindowPresent::Surface)
            SDL_GetWindowSurface(window);
        Message m;
        while (ws.PeekMessage(m)) {
        }
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(ws.ReadBackOutput(shown, w, h));
        ASSERT_EQ(w, 192);
        ASSERT_EQ(h, 128);
        EXPECT_EQ(shown[size_t(61 * 192 + 81)] & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(shown[size_t(10 * 192 + 10)] & 0xFFFFFF, 0x203040u);
        std::vector<uint32_t> captured;
        ASSERT_TRUE(ws.CaptureFrame(captured, w, h));
        ASSERT_EQ(w, 96);
        EXPECT_EQ(captured[size_t(30 * 96 + 40)] & 0xFFFFFF, 0xFFFFFFu);
    });
}

// An X server without shared images: the window keeps SDL's own pixels and
// shows every frame.
TEST(SdlWindow, WithoutSharedImagesOnTheXServerTheWindowKeepsSdlsPixels)
{
    if (!TestSupport::XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    unsetenv("ORVO_DESKTOP_BPP");
    TestSupport::XvfbServer server(320, 240, 24, "MIT-SHM");
    ASSERT_TRUE(server.IsUp()) << "Xvfb did not start";
    server.UseForSdl();
    {
        SdlWindowSystem ws;
        std::unique_ptr<PrimarySurface> primary;
        ASSERT_NO_FATAL_FAILURE(OpenSmallWindow(ws, primary));
        ws.Show(ShowCommand::ShowNormal);
        EXPECT_EQ(ws.PresentWay(), WindowPresent::Surface);
        EXPECT_FALSE(ThroughXSharedImages(ws)) << ws.Abilities().present;
        Surface frame(96, 64, primary->Format());
        frame.ColorFill(nullptr, frame.Format().FromArgb(0xFF306090u));
        ASSERT_EQ(primary->Blt(nullptr, &frame, nullptr, BltWait), SurfaceCode::Ok);
        ExpectOutputShows(ws, SurfaceToArgb(frame));
        const SurfaceRect dot{7, 5, 9, 6};
        frame.ColorFill(&dot, frame.Format().FromArgb(0xFFFFFF00u));
        ASSERT_EQ(primary->Blt(&dot, &frame, &dot, BltWait), SurfaceCode::Ok);
        ExpectOutputShows(ws, SurfaceToArgb(frame));
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// A frame lent to the screen as a stretch: each way of showing takes only
// the picture's parts named as changed (the renderer uploads only those)
// and the window shows what the screen holds, through a cursor drawn over
// the picture and taken away by the next stretch.
TEST(SdlWindow, AStretchedLentFrameShowsWhatTheScreenHoldsFromItsChangedPartsOnly)
{
    InEachPresentWay([](SdlWindowSystem& ws, std::unique_ptr<PrimarySurface>& primary, const char*) {
        const PixelFormat& f = primary->Format();
        Surface frame(32, 16, f);
        for (int x = 0; x < 32; ++x) {
            const SurfaceRect column{x, 0, x + 1, 16};
            frame.ColorFill(&column, f.FromArgb(0xFF000000u | uint32_t(x * 8) << 16 | 0x2060));
        }
        const SurfaceRect to{16, 16, 80, 48};  // twice as large, bars around it
        const auto expectShown = [&] { ExpectOutputShows(ws, SurfaceToArgb(*primary)); };
        ASSERT_EQ(primary->StretchLent(to, frame, ChangedRegion{}), SurfaceCode::Ok);
        ASSERT_TRUE(primary->PictureLent());
        expectShown();
        const SurfaceRect cursor{40, 20, 44, 26};
        ASSERT_EQ(primary->ColorFill(&cursor, f.FromArgb(0xFFFFFFFFu)), SurfaceCode::Ok);
        expectShown();
        for (const SurfaceRect dot : {SurfaceRect{3, 2, 5, 4}, SurfaceRect{30, 14, 32, 16}, SurfaceRect{0, 0, 1, 1}}) {
            frame.ColorFill(&dot, f.FromArgb(0xFF00FF00u));
            ChangedRegion named;
            named.Add(dot);
            ASSERT_EQ(primary->StretchLent(to, frame, named), SurfaceCode::Ok);
            expectShown();
        }
        // Lent again unchanged: nothing is drawn or sent (X shared images
        // still being read are not waited for); the next change shows.
        ASSERT_EQ(primary->StretchLent(to, frame, ChangedRegion{}), SurfaceCode::Ok);
        if (ws.PresentWay() == WindowPresent::Surface) {
            EXPECT_TRUE(ws.LastSentRects().empty());
        }
        expectShown();
        const SurfaceRect dot{10, 5, 12, 7};
        frame.ColorFill(&dot, f.FromArgb(0xFF0000FFu));
        ChangedRegion named;
        named.Add(dot);
        ASSERT_EQ(primary->StretchLent(to, frame, named), SurfaceCode::Ok);
        if (ws.PresentWay() == WindowPresent::Surface) {
            EXPECT_FALSE(ws.LastSentRects().empty());
        }
        expectShown();
    });
}
