// The display device on the headless window system: every result code of
// its initialisation, the pixel format and its tables, the aspect
// correction, the refresh period and presenting frames.
#include "tests/framework/graphics/dd_test_support.hpp"

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Orvo;
using OrvoTest::DisplayRig;

namespace {

TEST(DDInterfaceTest, WindowedInitReadsEachDesktopFormatAndBuildsItsTables)
{
    struct Case {
        uint32_t depth;
        uint32_t bitCount, red, green, blue;
        int redBits, greenBits, redShift, greenShift;
    };
    const Case cases[] = {
        {32, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 8, 8, 16, 8},
        {16, 16, 0xF800, 0x07E0, 0x001F, 5, 6, 11, 5},
        {15, 16, 0x7C00, 0x03E0, 0x001F, 5, 5, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        DisplayRig rig(c.depth);
        ASSERT_EQ(rig.Init(), DDInterface::RESULT_OK) << rig.dd->errorText;
        DDInterface& dd = *rig.dd;
        EXPECT_TRUE(dd.initialized);
        EXPECT_EQ(dd.initCount, 1);
        EXPECT_EQ(dd.bitCount, c.bitCount);
        EXPECT_EQ(dd.redMask, c.red);
        EXPECT_EQ(dd.greenMask, c.green);
        EXPECT_EQ(dd.blueMask, c.blue);
        EXPECT_EQ(dd.redBits, c.redBits);
        EXPECT_EQ(dd.greenBits, c.greenBits);
        EXPECT_EQ(dd.redShift, c.redShift);
        EXPECT_EQ(dd.greenShift, c.greenShift);
        EXPECT_EQ(gDDrawRGBOrder, 1);
        EXPECT_EQ(rig.registry.GetDisplay(), &dd);

        // Saturation: 2 * 2^bits - 1 entries, entry i = min(i, 2^bits - 1).
        const int top = (1 << c.greenBits) - 1;
        ASSERT_EQ(dd.greenSaturation.size(), size_t(2 * (1 << c.greenBits) - 1));
        EXPECT_EQ(dd.greenSaturation[size_t(top - 1)], top - 1);
        EXPECT_EQ(dd.greenSaturation[size_t(top)], top);
        EXPECT_EQ(dd.greenSaturation.back(), top);
        // Colour table: ((v * M) / 255) & M with the product wrapping at 32 bits.
        for (int v : {0, 1, 128, 254, 255}) {
            EXPECT_EQ(uint32_t(dd.redTable[v]), uint32_t((uint32_t(v) * c.red) / 255u) & c.red);
            EXPECT_EQ(uint32_t(dd.blueTable[v]), uint32_t((uint32_t(v) * c.blue) / 255u) & c.blue);
        }

        DDImage* screen = dd.GetScreenImage();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->width, 64);
        EXPECT_EQ(screen->height, 48);
        EXPECT_TRUE(screen->adopted);
        EXPECT_FALSE(screen->noLock);
        EXPECT_EQ(screen->surface.get(), dd.GetDrawSurface());
        EXPECT_TRUE(screen->forcedMode);
        EXPECT_FALSE(screen->hasTrans);
        EXPECT_FALSE(screen->hasAlpha);
        // The screen image and the two cursor images live in the image set.
        EXPECT_EQ(dd.GetImageCount(), 3u);
    }
}

TEST(DDInterfaceTest, EveryFailureHasItsResultCodeAndErrorText)
{
    {
        SCOPED_TRACE("no window system");
        DisplayRig rig;
        rig.host.windowSystem = nullptr;
        EXPECT_EQ(rig.Init(), DDInterface::RESULT_DD_CREATE_FAIL);
        EXPECT_EQ(rig.dd->errorText, "DirectDrawCreate: DDERR_NODIRECTDRAWSUPPORT");
    }
    {
        SCOPED_TRACE("24-bit desktop in a window");
        DisplayRig rig(24);
        EXPECT_EQ(rig.Init(), DDInterface::RESULT_INVALID_COLORDEPTH);
        EXPECT_EQ(rig.dd->GetDrawSurface(), nullptr);
        EXPECT_EQ(rig.dd->GetScreenImage(), nullptr);
        EXPECT_FALSE(rig.dd->initialized);
    }
    {
        SCOPED_TRACE("exclusive mode refused to a framed window");
        DisplayRig rig(32, 64, 48, false);
        EXPECT_EQ(rig.Init(false), DDInterface::RESULT_EXCLUSIVE_FAIL);
        EXPECT_EQ(rig.dd->errorText, "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE");
        EXPECT_EQ(rig.ws.ModeBitCount(), 0u);
    }
    {
        SCOPED_TRACE("mode change refused");
        DisplayRig rig(32, 64, 48, true);
        rig.host.colorDepth = 24;
        EXPECT_EQ(rig.Init(false), DDInterface::RESULT_DISPCHANGE_FAIL);
        EXPECT_EQ(rig.dd->errorText, "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE");
    }
    {
        SCOPED_TRACE("no window to draw into");
        DisplayRig rig;
        rig.ws.DestroyMainWindow();
        EXPECT_EQ(rig.Init(), DDInterface::RESULT_SURFACE_FAIL);
        EXPECT_EQ(rig.dd->errorText.rfind("CreateSurface Windowed Primary: ", 0), 0u);
    }
    {
        SCOPED_TRACE("3D asked for where no 3D device can be made");
        DisplayRig rig;
        rig.dd->is3D = true;
        rig.dd->GetD3DInterface()->deviceFactory = [] { return std::unique_ptr<Platform::Device3D>(); };
        EXPECT_EQ(rig.Init(), DDInterface::RESULT_3D_FAIL);
        EXPECT_FALSE(rig.dd->initialized);
        EXPECT_EQ(rig.dd->errorText, "3D init error: CreateDevice IID_IDirect3DHALDevice: DDERR_UNSUPPORTED");
        EXPECT_FALSE(gD3DErrorText.empty());
        // The application's answer: again without 3D.
        rig.dd->is3D = false;
        EXPECT_EQ(rig.Init(), DDInterface::RESULT_OK);
        EXPECT_EQ(rig.dd->initCount, 1);
    }
}

TEST(DDInterfaceTest, ResultNames)
{
    const char* names[] = {"RESULT_OK", "RESULT_FAIL", "RESULT_DD_CREATE_FAIL", "RESULT_SURFACE_FAIL",
                           "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL", "RESULT_INVALID_COLORDEPTH"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(DDInterface::ResultToString(i), names[i]);
    EXPECT_EQ(DDInterface::ResultToString(7), "RESULT_UNKNOWN");
    EXPECT_EQ(DDInterface::ResultToString(-1), "RESULT_UNKNOWN");
}

TEST(DDInterfaceTest, RefreshRateIsKeptBetween60And100Hz)
{
    const struct {
        uint32_t hz, rate, period;
    } cases[] = {{0, 60, 16}, {59, 60, 16}, {75, 75, 13}, {100, 100, 10}, {120, 100, 10}};
    for (const auto& c : cases) {
        DisplayRig rig;
        Platform::DesktopInfo d = rig.ws.Desktop();
        d.refreshHz = c.hz;
        rig.ws.SetDesktop(d);
        ASSERT_EQ(rig.Init(), 0);
        EXPECT_EQ(rig.dd->refreshRate, c.rate) << c.hz;
        EXPECT_EQ(rig.dd->millisecondsPerFrame, c.period) << c.hz;
    }
}

TEST(DDInterfaceTest, AutomaticThreeDAfterAFailedCapabilityTestRunsIn2D)
{
    DisplayRig rig;
    rig.host.autoEnable3D = true;
    rig.dd->is3D = true;
    // A machine without any 3D device.
    rig.dd->d3dTestDeviceFactory = [] { return std::unique_ptr<Platform::Device3D>(); };
    EXPECT_EQ(rig.Init(), DDInterface::RESULT_OK);
    EXPECT_FALSE(rig.dd->is3D);
    EXPECT_FALSE(rig.registry.Is3DAccelerated());
}

TEST(DDInterfaceTest, FullScreenAspectCorrectionOnlyForAWiderDesktop)
{
    struct Case {
        int deskW, deskH;
        bool widen;
        bool corrected;
        Rect presentation;
        int drawWidth;
    };
    const Case cases[] = {
        {1280, 1024, false, false, Rect(0, 0, 640, 480), 640},   // 4:3 is not smaller than 5:4
        {1920, 1080, false, true, Rect(240, 0, 1440, 1080), 640}, // bars on both sides
        {1920, 1080, true, true, Rect(0, 0, 1920, 1080), 853},   // widened draw surface
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deskW * 10 + c.widen);
        DisplayRig rig(32, 640, 480, true);
        rig.SetDesktopSize(c.deskW, c.deskH);
        rig.host.widenToScreen = c.widen;
        // Aspect correction belongs to the 3D display.
        rig.dd->is3D = true;
        EXPECT_EQ(rig.Init(false), DDInterface::RESULT_OK);
        EXPECT_EQ(rig.dd->aspectCorrected, c.corrected);
        EXPECT_EQ(rig.dd->presentationRect, c.presentation);
        EXPECT_EQ(rig.dd->width, c.drawWidth);
        ASSERT_NE(rig.dd->GetPrimary(), nullptr);
        EXPECT_EQ(rig.dd->GetPrimary()->Width(), c.corrected ? c.deskW : 640);
        EXPECT_EQ(rig.dd->GetDrawSurface()->Width(), c.drawWidth);
        // The 3D viewport is the draw surface, not the display it is
        // stretched onto.
        const Platform::Viewport3D& viewport = rig.dd->GetD3DInterface()->viewport;
        EXPECT_EQ(viewport.width, c.drawWidth);
        EXPECT_EQ(viewport.height, 480);
        // Drawing straight into the flip chain's back buffer is possible
        // only while that buffer has the frame's size.
        rig.dd->SetVideoMemoryDraw(true);
        EXPECT_EQ(rig.dd->videoMemoryDraw, !c.corrected);
        EXPECT_EQ(rig.dd->GetScreenImage()->surface.get(),
                  c.corrected ? rig.dd->GetDrawSurface() : rig.dd->GetBackBuffer());
        EXPECT_EQ(rig.dd->GetScreenImage()->width, c.drawWidth);
        // The wish stays for the next initialisation.
        EXPECT_EQ(rig.Init(true), DDInterface::RESULT_OK);
        EXPECT_TRUE(rig.dd->videoMemoryDraw);
        EXPECT_EQ(rig.dd->GetScreenImage()->surface.get(), rig.dd->GetBackBuffer());
    }
}

// The frame the window shows, as 0xAARRGGBB.
std::vector<uint32_t> Shown(Platform::HeadlessWindowSystem& ws, int& w, int& h)
{
    std::vector<uint32_t> argb;
    EXPECT_TRUE(ws.CaptureFrame(argb, w, h));
    return argb;
}

TEST(DDInterfaceTest, RedrawPresentsTheDrawSurfaceOrItsDirtyPart)
{
    DisplayRig rig(32, 64, 48);
    EXPECT_FALSE(rig.dd->Redraw());
    EXPECT_EQ(rig.ws.PresentCount(), 0);

    ASSERT_EQ(rig.Init(), 0);
    DDImage* screen = rig.dd->GetScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), 0);
    screen->FillRect(Rect(10, 5, 4, 3), Color(255, 0, 0), 0);
    ASSERT_TRUE(rig.dd->Redraw());
    int w = 0, h = 0;
    std::vector<uint32_t> frame = Shown(rig.ws, w, h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    EXPECT_EQ(frame[5 * 64 + 10], 0xFFFE0000u);  // 32-bit opaque fills write 254
    EXPECT_EQ(frame[0], 0xFF0000FEu);

    // A dirty rectangle presents only that part.
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 255, 0), 0);
    const Rect dirty(0, 0, 8, 8);
    ASSERT_TRUE(rig.dd->Redraw(&dirty));
    frame = Shown(rig.ws, w, h);
    EXPECT_EQ(frame[0], 0xFF00FE00u);
    EXPECT_EQ(frame[20 * 64 + 20], 0xFF0000FEu);
}

