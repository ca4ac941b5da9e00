// Full screen on an X server that enlarges the frame itself: which frame
// and output sizes the server's enlargement agrees with the frame output's
// for, and a run of frames whose window pixels, read back from the server,
// are those the frame output itself draws. Each test has a private X
// server of its own (Xvfb), and is skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include "tests/support/xvfb.hpp"

#include <SDL.h>

#include <chrono>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/frame_output.hpp"
#include "platform/draw/surface.hpp"
#include "platform/sdl/sdl_window.hpp"
#include "platform/sdl/x11_scaled_present.hpp"

// Last: the X11 headers' macros (None, Bool, Status) would reach the
// project's headers.
#ifdef ORVO_X11_TESTS
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "tests/support/x11_cover.hpp"
#endif

using namespace Platform;
using TestSupport::PrivateXServer;

namespace {

SDL_Window* TheSdlWindow()
{
    SDL_Window* window = nullptr;
    for (Uint32 i = 1; i < 64 && !window; ++i)
        window = SDL_GetWindowFromID(i);
    return window;
}

}  // namespace

// The server is asked, for each pair of sizes, which frame column and row
// each output column and row takes; the common desktops with a 4:3 frame
// of 800 x 600 (and 640 x 480) agree with the frame output's enlargement.
// An output whose enlargement's step has no short period (800 columns into
// 1366) cannot be matched by a 16.16 step and is left to the shared images.
TEST(X11ServerEnlargement, AgreesWithTheFrameOutputForTheCommonDesktops)
{
    PrivateXServer x(320, 240);
    SKIP_WITHOUT_XVFB(x);
    SdlWindowSystem ws;
    ASSERT_TRUE(ws.Started());
    WindowDesc desc;
    desc.clientWidth = 64;
    desc.clientHeight = 48;
    ASSERT_NE(ws.CreateMainWindow(desc), 0u);
    X11ScaledPresent scaled(ws);
    std::string why;
    ASSERT_TRUE(scaled.Open(TheSdlWindow(), why)) << why;
    struct Case {
        int frameWidth, frameHeight, outputWidth, outputHeight;
        bool agrees;
    };
    const Case cases[] = {
        {800, 600, 1920, 1080, true},   // 1440 x 1080 between bars
        {800, 600, 1440, 1080, true},   //
        {800, 600, 1280, 1024, true},   // 1280 x 960
        {800, 600, 1366, 768, true},    // 1024 x 768
        {800, 600, 2560, 1440, true},   // 1920 x 1440
        {800, 600, 3840, 2160, true},   // 2880 x 2160
        {800, 600, 1600, 1200, true},   // twice
        {800, 600, 1280, 800, true},    // 1066 x 800: 800 columns into 1066
        {640, 480, 1920, 1080, true},   // 1440 x 1080
        {640, 480, 1366, 768, true},    // 1024 x 768
        {800, 600, 1366, 1025, false},  // 1366 x 1024: 800 columns into 1366
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight) + " into " +
                     std::to_string(c.outputWidth) + "x" + std::to_string(c.outputHeight));
        EXPECT_EQ(scaled.Agrees(c.frameWidth, c.frameHeight, c.outputWidth, c.outputHeight), c.agrees);
    }
}

