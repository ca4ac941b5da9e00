/*
 * Drives a button widget in two ways. The ButtonTest cases send mouse input and frame updates
 * through the widget manager, and a listener turns the resulting callbacks into text lines whose
 * order is compared as a whole. The ButtonDrawTest cases mostly skip the manager: they set the
 * button's state fields directly, draw into a small in-memory screen, and check single pixels or
 * the text positions logged by the font. Positions given to the manager are in its own
 * coordinates, while those reported to the listener are relative to the button.
 */
#include "framework/widgets/button_widget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/widgets/button_listener.hpp"
#include "framework/widgets/dialog_button.hpp"
#include "widget_test_support.hpp"

using namespace Orvo;
using namespace OrvoTest;

namespace {

// Writes each callback as one line, so a single comparison checks which calls came, in what order
// and with what arguments.
class LogListener : public ButtonListener {
public:
    using ButtonListener::ButtonPress;
    // The count tells single from double clicks: a double left click on button 5 is logged as
    // "Press 5 c2".
    void ButtonPress(int id, int count) override
    {
        log.push_back("Press " + std::to_string(id) + " c" + std::to_string(count));
    }
    void ButtonDepress(int id) override { log.push_back("Depress " + std::to_string(id)); }
    void ButtonDownTick(int id) override { log.push_back("Tick " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { log.push_back("Enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { log.push_back("Leave " + std::to_string(id)); }
    void ButtonMouseMove(int id, int x, int y) override
    {
        log.push_back("Move " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }

    Log log;
};

class ButtonTest : public ::testing::Test {
protected:
    ButtonTest()
    {
        // The button covers x 10-59 and y 10-29, so the manager's point (20, 20) is (10, 10)
        // inside it and (100, 100) is well outside.
        button.Resize(10, 10, 50, 20);
        manager->AddWidget(&button);
    }

    // The application must be declared before the manager pointer, which is initialised from it.
    TestApp app;
    WidgetManager* manager = app.widgetManager;
    LogListener listener;
    ButtonWidget button{5, &listener};
};

TEST_F(ButtonTest, ReleaseOverTheButtonDepressesIt)
{
    manager->MouseMove(20, 20);
    manager->MouseDown(20, 20, CLICK_LEFT_DOUBLE);
    // The release comes one pixel further right. The depress is reported first, then a move to the
    // new place, 21 - 10 = 11.
    manager->MouseUp(21, 20, CLICK_LEFT);
    EXPECT_EQ(listener.log, (Log{"Enter 5", "Move 5 10,10", "Press 5 c2", "Depress 5", "Move 5 11,10"}));
}

TEST_F(ButtonTest, PressReleasedOutsideIsNotADepress)
{
    // No move precedes this press, yet Enter and Move are logged before Press: the manager brings
    // the pointer position up to date first.
    manager->MouseDown(20, 20, CLICK_LEFT);
    manager->MouseMove(100, 100);
    manager->MouseUp(100, 100, CLICK_LEFT);
    EXPECT_EQ(listener.log, (Log{"Enter 5", "Move 5 10,10", "Press 5 c1", "Leave 5"}));
    // The release outside is not reported, but it must still clear the down state, or the button
    // would stay pressed.
    EXPECT_FALSE(button.mIsDown);
}

TEST_F(ButtonTest, NoDepressWhileTheApplicationIsUnfocused)
{
    manager->MouseDown(20, 20, CLICK_LEFT);
    // Losing the focus between press and release suppresses both the Depress and the Move that
    // would otherwise follow it.
    manager->AppLostFocus();
    manager->MouseUp(20, 20, CLICK_LEFT);
    EXPECT_EQ(listener.log, (Log{"Enter 5", "Move 5 10,10", "Press 5 c1"}));
}

TEST_F(ButtonTest, HeldButtonTicksOnlyWhileThePointerIsOverIt)
{
    manager->MouseDown(20, 20, CLICK_LEFT);
    // Drops the Enter, Move and Press lines so that the log holds just what the frames and the
    // leave produce.
    listener.log.clear();
    manager->UpdateFrame();
    manager->UpdateFrame();
    manager->MouseMove(100, 100);
    manager->UpdateFrame();
    EXPECT_EQ(listener.log, (Log{"Tick 5", "Tick 5", "Leave 5"}));
    // The mouse button is still held here; the pointer being off the widget is enough to make this
    // false.
    EXPECT_FALSE(button.IsButtonDown());
}

TEST_F(ButtonTest, OverAlphaFadesInAndOutInQuarterSteps)
{
    // Quarters are exact in binary floating point, so the steps can be compared with plain
    // equality.
    button.mOverAlphaFadeInSpeed = 0.25;
    button.mOverAlphaSpeed = 0.25;
    manager->MouseMove(20, 20);
    // The repeated last value shows that the alpha stops at 1.0 and does not run past it; the
    // fade-out list checks the same at 0.0.
    const double fadeIn[] = {0.25, 0.5, 0.75, 1.0, 1.0};
    for (double expected : fadeIn) {
        manager->UpdateFrame();
        EXPECT_EQ(button.mOverAlpha, expected);
    }
    manager->MouseMove(100, 100);
    // With a fade-out speed set, leaving changes nothing by itself; the next frame takes the first
    // step down.
    EXPECT_EQ(button.mOverAlpha, 1.0);
    const double fadeOut[] = {0.75, 0.5, 0.25, 0.0, 0.0};
    for (double expected : fadeOut) {
        manager->UpdateFrame();
        EXPECT_EQ(button.mOverAlpha, expected);
    }
}

TEST_F(ButtonTest, LeavingWithoutAFadeOutDropsTheOverAlphaAtOnce)
{
    button.mOverAlphaFadeInSpeed = 0.5;
    manager->MouseMove(20, 20);
    manager->UpdateFrame();
    EXPECT_EQ(button.mOverAlpha, 0.5);
    manager->MouseMove(100, 100);
    // The fade-out speed has not been set yet, so the leave clears the alpha without waiting for a
    // frame.
    EXPECT_EQ(button.mOverAlpha, 0.0);
    // A leave with a fade-out speed starts the fade from full.
    button.mOverAlphaSpeed = 0.5;
    manager->MouseMove(20, 20);
    // No frame runs between enter and leave, so the 1.0 below cannot have been built up by fade-in
    // steps.
    manager->MouseMove(100, 100);
    EXPECT_EQ(button.mOverAlpha, 1.0);
}

// Colours of the top-left and bottom-left corners and of the face.
struct BoxPixels {
    uint32_t topLeft;
    uint32_t bottomLeft;
    uint32_t face;
};

// Expects a button of 20 x 10 at the origin, so that the screen's corners are also the button's
// corners.
BoxPixels DrawBox(ButtonWidget& button)
{
    auto screen = MakeScreen(20, 10);
    Graphics g(screen.get());
    button.Draw(&g);
    return {PixelAt(screen.get(), 0, 0), PixelAt(screen.get(), 0, 9), PixelAt(screen.get(), 5, 5)};
}

TEST(ButtonDrawTest, BoxBevelFollowsThePressedLookAndItsInversion)
{
    const uint32_t light = 0xFFFFFFFF;
    const uint32_t dark = 0xFF000000;
    const uint32_t face = 0xFFD4D4D4;
    struct Case {
        bool inverted;
        bool pressed;
        uint32_t topLeft;
        uint32_t bottomLeft;
    };
    // The top-left edge is light when both flags are equal and dark when they differ: inverting a
    // pressed button gives the raised look again.
    const Case cases[] = {
        {false, false, light, dark},
        {false, true, dark, light},
        {true, false, dark, light},
        {true, true, light, dark},
    };
    for (const Case& c : cases) {
        ButtonWidget button(1, nullptr);
        button.Resize(0, 0, 20, 10);
        button.mInverted = c.inverted;
        button.mIsDown = c.pressed;
        // The pressed look takes both flags, as a button held with the pointer elsewhere is not
        // shown pressed.
        button.mIsOver = c.pressed;
        const BoxPixels p = DrawBox(button);
        EXPECT_EQ(p.topLeft, c.topLeft) << c.inverted << c.pressed;
        EXPECT_EQ(p.bottomLeft, c.bottomLeft) << c.inverted << c.pressed;
        EXPECT_EQ(p.face, face);
    }
}

TEST(ButtonDrawTest, BoxLabelIsCentredAndShiftedWhilePressed)
{
    Log drawn;
    // The font logs each string as text@x,y, which lets the label position be checked without
    // looking at glyph pixels.
    FixedFont font(&drawn);
    ButtonWidget button(1, nullptr);
    button.Resize(0, 0, 50, 20);
    button.mLabel = "ab";
    button.SetFont(&font);
    auto screen = MakeScreen(50, 20);
    Graphics g(screen.get());
    button.Draw(&g);
    button.mIsDown = true;
    button.mIsOver = true;
    button.Draw(&g);
    // The third draw leaves out the frame but must still draw the label. mIsOver stays true, so it
    // also shows that hovering alone does not shift the text.
    button.mFrameNoDraw = true;
    button.mIsDown = false;
    button.Draw(&g);
    // x = (50 - 14) / 2 = 18; y = (20 + 10 - 10 / 6 - 1) / 2 = 14.
    EXPECT_EQ(drawn, (Log{"ab@18,14", "ab@19,15", "ab@18,14"}));
}

TEST(ButtonDrawTest, ImageStatesComeFromSourceRectanglesOfTheButtonImage)
{
    // Left half red (normal), right half blue (over).
    std::vector<uint32_t> bits(20 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            bits[size_t(y * 20 + x)] = x < 10 ? 0xFFFF0000u : 0xFF0000FFu;
    MemoryImage image;
    image.SetBits(bits.data(), 20, 10, true);

    ButtonWidget button(1, nullptr);
    button.Resize(0, 0, 10, 10);
    button.mButtonImage = &image;
    // Both states share one image and differ in their source rectangle: x 0-9 is the red half, x
    // 10-19 the blue one.
    button.mNormalRect = Rect(0, 0, 10, 10);
    button.mOverRect = Rect(10, 0, 10, 10);
    struct Case {
        bool over;
        bool down;
        uint32_t at00;
        uint32_t at55;
    };
    // In the last case the image starts at (1, 1), so the corner keeps the screen's black while
    // (5, 5) is blue.
    const Case cases[] = {
        {false, false, 0xFFFF0000u, 0xFFFF0000u},
        {true, false, 0xFF0000FFu, 0xFF0000FFu},
        // Pressed without a down state: the over state one pixel in.
        {true, true, 0xFF000000u, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        button.mIsOver = c.over;
        button.mIsDown = c.down;
        // A fresh screen for each case keeps the uncovered corner from showing pixels of the
        // previous case.
        auto screen = MakeScreen(10, 10);
        Graphics g(screen.get());
        button.Draw(&g);
        EXPECT_EQ(PixelAt(screen.get(), 0, 0), c.at00) << c.over << c.down;
        EXPECT_EQ(PixelAt(screen.get(), 5, 5), c.at55) << c.over << c.down;
    }
}

TEST(ButtonDrawTest, DialogButtonShowsTheHandCursorAndWhiteLabels)
{
    TestApp app;
    DialogButton button(1000, nullptr);
    EXPECT_TRUE(button.mShowHandCursor);
    EXPECT_EQ(button.GetColor(ButtonWidget::COLOR_LABEL), Color::White);
    EXPECT_EQ(button.GetColor(ButtonWidget::COLOR_BKG), Color(212, 212, 212));
    button.Resize(10, 10, 20, 20);
    app.widgetManager->AddWidget(&button);
    // The cursor changes on entering the button, with no press needed, and goes back to the
    // pointer on leaving.
    app.widgetManager->MouseMove(15, 15);
    EXPECT_EQ(app.cursorKind, CURSOR_HAND);
    app.widgetManager->MouseMove(100, 100);
    EXPECT_EQ(app.cursorKind, CURSOR_POINTER);
}

TEST(ButtonDrawTest, DialogButtonLabelMovesWithThePressShift)
{
    Log drawn;
    FixedFont font(&drawn);
    font.ascentPadding = 2;
    // With a component image of one colour, the pixel checked at the end is the same whichever
    // part of the image lands there.
    std::vector<uint32_t> bits(9 * 9, 0xFF808080u);
    MemoryImage component;
    component.SetBits(bits.data(), 9, 9, true);
    DialogButton button(1000, nullptr);
    button.Resize(0, 0, 40, 20);
    button.mComponentImage = &component;
    button.mLabel = "ok";
    button.SetFont(&font);
    auto screen = MakeScreen(40, 20);
    Graphics g(screen.get());
    button.Draw(&g);
    button.mIsDown = true;
    button.mIsOver = true;
    button.Draw(&g);
    // x = (40 - 14) / 2 = 13; y = (10 + 20 - 10 / 6 - 2 - 1) / 2 = 13.
    EXPECT_EQ(drawn, (Log{"ok@13,13", "ok@14,14"}));
    // The press shift must be undone after drawing, or whatever is drawn next with the same
    // Graphics would be displaced.
    EXPECT_EQ(g.transX, 0);
    EXPECT_EQ(PixelAt(screen.get(), 20, 10), 0xFF808080u);
}

}  // namespace
