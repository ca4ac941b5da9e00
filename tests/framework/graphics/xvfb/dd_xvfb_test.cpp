// The display device presenting through a real X11 window (under Xvfb) in
// 16-bit and 32-bit modes: fills, lines and blits drawn into the screen
// image, and the window's screenshot compared with the frame the headless
// presenter keeps for the same drawing.
#include <gtest/gtest.h>

#include "tests/support/xvfb.hpp"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/display_host.hpp"
#include "framework/graphics/image_registry.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/sdl/sdl_window.hpp"

using namespace Orvo;

namespace {

constexpr int kW = 96, kH = 64;

// SDL's software renderer reads back exactly and loads no GL driver (whose
// own allocations the leak checker would report).
struct UseSoftwareRenderer {
    UseSoftwareRenderer()
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
} gUseSoftwareRenderer;

std::vector<uint32_t> SpritePixels() {
    std::vector<uint32_t> p(16 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
            const uint32_t a = r2 > 225 ? 0 : (r2 > 150 ? 128 : 255);
            p[size_t(y * 16 + x)] = (a << 24) | (uint32_t(x * 16) << 16) | (uint32_t(y * 16) << 8) | 0x80;
        }
    }
    return p;
}

// One frame of fills, lines and blits, presented; false when the display
// would not start.
bool DrawScene(Platform::WindowSystem& ws, std::string& error) {
    ImageRegistry registry;
    DisplayHost host;
    host.windowSystem = &ws;
    host.imageRegistry = &registry;
    host.width = kW;
    host.height = kH;
    DDInterface dd(&host);
    const int result = dd.Init(ws.MainWindow(), true);
    if (result != DDInterface::RESULT_OK) {
        error = DDInterface::ResultToString(result) + " " + dd.errorText;
        return false;
    }
    DDImage* screen = dd.GetScreenImage();
    screen->FillRect(Rect(0, 0, kW, kH), Color(20, 40, 90), DRAWMODE_NORMAL);
    screen->FillRect(Rect(4, 4, 40, 20), Color(250, 200, 10), DRAWMODE_NORMAL);
    screen->FillRect(Rect(20, 10, 40, 20), Color(255, 255, 255, 100), DRAWMODE_NORMAL);
    screen->FillRect(Rect(50, 30, 30, 20), Color(90, 60, 200, 255), DRAWMODE_ADDITIVE);
    screen->DrawLine(2, 60, 90, 35.5, Color(0, 255, 0), DRAWMODE_NORMAL);
    screen->DrawLine(10, 2, 30, 58, Color(255, 0, 0, 160), DRAWMODE_ADDITIVE);
    screen->DrawLineAA(40.3, 2.7, 93.1, 20.2, Color(255, 255, 255), DRAWMODE_NORMAL);
    screen->DrawLine(60, 5, 60, 25, Color(255, 128, 0), DRAWMODE_NORMAL);

    MemoryImage sprite(&registry);
    const std::vector<uint32_t> pixels = SpritePixels();
    sprite.SetBits(pixels.data(), 16, 16, true);
    screen->Blt(&sprite, 5, 40, Rect(0, 0, 16, 16), Color::White, DRAWMODE_NORMAL);
    screen->Blt(&sprite, 25, 40, Rect(0, 0, 16, 16), Color(255, 128, 64, 200), DRAWMODE_NORMAL);
    screen->Blt(&sprite, 45, 40, Rect(0, 0, 16, 16), Color::White, DRAWMODE_ADDITIVE);
    screen->BltMirror(&sprite, 70, 42, Rect(0, 0, 16, 16), Color::White, DRAWMODE_NORMAL);
    if (!dd.Redraw()) {
        error = "Redraw: " + dd.errorText;
        return false;
    }
    return true;
}

void CompareWithHeadless(uint32_t depth) {
    SCOPED_TRACE(depth);
    const std::string bpp = std::to_string(depth);
    setenv("ORVO_DESKTOP_BPP", bpp.c_str(), 1);
    Platform::SdlWindowSystem sdl;
    ASSERT_TRUE(sdl.Started());
    Platform::WindowDesc desc;
    desc.clientWidth = kW;
    desc.clientHeight = kH;
    ASSERT_NE(sdl.CreateMainWindow(desc), 0u);
    sdl.Show(Platform::ShowCommand::ShowNormal);
    std::string error;
    ASSERT_TRUE(DrawScene(sdl, error)) << error;
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(sdl.ReadBackOutput(shot, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);

    Platform::HeadlessWindowSystem headless;
    Platform::DesktopInfo desk = headless.Desktop();
    desk.bitCount = depth;
    headless.SetDesktop(desk);
    ASSERT_NE(headless.CreateMainWindow(desc), 0u);
    ASSERT_TRUE(DrawScene(headless, error)) << error;
    std::vector<uint32_t> kept;
    int kw = 0, kh = 0;
    ASSERT_TRUE(headless.CaptureFrame(kept, kw, kh));
    ASSERT_EQ(kw, kW);
    ASSERT_EQ(kh, kH);

    // The kept frame leaves the low bits of 16-bit channels zero; the
    // window may widen them, never by a whole step.
    const int slack = depth == 32 ? 0 : 7;
    int differing = 0;
    for (size_t i = 0; i < shot.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int a = int((shot[i] >> shift) & 0xFF), b = int((kept[i] >> shift) & 0xFF);
            if (a < b || a - b > slack)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    unsetenv("ORVO_DESKTOP_BPP");
}

TEST(DDXvfb, FillsLinesAndBlitsShowInTheWindowAsTheHeadlessFrame)
{
    if (!TestSupport::XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::XvfbServer server(320, 240, 24);
    ASSERT_TRUE(server.IsUp()) << "Xvfb did not start";
    server.UseForSdl();
    CompareWithHeadless(16);
    CompareWithHeadless(32);
}

}  // namespace