// The game full screen: a frame of the desktop's size whose picture is
// stretched over its middle, between bars. Frame after frame (parts of the
// picture changed, a cursor drawn over it and taken away, the window drawn
// over by another program and shown again), the window's pixels read back
// from the server are those the frame holds (its stretch carried out, as
// the frame output enlarges it), and so is a screenshot; while nothing is
// drawn over the picture, it goes to the server at its own size.
TEST(X11ServerEnlargement, AFullScreenPictureShowsThePixelsOfTheFrameOutputsEnlargement)
{
    constexpr int kDesktopWidth = 960, kDesktopHeight = 540, kPictureWidth = 400, kPictureHeight = 300;
    PrivateXServer x(kDesktopWidth, kDesktopHeight);
    SKIP_WITHOUT_XVFB(x);
    SdlWindowSystem ws;
    ASSERT_TRUE(ws.Started());
    WindowDesc desc;
    desc.fullScreen = true;
    desc.clientWidth = kDesktopWidth;
    desc.clientHeight = kDesktopHeight;
    ASSERT_NE(ws.CreateMainWindow(desc), 0u);
    ASSERT_NE(ws.Abilities().present.find("enlarged by the server"), std::string::npos) << ws.Abilities().present;
    ws.Show(ShowCommand::ShowNormal);
    std::unique_ptr<PrimarySurface> primary;
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
    ASSERT_EQ(primary->Width(), kDesktopWidth);
    const PixelFormat& f = primary->Format();
    // Each picture pixel its own colour: a column or row taken from the
    // wrong place shows.
    Surface picture(kPictureWidth, kPictureHeight, f);
    const auto paint = [&](const SurfaceRect& r, uint32_t seed) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const SurfaceRect p{x, y, x + 1, y + 1};
                picture.ColorFill(&p, f.FromArgb(0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^
                                                                 seed * 97u) & 0xFFFFFFu)));
            }
        }
    };
    paint({0, 0, kPictureWidth, kPictureHeight}, 0);
    const SurfaceRect to = FrameOutput::Placement(kPictureWidth, kPictureHeight, kDesktopWidth, kDesktopHeight);
    ASSERT_EQ(to.Width(), 720);  // enlarged 1.8 times, as 800 x 600 into 1440 x 1080

    const auto expectShown = [&](const char* what) {
        SCOPED_TRACE(what);
        Message m;
        while (ws.PeekMessage(m)) {
        }
        const std::vector<uint32_t> expected = SurfaceToArgb(*primary);
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(ws.ReadBackOutput(shown, w, h));
        ASSERT_EQ(w, kDesktopWidth);
        ASSERT_EQ(h, kDesktopHeight);
        int wrong = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if ((shown[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF) && ++wrong <= 4)
                ADD_FAILURE() << "pixel " << i % kDesktopWidth << "," << i / kDesktopWidth << " shows " << std::hex
                              << shown[i] << " for " << expected[i];
        }
        EXPECT_EQ(wrong, 0);
        std::vector<uint32_t> captured;
        ASSERT_TRUE(ws.CaptureFrame(captured, w, h));
        ASSERT_EQ(captured.size(), expected.size());
        EXPECT_TRUE(captured == expected) << "the screenshot differs from the frame";
    };
    const auto lend = [&](const SurfaceRect* changed) {
        ChangedRegion named;
        if (changed)
            named.Add(*changed);
        ASSERT_EQ(primary->StretchLent(to, picture, named), SurfaceCode::Ok);
    };
    ASSERT_NO_FATAL_FAILURE(lend(nullptr));
    ASSERT_NO_FATAL_FAILURE(expectShown("the first frame"));
    const SurfaceRect parts[] = {{10, 10, 11, 11}, {0, 0, 400, 7}, {393, 150, 400, 300}, {37, 41, 211, 179},
                                 {0, 299, 1, 300}};
    for (uint32_t i = 0; i < std::size(parts); ++i) {
        paint(parts[i], i + 1);
        ASSERT_NO_FATAL_FAILURE(lend(&parts[i]));
        EXPECT_TRUE(ws.PictureEnlargedByServer());
        ASSERT_NO_FATAL_FAILURE(expectShown("a part of the picture changed"));
    }
    // A cursor over the picture: the frame's own pixels show there.
    const SurfaceRect cursor{500, 200, 517, 221};
    ASSERT_EQ(primary->ColorFill(&cursor, f.FromArgb(0xFFFFFFFFu)), SurfaceCode::Ok);
    EXPECT_FALSE(ws.PictureEnlargedByServer());
    ASSERT_NO_FATAL_FAILURE(expectShown("a cursor over the picture"));
    paint(parts[3], 9);
    ASSERT_NO_FATAL_FAILURE(lend(&parts[3]));  // the cursor taken away
    ASSERT_NO_FATAL_FAILURE(expectShown("the cursor taken away"));
    paint(parts[1], 10);
    ASSERT_NO_FATAL_FAILURE(lend(&parts[1]));
    EXPECT_TRUE(ws.PictureEnlargedByServer());
    ASSERT_NO_FATAL_FAILURE(expectShown("the picture alone again"));

#ifdef ORVO_X11_TESTS
    // Another program draws over the window, and the server asks for it
    // again: the bars and the picture come back.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(TheSdlWindow(), &info));
    ASSERT_TRUE(TestSupport::CoverAndExpose(x.Display(), info.info.x11.window, 0x123456, kDesktopWidth, kDesktopHeight));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    do {
        SDL_Delay(10);
        Message m;
        while (ws.PeekMessage(m)) {
        }
        ASSERT_TRUE(ws.ReadBackOutput(shown, w, h));
    } while ((shown[0] & 0xFFFFFF) == 0x123456u && std::chrono::steady_clock::now() < until);
    ASSERT_NO_FATAL_FAILURE(expectShown("the window shown again"));
    paint(parts[0], 11);
    ASSERT_NO_FATAL_FAILURE(lend(&parts[0]));
    EXPECT_TRUE(ws.PictureEnlargedByServer());
    ASSERT_NO_FATAL_FAILURE(expectShown("a part changed after"));
#endif
}