TEST(DDInterfaceTest, APresentSendsOnlyWhatWasDrawnAndAStillFrameNothing)
{
    DisplayRig rig(32, 64, 48);
    ASSERT_EQ(rig.Init(), 0);
    Platform::Surface* frame = rig.dd->GetDrawSurface();
    const Platform::SurfaceRect all{0, 0, 64, 48};
    ASSERT_EQ(frame->ColorFill(&all, 0x0000FF), 0);
    ASSERT_TRUE(rig.dd->Redraw());
    const int presents = rig.ws.PresentCount();
    ASSERT_GT(presents, 0);
    EXPECT_TRUE(rig.dd->FrameUnchanged());

    // Nothing drawn: nothing is sent.
    ASSERT_TRUE(rig.dd->Redraw());
    EXPECT_EQ(rig.ws.PresentCount(), presents);

    // Two sprite-sized changes send only their rectangles, and the window
    // shows the frame.
    const Platform::SurfaceRect spriteA{20, 10, 28, 18}, spriteB{50, 30, 54, 46};
    ASSERT_EQ(frame->ColorFill(&spriteA, 0xFF0000), 0);
    ASSERT_EQ(frame->ColorFill(&spriteB, 0x00FF00), 0);
    EXPECT_FALSE(rig.dd->FrameUnchanged());
    ASSERT_TRUE(rig.dd->Redraw());
    EXPECT_EQ(rig.ws.PresentCount(), presents + 1);
    const Platform::ChangedRegion sent = rig.ws.LastSent();
    EXPECT_EQ(sent.Rects().size(), 2u);
    EXPECT_EQ(sent.Area(), 8 * 8 + 4 * 16);
    int w = 0, h = 0;
    EXPECT_EQ(Shown(rig.ws, w, h), Platform::SurfaceToArgb(*frame));
    EXPECT_TRUE(rig.dd->FrameUnchanged());
}

