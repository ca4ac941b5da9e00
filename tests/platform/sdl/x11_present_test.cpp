// The window's frames through X shared images, on a private X server of
// each test's own (Xvfb picks its display itself, so tests never meet):
// what the server shows is read back from it, and a run of presents is
// timed against a bound far above what it takes and far below a wait for
// an event that never comes.
#include <gtest/gtest.h>

#include "tests/support/xvfb.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/frame_output.hpp"
#include "platform/draw/surface.hpp"
#include "platform/sdl/sdl_window.hpp"
#include "platform/sdl/x11_present.hpp"

// Last: the X11 headers' macros (None, Bool, Status) would reach the
// project's headers.
#ifdef ORVO_X11_TESTS
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/x11_cover.hpp"
#endif

using namespace Platform;
using TestSupport::PrivateXServer;

namespace {

constexpr int kWidth = 96, kHeight = 64;

void Fill(const OutputPicture& out, const SurfaceRect& r, uint32_t argb)
{
    const uint32_t pixel = out.format.FromArgb(argb);
    const int bpp = out.format.BytesPerPixel();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            std::memcpy(out.pixels + size_t(y) * size_t(out.pitch) + size_t(x * bpp), &pixel, size_t(bpp));
}

uint32_t At(const std::vector<uint32_t>& argb, int width, int x, int y)
{
    return argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
}

// An SDL window on the private server and the shared-image way of showing
// it, the window mapped.
struct SharedImageWindow {
    SDL_Window* window = nullptr;
    std::unique_ptr<X11Present> present;

    bool Open(std::string& why)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            return false;
        }
        window = SDL_CreateWindow("x11 present", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
        if (!window) {
            why = SDL_GetError();
            return false;
        }
        present = X11Present::Open(window, why);
        if (!present)
            return false;
        // Shown once the server maps it: until then nothing reads back.
        OutputPicture out;
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            SDL_PumpEvents();
            if (present->ReadBack(shown, w, h))
                return true;
            SDL_Delay(5);
        }
        why = "the window was never mapped";
        return false;
    }
    ~SharedImageWindow()
    {
        present.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

}  // namespace

// Rectangles sent from the image show on the window, both those few enough
// to go in the requests and those sent through the shared image, at the
// window's last row and column too; one that lies outside the window is
// skipped and those after it are sent all the same.
TEST(X11SharedImages, EveryRectangleSentShowsOnTheWindowUpToItsEdges)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    SharedImageWindow win;
    std::string why;
    ASSERT_TRUE(win.Open(why)) << why;
    OutputPicture out;
    ASSERT_TRUE(win.present->Pixels(kWidth, kHeight, out));
    ASSERT_TRUE(out.format.IsSupported());
    const SurfaceRect all{0, 0, kWidth, kHeight};
    Fill(out, all, 0xFF203040u);
    ASSERT_TRUE(win.present->Send({all}));

    struct Case {
        const char* what;
        std::vector<SurfaceRect> rects;
    };
    const SurfaceRect outside{kWidth + 10, 0, kWidth + 20, 10};
    const Case cases[] = {
        // 3 + 2 + 1 pixels: in the requests.
        {"small parts at the corners",
         {SurfaceRect{kWidth - 3, kHeight - 1, kWidth, kHeight}, outside, SurfaceRect{0, 0, 2, 1},
          SurfaceRect{kWidth - 1, 0, kWidth, 1}}},
        // 2 x 64 + 96 x 40 + 2 x 64 pixels: through the shared image.
        {"large parts at the edges",
         {SurfaceRect{kWidth - 2, 0, kWidth, kHeight}, outside, SurfaceRect{0, kHeight - 40, kWidth, kHeight},
          SurfaceRect{0, 0, 2, kHeight}}},
    };
    uint32_t colour = 0xFF10E0A0u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(win.present->Pixels(kWidth, kHeight, out));
        std::vector<uint32_t> expected(size_t(kWidth * kHeight));
        std::vector<uint32_t> before;
        int w = 0, h = 0;
        ASSERT_TRUE(win.present->ReadBack(before, w, h));
        expected = before;
        for (const SurfaceRect& r : c.rects) {
            const SurfaceRect in = Intersect(r, all);
            if (IsEmpty(in))
                continue;
            Fill(out, in, colour);
            for (int yy = in.top; yy < in.bottom; ++yy)
                for (int xx = in.left; xx < in.right; ++xx)
                    expected[size_t(yy * kWidth + xx)] = colour;
        }
        ASSERT_TRUE(win.present->Send(c.rects));
        std::vector<uint32_t> shown;
        ASSERT_TRUE(win.present->ReadBack(shown, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        int wrong = 0;
        for (int yy = 0; yy < kHeight; ++yy)
            for (int xx = 0; xx < kWidth; ++xx)
                if (At(shown, kWidth, xx, yy) != (expected[size_t(yy * kWidth + xx)] & 0xFFFFFF) && ++wrong <= 4)
                    ADD_FAILURE() << "(" << xx << ", " << yy << ") shows " << std::hex << At(shown, kWidth, xx, yy)
                                  << " for " << (expected[size_t(yy * kWidth + xx)] & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
        colour ^= 0x00FF00FFu;
    }
}

// Presents through the shared image one after another: each waits for the
// server to have read the last, which it announces at once. A present that
// waited for an event never asked for, or for one of another kind, would
// take a second each.
TEST(X11SharedImages, PresentsBackToBackWaitForTheServerNoLongerThanItReads)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    SharedImageWindow win;
    std::string why;
    ASSERT_TRUE(win.Open(why)) << why;
    const SurfaceRect all{0, 0, kWidth, kHeight};
    const SurfaceRect left{0, 0, kWidth / 2, kHeight}, right{kWidth / 2, 0, kWidth, kHeight};
    constexpr int kPresents = 24;
    uint32_t colour = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPresents; ++i) {
        OutputPicture out;
        ASSERT_TRUE(win.present->Pixels(kWidth, kHeight, out));
        colour = 0xFF000000u | uint32_t(i * 10) << 16 | 0x3070;
        Fill(out, all, colour);
        // Two parts, each large enough for the shared image: the event is
        // asked of the last put only.
        ASSERT_TRUE(win.present->Send({left, right}));
    }
    OutputPicture out;
    ASSERT_TRUE(win.present->Pixels(kWidth, kHeight, out));  // waits for the last
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 8.0) << kPresents << " presents";
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(win.present->ReadBack(shown, w, h));
    EXPECT_EQ(At(shown, w, 3, 3), colour & 0xFFFFFF);
    EXPECT_EQ(At(shown, w, kWidth - 1, kHeight - 1), colour & 0xFFFFFF);
}

