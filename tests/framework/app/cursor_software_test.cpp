// The display's software cursor: drawn into presented frames over a saved
// background, moved on the screen without a trace, cut at the edges.
#include <gtest/gtest.h>

#include "framework/base/color.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using namespace Orvo;
using ShellTest::TestApp;

namespace {

// The fixture paints a striped frame on the display's draw surface and keeps one capture of it as
// the reference. The tests then set a cursor, move it or present, and compare the screen with that
// reference pixel by pixel.
class CursorSoftwareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<TestApp>(dir);
        app->Init();
        display = app->ddInterface;
        ASSERT_NE(display, nullptr);
        // A background with structure: stripes of two colours.
        Platform::Surface* draw = display->GetDrawSurface();
        const Platform::PixelFormat& f = draw->Format();
        for (int i = 0; i < 640 / 8; ++i) {
            const Platform::SurfaceRect r{i * 8, 0, i * 8 + 8, 480};
            // The colours go through the surface's own format, and the reference is captured
            // afterwards, so later comparisons use what the surface really stored, not these
            // literals.
            draw->ColorFill(&r, f.FromArgb(i % 2 ? 0xFF204060u : 0xFF604020u));
        }
        background = Capture(draw);
        // The image must stay 16 x 16 and fully white, because IsCursorPixel and the white check
        // in ExpectScreenWithCursorAt assume both.
        cursor = std::make_unique<DDImage>(display);
        cursor->Create(16, 16);
        Graphics g(cursor.get());
        g.SetColor(Color(255, 255, 255, 255));
        g.FillRect(0, 0, 16, 16);
    }

    static std::vector<uint32_t> Capture(const Platform::Surface* s) { return Platform::SurfaceToArgb(*s); }

    // Reads what the headless platform shows, whereas Capture on the draw surface reads the frame
    // before any cursor is put over it.
    std::vector<uint32_t> Screen()
    {
        std::vector<uint32_t> argb;
        int w = 0, h = 0;
        EXPECT_TRUE(app->headless->CaptureFrame(argb, w, h));
        return argb;
    }

    // The frame expected with a 16 x 16 white cursor centred on (x, y).
    static bool IsCursorPixel(int px, int py, int x, int y)
    {
        // The ranges are half open: x = 200 covers columns 192 to 207, and x = 5 covers -3 to 12,
        // of which the caller's loop visits 0 to 12.
        return px >= x - 8 && px < x + 8 && py >= y - 8 && py < y + 8;
    }
    void ExpectScreenWithCursorAt(int x, int y)
    {
        const std::vector<uint32_t> screen = Screen();
        int wrong = 0;
        for (int py = 0; py < 480; ++py)
            for (int px = 0; px < 640; ++px) {
                const uint32_t got = screen[size_t(py) * 640 + size_t(px)];
                // Testing just the upper four bits of each channel tolerates low bits lost in a
                // narrower pixel format. Neither stripe colour passes the test, so a missing
                // cursor pixel is counted.
                const bool white = (got & 0xF0F0F0) == 0xF0F0F0;
                // Outside the cursor the match must be exact, which is how leftovers from an
                // earlier position show up.
                if (IsCursorPixel(px, py, x, y) ? !white : got != background[size_t(py) * 640 + size_t(px)])
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "cursor at " << x << "," << y;
    }

    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
    std::unique_ptr<TestApp> app;
    DDInterface* display = nullptr;
    // Declared after app, so it is destroyed first, before the app it got its display from.
    std::unique_ptr<DDImage> cursor;
    std::vector<uint32_t> background;
};

TEST_F(CursorSoftwareTest, WithoutAnImageNothingIsSavedOrDrawn)
{
    display->SetCursorPos(100, 100);
    ASSERT_TRUE(display->Redraw());
    EXPECT_FALSE(display->IsCursorShown());
    EXPECT_EQ(Screen(), background);
}

TEST_F(CursorSoftwareTest, APresentShowsTheCursorAndLeavesTheFrameItselfClean)
{
    EXPECT_TRUE(display->SetCursorImage(cursor.get()));
    // Setting the image that is already set reports false, as nothing changed.
    EXPECT_FALSE(display->SetCursorImage(cursor.get()));
    display->SetCursorPos(200, 150);
    ASSERT_TRUE(display->Redraw());
    ExpectScreenWithCursorAt(200, 150);
    EXPECT_TRUE(display->IsCursorShown());
    EXPECT_EQ(Capture(display->GetDrawSurface()), background);
}

TEST_F(CursorSoftwareTest, MovesBetweenFramesLeaveNoTrace)
{
    display->SetCursorImage(cursor.get());
    display->SetCursorPos(200, 150);
    ASSERT_TRUE(display->Redraw());
    // The first and last steps overlap the position before them: columns 192 to 207, then 202 to
    // 217. There the old background has to be put back before the new one is saved, or white
    // pixels would be saved as background.
    const int path[][2] = {{210, 155}, {250, 150}, {251, 190}, {400, 300}, {395, 290}};
    for (const auto& p : path) {
        // No Redraw follows, so the move itself has to update the screen.
        display->SetCursorPos(p[0], p[1]);
        ExpectScreenWithCursorAt(p[0], p[1]);
    }
    // The next present puts it where it is.
    ASSERT_TRUE(display->Redraw());
    ExpectScreenWithCursorAt(395, 290);
}

TEST_F(CursorSoftwareTest, NearTheEdgeOnlyTheVisiblePartIsDrawnAndRestored)
{
    display->SetCursorImage(cursor.get());
    display->SetCursorPos(5, 5);
    ASSERT_TRUE(display->Redraw());
    ExpectScreenWithCursorAt(5, 5);
    // Here columns 628 to 639 and rows 0 to 9 are visible, 12 x 10 pixels cut at the right and the
    // top.
    display->SetCursorPos(636, 2);
    ExpectScreenWithCursorAt(636, 2);
    display->SetCursorPos(300, 300);
    ExpectScreenWithCursorAt(300, 300);
    display->SetCursorImage(nullptr);
    ASSERT_TRUE(display->Redraw());
    EXPECT_EQ(Screen(), background);
}

TEST_F(CursorSoftwareTest, AnimatedCursorAdvancesAThirdOfACelPerPresentAndWraps)
{
    DDImage animated(display);
    animated.Create(16, 48);
    animated.celRows = 3;
    display->SetCursorImage(&animated);
    display->SetCursorPos(100, 100);
    float previous = display->GetCursorFrame();
    bool wrapped = false;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(display->Redraw());
    // Comparing the whole part keeps float rounding in the four steps out of the result.
    EXPECT_EQ(int(display->GetCursorFrame()), 1);  // 1.2
    previous = display->GetCursorFrame();
    // At about 0.3 a present, twelve more add about 3.6, more than the three cels, so the frame
    // must pass the end at least once. A value below the previous one marks the wrap.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(display->Redraw());
        EXPECT_LT(display->GetCursorFrame(), 3.0f);
        wrapped = wrapped || display->GetCursorFrame() < previous;
        previous = display->GetCursorFrame();
    }
    EXPECT_TRUE(wrapped);
}

}  // namespace