// A window of the frame's size takes the frame's changed parts straight
// from the draw surface (one copy), so the screen surface's own pixels are
// left behind; a present of a dirty part draws on the screen surface, which
// first takes the frame's pixels, so that it shows no older picture.
TEST(DDInterfaceTest, AWindowOfTheFramesSizeTakesTheFrameStraightAndTheScreenCatchesUpBeforeItIsDrawnOn)
{
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        DisplayRig rig(depth, 64, 48);
        ASSERT_EQ(rig.Init(), 0);
        Platform::Surface* frame = rig.dd->GetDrawSurface();
        Platform::PrimarySurface* screen = rig.dd->GetPrimary();
        const std::vector<uint32_t> untouched = Platform::SurfaceToArgb(*screen);
        const Platform::PixelFormat& f = frame->Format();
        ASSERT_EQ(frame->ColorFill(nullptr, f.FromArgb(0xFF2040C0u)), 0);
        const Platform::SurfaceRect dot{5, 6, 9, 8};
        ASSERT_EQ(frame->ColorFill(&dot, f.FromArgb(0xFFFFFFFFu)), 0);
        ASSERT_TRUE(rig.dd->Redraw());
        int w = 0, h = 0;
        EXPECT_EQ(Shown(rig.ws, w, h), Platform::SurfaceToArgb(*frame));
        EXPECT_EQ(Platform::SurfaceToArgb(*screen), untouched);

        // A dirty part: the screen holds the whole frame again, the window
        // got the part.
        const std::vector<uint32_t> before = Platform::SurfaceToArgb(*frame);
        ASSERT_EQ(frame->ColorFill(nullptr, f.FromArgb(0xFF00C000u)), 0);
        const Rect dirty(0, 0, 8, 8);
        ASSERT_TRUE(rig.dd->Redraw(&dirty));
        EXPECT_EQ(Platform::SurfaceToArgb(*screen), Platform::SurfaceToArgb(*frame));
        const std::vector<uint32_t> shown = Shown(rig.ws, w, h);
        EXPECT_EQ(shown[0], Platform::SurfaceToArgb(*frame)[0]);
        EXPECT_EQ(shown[20 * 64 + 20], before[20 * 64 + 20]);
        // And the next whole present goes straight again.
        ASSERT_TRUE(rig.dd->Redraw());
        EXPECT_EQ(Shown(rig.ws, w, h), Platform::SurfaceToArgb(*frame));
    }
}