// Small presents go in the requests themselves: nothing is left for the
// server to read from the image, so the next present writes it at once. A
// present that then waited for a completion event no put asked for would
// take a second each.
TEST(X11SharedImages, SmallPresentsBackToBackWaitForNothing)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    SharedImageWindow win;
    std::string why;
    ASSERT_TRUE(win.Open(why)) << why;
    const SurfaceRect spot{kWidth - 8, kHeight - 8, kWidth, kHeight};
    constexpr int kPresents = 24;
    uint32_t colour = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPresents; ++i) {
        OutputPicture out;
        ASSERT_TRUE(win.present->Pixels(kWidth, kHeight, out));
        colour = 0xFF000000u | uint32_t(i * 10) << 8 | 0x50;
        Fill(out, spot, colour);
        ASSERT_TRUE(win.present->Send({spot}));
    }
    OutputPicture out;
    ASSERT_TRUE(win.present->Pixels(kWidth, kHeight, out));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 8.0) << kPresents << " presents";
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(win.present->ReadBack(shown, w, h));
    EXPECT_EQ(At(shown, w, kWidth - 1, kHeight - 1), colour & 0xFFFFFF);
}

namespace {

// A window system's small window on the private server, shown, its frames
// through the shared images.
struct ShownWindow {
    SdlWindowSystem ws;
    std::unique_ptr<PrimarySurface> primary;
    SDL_Window* window = nullptr;

    void Open()
    {
        ASSERT_TRUE(ws.Started());
        WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        ASSERT_NE(ws.CreateMainWindow(desc), 0u);
        ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
        ASSERT_NE(ws.Abilities().present.find("X shared images"), std::string::npos) << ws.Abilities().present;
        ws.Show(ShowCommand::ShowNormal);
        for (Uint32 i = 1; i < 64 && !window; ++i)
            window = SDL_GetWindowFromID(i);
        ASSERT_NE(window, nullptr);
    }
    // The frame filled with one colour and presented whole.
    void PresentFilled(Surface& frame, uint32_t argb)
    {
        frame.ColorFill(nullptr, frame.Format().FromArgb(argb));
        ASSERT_EQ(primary->Blt(nullptr, &frame, nullptr, BltWait), SurfaceCode::Ok);
    }
    // The output read back, after the window system took its events.
    void Shown(std::vector<uint32_t>& argb, int& w, int& h)
    {
        Message m;
        while (ws.PeekMessage(m)) {
        }
        ASSERT_TRUE(ws.ReadBackOutput(argb, w, h));
    }
};

}  // namespace

