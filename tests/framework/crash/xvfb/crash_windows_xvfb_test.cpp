// The crash window in a real X11 window (under Xvfb): its face, heading
// text, report box and buttons reach the screen. The frame is saved as a
// PNG beside the test's temporary folder for a look by eye.
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "framework/crash/crash_windows.hpp"
#include "framework/widgets/button_widget.hpp"
#include "platform/files/png_file.hpp"
#include "platform/window/window.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/xvfb.hpp"

namespace {

using namespace Orvo;

uint32_t Pixel(const std::vector<uint32_t>& argb, int width, int x, int y) { return argb[size_t(y * width + x)] & 0xFFFFFF; }

// Each channel within one step: the display draws full intensity as 254.
bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

TEST(CrashWindowsXvfb, CrashWindowShowsInARealWindow)
{
    if (!TestSupport::XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::XvfbServer server(640, 480, 24);
    ASSERT_TRUE(server.IsUp()) << "Xvfb did not start";
    server.UseForSdl();
    // SDL's software renderer reads back exactly and loads no GL driver.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    TestSupport::TempDir dir;
    setenv("ORVO_VIDEO", "sdl", 1);
    setenv("ORVO_SETTINGS_FILE", dir.File("settings.dat").c_str(), 1);

    CrashWindowInput input;
    input.report = "Exception: Access Violation (code 0xc0000005) at address 0000000000401000\r\nModule: orvogame\r\n";
    input.title = "Exception at 0002:00000234";
    input.hadApp = true;
    input.reportUrl = "reports.example.test:8080";
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    {
        CrashReportApp app(input);
        app.Init();
        ASSERT_FALSE(app.shutdown);
        for (int i = 0; i < 60; ++i)
            app.UpdateAppStep(nullptr);
        app.Redraw();
        ASSERT_TRUE(app.windowSystem->CaptureFrame(argb, w, h));
        EXPECT_NE(app.GetButton(CrashReportApp::ID_SEND), nullptr);
    }
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 300);
    EXPECT_TRUE(Platform::SavePng(dir.File("crash_window.png"), argb, w, h));

    // The window's face, and the report box's white field below its text.
    EXPECT_TRUE(Near(Pixel(argb, w, 4, 4), 0xD4D0C8u)) << std::hex << Pixel(argb, w, 4, 4);
    EXPECT_TRUE(Near(Pixel(argb, w, 300, 250), 0xFFFFFFu)) << std::hex << Pixel(argb, w, 300, 250);
    // The heading and the report are drawn in dark text.
    auto darkIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += (Pixel(argb, w, x, y) & 0xFF) < 80 ? 1 : 0;
        return n;
    };
    EXPECT_GT(darkIn(8, 8, 392, 40), 50);
    EXPECT_GT(darkIn(10, 94, 360, 130), 50);
    // The buttons differ from the face.
    EXPECT_FALSE(Near(Pixel(argb, w, 100, 280), 0xD4D0C8u));
    if (const char* keep = std::getenv("ORVO_KEEP_SCREENSHOT"))
        Platform::SavePng(keep, argb, w, h);
}

}  // namespace