TEST(DDInterfaceTest, FullScreenFlipsTheFrameAndRestoresTheModeOnCleanup)
{
    DisplayRig rig(32, 320, 240, true);
    ASSERT_EQ(rig.Init(false), 0) << rig.dd->errorText;
    EXPECT_EQ(rig.ws.ModeBitCount(), 32u);
    DDImage* screen = rig.dd->GetScreenImage();
    screen->FillRect(Rect(0, 0, 320, 240), Color(255, 255, 255), 0);
    ASSERT_TRUE(rig.dd->Redraw());
    int w = 0, h = 0;
    std::vector<uint32_t> frame = Shown(rig.ws, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(frame[100], 0xFFFEFEFEu);

    // While a system box shows, the frame is copied to the primary instead.
    rig.host.popupShowing = true;
    screen->FillRect(Rect(0, 0, 320, 240), Color(0, 0, 0), 0);
    ASSERT_TRUE(rig.dd->Redraw());
    frame = Shown(rig.ws, w, h);
    EXPECT_EQ(frame[100], 0xFF000000u);

    rig.dd->Cleanup();
    EXPECT_EQ(rig.ws.ModeBitCount(), 0u);
    EXPECT_FALSE(rig.dd->Redraw());
}

// A frame stretched onto a wider screen (bars at the sides) through the
// flip chain or straight onto the screen: each present takes only what was
// drawn into the frame since the picture it replaces, and the window shows
// the whole frame stretched every time, wherever the frames' changes fell.
TEST(DDInterfaceTest, AStretchedFullScreenTakesOnlyTheFramesChangesAndShowsTheWholeFrame)
{
    const Rect place(240, 0, 1440, 1080);
    for (const bool straight : {false, true}) {
        SCOPED_TRACE(straight ? "onto the screen" : "through the flip chain");
        DisplayRig rig(32, 640, 480, true);
        rig.SetDesktopSize(1920, 1080);
        rig.dd->is3D = true;
        ASSERT_EQ(rig.Init(false), DDInterface::RESULT_OK) << rig.dd->errorText;
        ASSERT_EQ(rig.dd->presentationRect, place);
        rig.host.popupShowing = straight;
        Platform::Surface* frame = rig.dd->GetDrawSurface();
        ASSERT_EQ(frame->ColorFill(nullptr, 0x203040), 0);
        // Dots in turn at places that differ from frame to frame, so that a
        // picture missing the changes of a frame it did not take shows it.
        const Platform::SurfaceRect dots[] = {{10, 10, 14, 14}, {600, 400, 640, 480}, {300, 0, 301, 1},
                                              {10, 10, 14, 14}, {0, 470, 5, 480},     {100, 200, 108, 204}};
        for (size_t i = 0; i <= std::size(dots); ++i) {
            SCOPED_TRACE(i);
            if (i > 0) {
                ASSERT_EQ(frame->ColorFill(&dots[i - 1], 0x00FF00u + uint32_t(i) * 0x10), 0);
            }
            ASSERT_TRUE(rig.dd->Redraw());
            int w = 0, h = 0;
            const std::vector<uint32_t> shown = Shown(rig.ws, w, h);
            ASSERT_EQ(w, 1920);
            ASSERT_EQ(h, 1080);
            Platform::Surface expected(place.mWidth, place.mHeight, frame->Format());
            ASSERT_EQ(expected.Blt(nullptr, frame, nullptr, 0), 0);
            const std::vector<uint32_t> want = Platform::SurfaceToArgb(expected);
            int wrong = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const bool inside = x >= place.mX && x < place.mX + place.mWidth;
                    const uint32_t value = inside ? want[size_t(y) * size_t(place.mWidth) + size_t(x - place.mX)]
                                                  : 0xFF000000u;
                    wrong += shown[size_t(y) * size_t(w) + size_t(x)] != value;
                }
            }
            EXPECT_EQ(wrong, 0);
            if (i > 0 && straight) {
                // The window is sent the dot's place on the screen (the
                // screen's pixels showing its pixels, 9/4 as many a side),
                // no more.
                const Platform::SurfaceRect& dot = dots[i - 1];
                const auto shownFrom = [](int v) { return (v * 9 + 3) / 4; };
                const Platform::SurfaceRect onScreen{240 + shownFrom(dot.left), shownFrom(dot.top),
                                                     240 + shownFrom(dot.right), shownFrom(dot.bottom)};
                const Platform::ChangedRegion sent = rig.ws.LastSent();
                EXPECT_EQ(sent.Area(), int64_t(onScreen.Width()) * onScreen.Height());
                EXPECT_EQ(sent.Bounds().left, onScreen.left);
                EXPECT_EQ(sent.Bounds().bottom, onScreen.bottom);
            }
        }
    }
}