// A frame presented after the window grew taller (only taller) but before
// the window system heard of it goes whole into the image made for the new
// size: the picture shows at its new place, not only the part that changed.
TEST(X11SharedImages, AFramePresentedAfterTheWindowGrewTallerShowsWhole)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    {
        ShownWindow sw;
        ASSERT_NO_FATAL_FAILURE(sw.Open());
        const PixelFormat& f = sw.primary->Format();
        Surface frame(kWidth, kHeight, f);
        ASSERT_NO_FATAL_FAILURE(sw.PresentFilled(frame, 0xFF406080u));
        SDL_SetWindowSize(sw.window, kWidth, kHeight * 2);
        const SurfaceRect dot{40, 30, 42, 32};
        frame.ColorFill(&dot, f.FromArgb(0xFFFFFFFFu));
        ASSERT_EQ(sw.primary->Blt(&dot, &frame, &dot, BltWait), SurfaceCode::Ok);
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(sw.ws.ReadBackOutput(shown, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight * 2);
        // The frame keeps its shape in the middle of the taller window.
        const SurfaceRect at = FrameOutput::Placement(kWidth, kHeight, w, h);
        EXPECT_EQ(At(shown, w, at.left + 2, at.top + 2), 0x406080u);
        EXPECT_EQ(At(shown, w, at.right - 3, at.bottom - 3), 0x406080u);
        EXPECT_EQ(At(shown, w, at.left + 41 * at.Width() / kWidth, at.top + 31 * at.Height() / kHeight), 0xFFFFFFu);
    }
}

// A window that grew wider (only wider) is shown through a shared image
// made at its new width: the frame shows whole at its new place, and the
// window system keeps its own images rather than falling back to SDL's.
TEST(X11SharedImages, AFramePresentedAfterTheWindowGrewWiderShowsWholeThroughTheSharedImage)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    {
        ShownWindow sw;
        ASSERT_NO_FATAL_FAILURE(sw.Open());
        const PixelFormat& f = sw.primary->Format();
        Surface frame(kWidth, kHeight, f);
        ASSERT_NO_FATAL_FAILURE(sw.PresentFilled(frame, 0xFF408060u));
        SDL_SetWindowSize(sw.window, kWidth * 2, kHeight);
        ASSERT_NO_FATAL_FAILURE(sw.PresentFilled(frame, 0xFF604080u));
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_NO_FATAL_FAILURE(sw.Shown(shown, w, h));
        ASSERT_EQ(w, kWidth * 2);
        ASSERT_EQ(h, kHeight);
        EXPECT_EQ(sw.ws.Abilities().present.find("failed"), std::string::npos) << sw.ws.Abilities().present;
        const SurfaceRect at = FrameOutput::Placement(kWidth, kHeight, w, h);
        EXPECT_EQ(At(shown, w, at.left + 2, at.top + 2), 0x604080u);
        EXPECT_EQ(At(shown, w, at.right - 3, at.bottom - 3), 0x604080u);
    }
}

// A click on the window lands on the picture's pixel under it: the output's
// size is the shared image's, its width and height each its own.
TEST(X11SharedImages, AClickLandsOnThePicturesPixelUnderIt)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    {
        ShownWindow sw;
        ASSERT_NO_FATAL_FAILURE(sw.Open());
        ASSERT_EQ(sw.primary->ColorFill(nullptr, sw.primary->Format().FromArgb(0xFF102030u)), SurfaceCode::Ok);
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_NO_FATAL_FAILURE(sw.Shown(shown, w, h));
        for (const auto& [cx, cy] : {std::pair{10, 50}, std::pair{80, 12}, std::pair{48, 63}}) {
            SDL_Event b{};
            b.type = SDL_MOUSEBUTTONDOWN;
            b.button.windowID = SDL_GetWindowID(sw.window);
            b.button.button = SDL_BUTTON_LEFT;
            b.button.state = SDL_PRESSED;
            b.button.clicks = 1;
            b.button.x = cx;
            b.button.y = cy;
            sw.ws.HandleEvent(b);
            Message m;
            bool found = false;
            while (sw.ws.PeekMessage(m)) {
                if (m.kind != MessageKind::LButtonDown)
                    continue;
                found = true;
                EXPECT_EQ(LowWordSigned(m.lparam), cx);
                EXPECT_EQ(HighWordSigned(m.lparam), cy);
            }
            EXPECT_TRUE(found) << cx << ", " << cy;
            b.type = SDL_MOUSEBUTTONUP;
            b.button.state = SDL_RELEASED;
            sw.ws.HandleEvent(b);
        }
    }
}