// The pixels of the window that differ from a frame stretched into place
// between black bars, a white 16 x 16 cursor centred on (cx, cy) cut to the
// place (none when cx < 0), and an optional rectangle of one colour drawn
// over everything (a dialog on the screen).
int WrongPixels(Platform::HeadlessWindowSystem& ws, const Rect& place, Platform::Surface& frame, int cx, int cy,
                const Rect& over = Rect(0, 0, 0, 0), uint32_t overColour = 0)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = Shown(ws, w, h);
    Platform::Surface expected(place.mWidth, place.mHeight, frame.Format());
    EXPECT_EQ(expected.Blt(nullptr, &frame, nullptr, 0), 0);
    const std::vector<uint32_t> want = Platform::SurfaceToArgb(expected);
    const auto in = [](const Rect& r, int x, int y) {
        return x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight;
    };
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t got = shown[size_t(y) * size_t(w) + size_t(x)];
            const bool inside = in(place, x, y);
            if (in(over, x, y)) {
                wrong += got != overColour;
            } else if (inside && cx >= 0 && x >= cx - 8 && x < cx + 8 && y >= cy - 8 && y < cy + 8) {
                wrong += (got & 0xF0F0F0u) != 0xF0F0F0u;
            } else {
                wrong += got != (inside ? want[size_t(y - place.mY) * size_t(place.mWidth) + size_t(x - place.mX)]
                                        : 0xFF000000u);
            }
        }
    }
    return wrong;
}

// A full screen, stretched between bars or of the frame's own size
// (through the flip chain with the software cursor drawn on top at the
// screen's size, or straight onto the screen while a system box shows),
// lends the frame to the screen: whatever happens between
// two presents (the cursor moving before or after the next frame is drawn,
// a dialog drawn on the screen, a screenshot, a present that fails, the
// return to a window), the window shows every pixel as it should.
TEST(DDInterfaceTest, AFullScreenShowsEveryPixelWhateverHappensBetweenFrames)
{
    struct Step {
        const char* what;
        bool drawFirst;  // the frame is drawn on before it happens
        std::function<void(DisplayRig&, int& cx, int& cy)> between;
        bool fails = false;
    };
    const Rect dialog(150, 150, 100, 50);
    Platform::Surface dialogSurface(dialog.mWidth, dialog.mHeight, Platform::PixelFormat::Xrgb8888());
    ASSERT_EQ(dialogSurface.ColorFill(nullptr, 0xC03020), 0);
    const auto moveTo = [](int x, int y) {
        return [x, y](DisplayRig& rig, int& cx, int& cy) {
            rig.dd->SetCursorPos(x, y);
            if (cx >= 0) {
                cx = x;
                cy = y;
            }
        };
    };
    const Step steps[] = {
        {"nothing", false, [](DisplayRig&, int&, int&) {}},
        {"the cursor moves", false, moveTo(150, 100)},
        {"the cursor moves onto the bar's edge", false, moveTo(116, 235)},
        {"the cursor moves after the frame was drawn", true, moveTo(300, 20)},
        {"a dialog is drawn on the screen", false,
         [&](DisplayRig& rig, int&, int&) {
             const Platform::SurfaceRect to{dialog.mX, dialog.mY, dialog.mX + dialog.mWidth,
                                            dialog.mY + dialog.mHeight};
             ASSERT_EQ(rig.dd->GetPrimary()->Blt(&to, &dialogSurface, nullptr, 0), 0);
         }},
        {"a screenshot reads the frame and the screen", false,
         [](DisplayRig& rig, int&, int&) {
             const std::vector<uint32_t> frame = Platform::SurfaceToArgb(*rig.dd->GetDrawSurface());
             SurfacePtr held = rig.dd->ExchangeDrawSurface(nullptr);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(Platform::SurfaceToArgb(*held), frame);
             rig.dd->ExchangeDrawSurface(held);
             int w = 0, h = 0;
             EXPECT_EQ(Platform::SurfaceToArgb(*rig.dd->GetPrimary()), Shown(rig.ws, w, h));
         }},
        {"the present fails", false,
         [](DisplayRig& rig, int&, int&) {
             Platform::SurfaceLock lock;
             ASSERT_EQ(rig.dd->GetPrimary()->LockToRead(lock), 0);
         },
         true},
        {"nothing after the failure", false, [](DisplayRig&, int&, int&) {}},
    };
    for (const int way : {0, 1, 2, 3}) {
        const bool straight = way % 2 != 0, stretched = way < 2;
        SCOPED_TRACE(straight ? "onto the screen" : "through the flip chain");
        SCOPED_TRACE(stretched ? "stretched" : "of the frame's size");
        const Rect place = stretched ? Rect(120, 0, 720, 540) : Rect(0, 0, 320, 240);
        DisplayRig rig(32, 320, 240, true);
        rig.SetDesktopSize(960, 540);
        // Only a 3D display is stretched onto a wider desktop.
        rig.dd->is3D = stretched;
        rig.host.softwareCursorAllowed = true;
        ASSERT_EQ(rig.Init(false), DDInterface::RESULT_OK) << rig.dd->errorText;
        ASSERT_EQ(rig.dd->presentationRect, place);
        rig.host.popupShowing = straight;
        // The software cursor is drawn by the flip chain's presents.
        DDImage cursor(rig.dd.get());
        cursor.Create(16, 16);
        {
            Graphics g(&cursor);
            g.SetColor(Color(255, 255, 255, 255));
            g.FillRect(0, 0, 16, 16);
        }
        int cx = straight ? -1 : 250, cy = 150;
        if (!straight) {
            rig.dd->SetCursorImage(&cursor);
            rig.dd->SetCursorPos(cx, cy);
        }
        Platform::Surface* frame = rig.dd->GetDrawSurface();
        ASSERT_EQ(frame->ColorFill(nullptr, 0x203040), 0);
        ASSERT_TRUE(rig.dd->Redraw());
        EXPECT_EQ(WrongPixels(rig.ws, place, *frame, cx, cy), 0);
        // The screen reads the frame where it lies: nothing of it was copied.
        EXPECT_TRUE(rig.dd->GetPrimary()->PictureLent());
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE(step.what);
            // A dot at a place of its own each frame, so that a picture
            // missing a frame's changes shows it.
            const Platform::SurfaceRect dot{int(i) * 35, int(i) * 25, int(i) * 35 + 9, int(i) * 25 + 5};
            const uint32_t colour = 0x00FF00u + uint32_t(i) * 0x10;
            if (step.drawFirst) {
                ASSERT_EQ(frame->ColorFill(&dot, colour), 0);
            }
            ASSERT_NO_FATAL_FAILURE(step.between(rig, cx, cy));
            if (!step.drawFirst && !step.fails) {
                // Between frames the window shows the last frame (and the
                // dialog drawn over it).
                const bool onScreen = std::string(step.what).find("dialog") != std::string::npos;
                EXPECT_EQ(WrongPixels(rig.ws, place, *frame, cx, cy, onScreen ? dialog : Rect(0, 0, 0, 0), 0xFFC03020u), 0);
                ASSERT_EQ(frame->ColorFill(&dot, colour), 0);
            }
            if (step.fails) {
                ASSERT_EQ(frame->ColorFill(&dot, colour), 0);
                EXPECT_FALSE(rig.dd->Redraw());
                ASSERT_EQ(rig.dd->GetPrimary()->Unlock(), 0);
            }
            ASSERT_TRUE(rig.dd->Redraw());
            EXPECT_EQ(WrongPixels(rig.ws, place, *frame, cx, cy), 0);
        }

        // Back to a window: it shows the frame (and the cursor) at its own size.
        rig.host.popupShowing = false;
        ASSERT_EQ(rig.Init(true), DDInterface::RESULT_OK) << rig.dd->errorText;
        frame = rig.dd->GetDrawSurface();
        ASSERT_EQ(frame->ColorFill(nullptr, 0x405060), 0);
        const Platform::SurfaceRect dot{300, 10, 310, 30};
        ASSERT_EQ(frame->ColorFill(&dot, 0x00FF00u), 0);
        ASSERT_TRUE(rig.dd->Redraw());
        int w = 0, h = 0;
        Shown(rig.ws, w, h);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        EXPECT_EQ(WrongPixels(rig.ws, Rect(0, 0, 320, 240), *frame, cx, cy), 0);
    }
}