// Nothing is read back from a window no frame was shown on yet, as with
// every other way of showing frames: what it holds then is the server's.
TEST(X11SharedImages, NothingIsReadBackBeforeAFrameIsShown)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    {
        ShownWindow sw;
        ASSERT_NO_FATAL_FAILURE(sw.Open());
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        EXPECT_FALSE(sw.ws.ReadBackOutput(shown, w, h));
        Surface frame(kWidth, kHeight, sw.primary->Format());
        ASSERT_NO_FATAL_FAILURE(sw.PresentFilled(frame, 0xFF30A050u));
        ASSERT_NO_FATAL_FAILURE(sw.Shown(shown, w, h));
        EXPECT_EQ(At(shown, w, 5, 5), 0x30A050u);
    }
}

#ifdef ORVO_X11_TESTS
namespace {

// The window's pixels as another client of the server reads them: what a
// user sees, whatever the present's own connection still holds unsent.
bool ReadFromAnotherClient(const std::string& display, ::Window window, int x, int y, uint32_t& rgb)
{
    ::Display* other = XOpenDisplay(display.c_str());
    if (other == nullptr)
        return false;
    XImage* image = XGetImage(other, window, x, y, 1, 1, AllPlanes, ZPixmap);
    const bool ok = image != nullptr;
    if (ok) {
        rgb = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(other);
    return ok;
}

}  // namespace

// A present reaches the server by itself: another client sees the frame
// without the present's side doing anything more (no later present, no
// read back of its own that would send what it kept).
TEST(X11SharedImages, APresentReachesTheServerWithoutAnotherRequest)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    SharedImageWindow win;
    std::string why;
    ASSERT_TRUE(win.Open(why)) << why;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(win.window, &info));
    const SurfaceRect spot{kWidth - 4, kHeight - 4, kWidth, kHeight};  // in the request
    const SurfaceRect all{0, 0, kWidth, kHeight};                      // through the shared image
    struct Case {
        const char* what;
        SurfaceRect rect;
        uint32_t colour;
    };
    for (const Case& c : {Case{"through the shared image", all, 0xFF2080C0u}, Case{"in the request", spot, 0xFFC08020u}}) {
        SCOPED_TRACE(c.what);
        OutputPicture out;
        ASSERT_TRUE(win.present->Pixels(kWidth, kHeight, out));
        Fill(out, c.rect, c.colour);
        ASSERT_TRUE(win.present->Send({c.rect}));
        uint32_t rgb = 0;
        bool seen = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!seen && std::chrono::steady_clock::now() < until) {
            ASSERT_TRUE(ReadFromAnotherClient(x.Display(), info.info.x11.window, kWidth - 1, kHeight - 1, rgb));
            seen = rgb == (c.colour & 0xFFFFFF);
            if (!seen)
                SDL_Delay(10);
        }
        EXPECT_TRUE(seen) << "another client sees " << std::hex << rgb;
    }
}

// Another program draws over the window (as a window over it would hide
// it) and the server tells the window to show itself again: the window
// system draws the last frame whole again through the shared image.
TEST(X11SharedImages, AWindowDrawnOverShowsTheLastFrameAgainWhenTheServerAsks)
{
    PrivateXServer x;
    SKIP_WITHOUT_XVFB(x);
    {
        ShownWindow sw;
        ASSERT_NO_FATAL_FAILURE(sw.Open());
        const PixelFormat& f = sw.primary->Format();
        Surface frame(kWidth, kHeight, f);
        ASSERT_NO_FATAL_FAILURE(sw.PresentFilled(frame, 0xFF50A030u));
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_NO_FATAL_FAILURE(sw.Shown(shown, w, h));
        ASSERT_EQ(At(shown, w, 10, 10), 0x50A030u);

        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(sw.window, &info));
        ASSERT_TRUE(TestSupport::CoverAndExpose(x.Display(), info.info.x11.window, 0, w, h));

        bool again = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!again && std::chrono::steady_clock::now() < until) {
            SDL_Delay(10);
            ASSERT_NO_FATAL_FAILURE(sw.Shown(shown, w, h));
            again = At(shown, w, 10, 10) == 0x50A030u && At(shown, w, w - 1, h - 1) == 0x50A030u;
        }
        EXPECT_TRUE(again) << "the window shows " << std::hex << At(shown, w, 10, 10);
    }
}
#endif