TEST(DDInterfaceTest, VideoMemoryDrawPresentsTheBackBufferAndForbidsSoftwareLocks)
{
    DisplayRig rig(16, 32, 16);
    ASSERT_EQ(rig.Init(), 0);
    rig.dd->SetVideoMemoryDraw(true);
    DDImage* screen = rig.dd->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->noLock);
    EXPECT_TRUE(screen->videoMemory);
    EXPECT_EQ(screen->surface.get(), rig.dd->GetBackBuffer());
    // Software fills do not lock a video-memory screen.
    screen->FillRect(Rect(0, 0, 32, 16), Color(255, 255, 255), 0);
    EXPECT_EQ(rig.dd->GetBackBuffer()->PixelAt(0, 0), 0u);

    Platform::SurfaceRect all{0, 0, 32, 16};
    rig.dd->GetBackBuffer()->ColorFill(&all, 0xF800);
    ASSERT_TRUE(rig.dd->Redraw());
    int w = 0, h = 0;
    std::vector<uint32_t> frame = Shown(rig.ws, w, h);
    EXPECT_EQ(frame[0], 0xFFF80000u);

    rig.dd->SetVideoMemoryDraw(false);
    EXPECT_EQ(rig.dd->GetScreenImage()->surface.get(), rig.dd->GetDrawSurface());
}

TEST(DDInterfaceTest, ImagesSurviveReinitialisationAndTheDisplayGoingFirst)
{
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    auto image = std::make_unique<DDImage>(rig.dd.get());
    const uint32_t red = 0xFFFF0000u;
    image->SetBits(&red, 1, 1, true);
    ASSERT_NE(image->GetSurface(), nullptr);
    image->DeleteAllNonSurfaceData();  // the surface is the only copy now
    EXPECT_EQ(rig.dd->GetImageCount(), 4u);

    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(rig.dd->initCount, 2);
    EXPECT_EQ(rig.dd->GetImageCount(), 4u);

    // An image that outlives the display keeps its pixels and lets go safely.
    rig.dd.reset();
    EXPECT_EQ(image->display, nullptr);
    EXPECT_EQ(image->GetBits()[0], 0xFFF80000u);
    image.reset();
}

}  // namespace

namespace {

// The headless window system standing in for a real window.
class RealWindowStandIn : public Platform::HeadlessWindowSystem {
public:
    const char* BackendName() const override { return "sdl"; }
    Platform::WindowAbilities Abilities() const override { return Platform::WindowAbilities{true, "renderer"}; }
};

}  // namespace

// An OpenGL device as the test sees it: the software device under the
// renderer name an OpenGL driver reports, drawing each primitive `repeat`
// times so that its draws cost that many times the processor time (none:
// a graphics card does the work).
class OpenGlStandIn : public Platform::SoftDevice3D {
public:
    OpenGlStandIn(const std::string& renderer, int repeat) : SoftDevice3D(Caps(renderer)), mRepeat(repeat) {}
    const char* BackendName() const override { return "gl"; }

protected:
    void DoDraw(Platform::PrimitiveType type, uint32_t format, const void* vertices, int count) override
    {
        for (int i = 0; i < mRepeat; ++i)
            SoftDevice3D::DoDraw(type, format, vertices, count);
    }

private:
    static Platform::Device3DCaps Caps(const std::string& renderer)
    {
        // Where it draws, as the OpenGL device tells from its renderer's name.
        Platform::Device3DCaps caps;
        caps.description = renderer;
        caps.onProcessor = Platform::IsSoftwareRasterizer(renderer);
        caps.deterministic = caps.exactReadBack = false;
        return caps;
    }
    int mRepeat;
};

TEST(DDInterfaceTest, ARealWindowDrawsOnTheDeviceThatCostsLessAndHeadlessOnSoftware)
{
    struct Case {
        const char* renderer;  // null: no OpenGL context can be made
        int repeat;
        Platform::Device3DKind expected;
    } cases[] = {
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 0, Platform::Device3DKind::Gl},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)", 0, Platform::Device3DKind::Gl},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 1, Platform::Device3DKind::Soft},
        {"softpipe", 1, Platform::Device3DKind::Soft},
        {"Software Rasterizer", 1, Platform::Device3DKind::Soft},
        {"Google SwiftShader", 1, Platform::Device3DKind::Soft},
        // An unknown name: its test draw, twenty times the software
        // device's work, decides.
        {"Unnamed Rasterizer 2.0", 20, Platform::Device3DKind::Soft},
        {nullptr, 1, Platform::Device3DKind::Soft},
    };
    for (const Case& c : cases) {
        DisplayRig rig;
        EXPECT_EQ(rig.dd->Device3DKindForWindow(), Platform::Device3DKind::Soft);
        int made = 0;
        rig.dd->glDeviceFactory = [&]() -> std::unique_ptr<Platform::Device3D> {
            ++made;
            if (c.renderer == nullptr)
                return nullptr;
            return std::make_unique<OpenGlStandIn>(c.renderer, c.repeat);
        };
        RealWindowStandIn real;
        rig.host.windowSystem = &real;
        EXPECT_EQ(rig.dd->Device3DKindForWindow(), c.expected) << (c.renderer ? c.renderer : "no OpenGL");
        // Chosen once for the display.
        EXPECT_EQ(rig.dd->Device3DKindForWindow(), c.expected);
        EXPECT_EQ(made, 1);
        rig.host.windowSystem = nullptr;
        EXPECT_EQ(rig.dd->Device3DKindForWindow(), Platform::Device3DKind::Soft);
    }
}
