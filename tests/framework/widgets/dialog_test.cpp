/*
 * Checks dialogs from layout to result. Some cases build a dialog on its own and examine its
 * buttons, preferred height or drawn pixels. Others put it into the test application's widget
 * manager and send mouse input, to see that the buttons follow the dialog, that dragging is
 * limited by the screen, and that button clicks reach the application and set mResult. The last
 * cases run the blocking WaitForResult, with a step hook acting as the user, and check that a
 * killed dialog stays alive until the deferred deletes are processed.
 */
#include "framework/widgets/dialog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/widgets/dialog_button.hpp"
#include "widget_test_support.hpp"

using namespace Orvo;
using namespace OrvoTest;

namespace {

// A dialog with fixed-metric fonts that reports its deletion.
class TestDialog : public Dialog {
public:
    TestDialog(int id, bool modal, const std::string& header, const std::string& lines, const std::string& footer,
               int mode, Log* drawn = nullptr, bool* deleted = nullptr)
        : Dialog(id, modal, header, lines, footer, mode), mDeleted(deleted)
    {
        // The font lives only as long as this constructor, so the setters must not hold on to its
        // address. All three share one log, which therefore shows header, body, footer and button
        // texts in drawing order.
        FixedFont font(drawn);
        SetHeaderFont(&font);
        SetLinesFont(&font);
        SetButtonFont(&font);
    }
    // The flag belongs to the test and must outlive the dialog. Reading it is how a test learns of
    // the deletion without touching the freed object.
    ~TestDialog() override
    {
        if (mDeleted != nullptr)
            *mDeleted = true;
    }

    bool* mDeleted;
};

// Gives the position in the manager's list, where a later place means further to the front, or -1
// for a widget that is not in it.
int IndexOf(const WidgetManager& manager, const Widget* widget)
{
    auto it = std::find(manager.mWidgets.begin(), manager.mWidgets.end(), widget);
    return it == manager.mWidgets.end() ? -1 : int(std::distance(manager.mWidgets.begin(), it));
}

TEST(DialogTest, ButtonModesMakeTheirButtons)
{
    TestApp app;
    struct Case {
        int mode;
        const char* yes;
        const char* no;
    };
    // In footer mode the footer text becomes the label of the single button. The unknown mode 7
    // must give a dialog without buttons rather than fail.
    const Case cases[] = {
        {Dialog::BUTTONS_NONE, nullptr, nullptr},
        {Dialog::BUTTONS_YES_NO, "YES", "NO"},
        {Dialog::BUTTONS_OK_CANCEL, "OK", "CANCEL"},
        {Dialog::BUTTONS_FOOTER, "Go on", nullptr},
        {7, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Dialog dialog(1, false, "", "", "Go on", c.mode);
        // These are ASSERTs because the labels are read through the pointers below; a missing
        // button has to end the test before that.
        ASSERT_EQ(dialog.mYesButton != nullptr, c.yes != nullptr) << c.mode;
        ASSERT_EQ(dialog.mNoButton != nullptr, c.no != nullptr) << c.mode;
        if (c.yes != nullptr) {
            EXPECT_EQ(dialog.mYesButton->mLabel, c.yes);
            EXPECT_EQ(dialog.mYesButton->mId, 1000);
        }
        if (c.no != nullptr) {
            EXPECT_EQ(dialog.mNoButton->mLabel, c.no);
            EXPECT_EQ(dialog.mNoButton->mId, 1001);
        }
    }
}

TEST(DialogTest, PreferredHeightCountsEachPartPresent)
{
    TestApp app;
    // Fonts: height 14, no ascent padding, line spacing 14; insets 24 each.
    struct Case {
        const char* header;
        const char* lines;
        const char* footer;
        int mode;
        int height;
    };
    // The insets alone give 24 + 24 = 48, and a header adds 14. Gaps are counted only between
    // parts: buttons alone add 32, but below a header 8 + 32. In footer mode the footer adds no
    // text line, as it is on the button. The full case is 62 + 10 + 14 + 8 + 14 + 8 + 32 = 148.
    const Case cases[] = {
        {"", "", "", Dialog::BUTTONS_NONE, 48},
        {"Head", "", "", Dialog::BUTTONS_NONE, 62},
        {"Head", "", "", Dialog::BUTTONS_YES_NO, 62 + 8 + 32},
        {"", "", "", Dialog::BUTTONS_YES_NO, 48 + 32},
        {"Head", "one line", "", Dialog::BUTTONS_NONE, 62 + 10 + 14},
        {"", "", "Foot", Dialog::BUTTONS_NONE, 48 + 14},
        {"", "", "Foot", Dialog::BUTTONS_FOOTER, 48 + 32},
        {"Head", "one line", "Foot", Dialog::BUTTONS_OK_CANCEL, 62 + 10 + 14 + 8 + 14 + 8 + 32},
    };
    for (const Case& c : cases) {
        TestDialog dialog(1, false, c.header, c.lines, c.footer, c.mode);
        EXPECT_EQ(dialog.GetPreferredHeight(400), c.height) << c.header << "|" << c.lines << "|" << c.footer;
    }
    // Long text wraps into more lines at a narrow width.
    TestDialog wrapped(1, false, "", "aaaa bbbb cccc dddd", "", Dialog::BUTTONS_NONE);
    // The 19 characters of 7 pixels take 133, which fits into 400 but not into 100, even before
    // the insets are taken off.
    EXPECT_GT(wrapped.GetPreferredHeight(100), wrapped.GetPreferredHeight(400));
}

TEST(DialogTest, FooterTextIsDrawnUnlessItLabelsTheButton)
{
    TestApp app;
    auto screen = MakeScreen(300, 200);
    for (int mode : {Dialog::BUTTONS_YES_NO, Dialog::BUTTONS_FOOTER}) {
        Log drawn;
        TestDialog dialog(1, false, "Head", "Body", "Foot", mode, &drawn);
        dialog.Resize(0, 0, 300, 200);
        Graphics g(screen.get());
        dialog.Draw(&g);
        // rfind with position 0 tests for a prefix, so the footer is found wherever it was drawn.
        const bool footerDrawn = std::any_of(drawn.begin(), drawn.end(),
                                             [](const std::string& s) { return s.rfind("Foot@", 0) == 0; });
        EXPECT_EQ(footerDrawn, mode != Dialog::BUTTONS_FOOTER);
        // Header centred: (300 - 28) / 2 = 136, baseline at 24 + 10.
        EXPECT_EQ(drawn.front(), "Head@136,34");
    }
}

TEST(DialogTest, BackgroundWithOutlineFaceAndShadow)
{
    TestApp app;
    auto screen = MakeScreen(100, 80);
    // The visible box is smaller than the widget: it begins 12 pixels in, so x = 11 still shows
    // the screen and x = 12 the outline.
    TestDialog dialog(1, false, "", "", "", Dialog::BUTTONS_NONE);
    dialog.Resize(0, 0, 100, 80);
    Graphics g(screen.get());
    dialog.Draw(&g);
    EXPECT_EQ(PixelAt(screen.get(), 12, 40), 0xFFFFFFFFu);  // outline
    EXPECT_EQ(PixelAt(screen.get(), 50, 40), 0xFF505050u);  // face
    EXPECT_EQ(PixelAt(screen.get(), 11, 40), 0xFF000000u);  // outside
    // The shadow darkens by half: black stays black, the face is not hit.
    EXPECT_EQ(PixelAt(screen.get(), 95, 40), 0xFF000000u);
}

TEST(DialogTest, DropShadowHalvesWhatLiesBelowTheRightAndBottomEdges)
{
    TestApp app;
    auto screen = MakeScreen(100, 80);
    Graphics g(screen.get());
    // The background needs a colour, since a shadow cannot be seen on black. Three different
    // channel values also show that each one is darkened in proportion.
    g.SetColor(Color(200, 100, 50));
    g.FillRect(0, 0, 100, 80);
    TestDialog dialog(1, false, "", "", "", Dialog::BUTTONS_NONE);
    dialog.Resize(0, 0, 100, 80);
    dialog.Draw(&g);
    // Black at alpha 128 over (200, 100, 50): each channel about halved.
    auto halved = [](uint32_t p) {
        const int r = int(p >> 16 & 0xFF), gr = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        return (p >> 24) == 0xFF && std::abs(r - 100) <= 1 && std::abs(gr - 50) <= 1 && std::abs(b - 25) <= 1;
    };
    const uint32_t untouched = 0xFFC86432u;
    // The right strip (x 88-99, y 24-67) and the bottom strip (x 24-99,
    // y 68-79), each darkened once, also where they meet.
    for (auto [x, y] : {std::pair{88, 24}, {99, 24}, {95, 67}, {88, 50}, {24, 68}, {60, 79}, {99, 79}, {95, 68}})
        EXPECT_TRUE(halved(PixelAt(screen.get(), x, y))) << x << "," << y << " " << std::hex << PixelAt(screen.get(), x, y);
    // Next to the strips the background stays as it was.
    for (auto [x, y] : {std::pair{95, 23}, {99, 0}, {23, 75}, {0, 79}, {5, 40}})
        EXPECT_EQ(PixelAt(screen.get(), x, y), untouched) << x << "," << y;
    EXPECT_EQ(PixelAt(screen.get(), 50, 40), 0xFF505050u);  // the face, which the shadow does not reach
}

TEST(DialogTest, ResizePlacesTheButtonsAlongTheBottom)
{
    TestApp app;
    TestDialog two(1, false, "", "", "", Dialog::BUTTONS_YES_NO);
    // The row starts at 100 + 24 = 124 and is 300 - 48 = 252 wide. Two buttons with a gap of 8 get
    // (252 - 8) / 2 = 122 each, the second at 124 + 122 + 8 = 254. The top is 50 + 200 - 24 - 24 =
    // 202.
    two.Resize(100, 50, 300, 200);
    EXPECT_EQ(two.mYesButton->GetRect(), Rect(124, 202, 122, 24));
    EXPECT_EQ(two.mNoButton->GetRect(), Rect(254, 202, 122, 24));
    TestDialog one(2, false, "", "", "Next", Dialog::BUTTONS_FOOTER);
    // A single button takes the whole 252 pixels.
    one.Resize(100, 50, 300, 200);
    EXPECT_EQ(one.mYesButton->GetRect(), Rect(124, 202, 252, 24));
}

TEST(DialogTest, ButtonsFollowTheDialogInTheManager)
{
    TestApp app;
    LogWidget other(nullptr, "other", 0, 0, 10, 10);
    TestDialog dialog(1, false, "", "", "", Dialog::BUTTONS_YES_NO);
    dialog.Resize(100, 50, 300, 200);
    app.widgetManager->AddWidget(&dialog);
    // Added after the dialog, so that bringing the dialog to the front has something to overtake.
    app.widgetManager->AddWidget(&other);
    EXPECT_TRUE(app.widgetManager->HasWidget(dialog.mYesButton));
    app.widgetManager->BringToFront(&dialog);
    const int d = IndexOf(*app.widgetManager, &dialog);
    // The buttons must come after their dialog in the list, or the dialog would be drawn over them
    // and take their clicks.
    EXPECT_GT(IndexOf(*app.widgetManager, dialog.mYesButton), d);
    EXPECT_GT(IndexOf(*app.widgetManager, dialog.mNoButton), d);
    EXPECT_GT(d, IndexOf(*app.widgetManager, &other));

    // A colour set on the dialog is passed on to its buttons under their own colour index.
    dialog.SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(1, 2, 3));
    EXPECT_EQ(dialog.mNoButton->GetColor(ButtonWidget::COLOR_LABEL_HILITE), Color(1, 2, 3));

    app.widgetManager->RemoveWidget(&dialog);
    EXPECT_FALSE(app.widgetManager->HasWidget(dialog.mYesButton));
    EXPECT_FALSE(app.widgetManager->HasWidget(dialog.mNoButton));
    // What remains is the other widget: the dialog takes its own buttons along and nothing else.
    EXPECT_EQ(app.widgetManager->mWidgets.size(), 1u);
}

TEST(DialogTest, DraggingKeepsTheDialogWithinEightPixelsOfTheScreen)
{
    TestApp app;  // 640 x 480
    WidgetManager* manager = app.widgetManager;
    TestDialog dialog(1, false, "", "", "", Dialog::BUTTONS_YES_NO);
    dialog.Resize(20, 20, 100, 80);
    manager->AddWidget(&dialog);

    // The press is at (30, 30) inside the dialog, and the drag tries to keep that point under the
    // pointer.
    manager->MouseDown(50, 50, CLICK_LEFT);
    EXPECT_TRUE(dialog.mDragging);
    EXPECT_EQ(app.cursorKind, CURSOR_DRAGGING);
    // The dialog would move to 0 - 30 = -30 but stops at -8. The grab point is then taken anew as
    // 0 - (-8) = 8, so the dialog follows again as soon as the pointer turns back. The vertical
    // grab point stays 30.
    manager->MouseMove(0, 50);
    EXPECT_EQ(dialog.mX, -8);
    EXPECT_EQ(dialog.mY, 20);
    EXPECT_EQ(dialog.mDragMouseX, 8);
    EXPECT_EQ(dialog.mDragMouseY, 30);
    // The pointer itself is limited to the screen first: -100 counts as 0, which keeps the grab
    // point at 8 instead of moving it outside the dialog.
    manager->MouseMove(-100, 50);
    EXPECT_EQ(dialog.mX, -8);
    EXPECT_EQ(dialog.mDragMouseX, 8);
    // The buttons move with it.
    EXPECT_EQ(dialog.mYesButton->mX, -8 + 24);

    // The pointer counts as (639, 479), the last pixel of the screen. The dialog stops at x = 548
    // and y = 408, which makes the grab point 639 - 548 = 91 and 479 - 408 = 71.
    manager->MouseMove(700, 600);
    EXPECT_EQ(dialog.mX, 640 - 100 + 8);
    EXPECT_EQ(dialog.mY, 480 - 80 + 8);
    EXPECT_EQ(dialog.mDragMouseX, 100 - 9);
    EXPECT_EQ(dialog.mDragMouseY, 80 - 9);

    manager->MouseUp(700, 600, CLICK_LEFT);
    EXPECT_FALSE(dialog.mDragging);
    EXPECT_EQ(app.cursorKind, CURSOR_POINTER);
}

TEST(DialogTest, DoubleClickDoesNotStartADrag)
{
    TestApp app;
    TestDialog dialog(1, false, "", "", "", Dialog::BUTTONS_NONE);
    dialog.Resize(20, 20, 100, 80);
    app.widgetManager->AddWidget(&dialog);
    // The same place starts a drag in the test above with a single click, so the click code alone
    // makes the difference.
    app.widgetManager->MouseDown(50, 50, CLICK_LEFT_DOUBLE);
    EXPECT_FALSE(dialog.mDragging);
    EXPECT_EQ(app.cursorKind, CURSOR_POINTER);
}

TEST(DialogTest, ButtonsReportToTheApplicationWithTheDialogId)
{
    TestApp app;
    auto* dialog = new TestDialog(7, true, "", "", "", Dialog::BUTTONS_YES_NO);
    app.AddDialog(dialog);
    EXPECT_EQ(app.log, (Log{"ModalOpen"}));
    // The points are taken after AddDialog, from where the buttons lie by then; two pixels in from
    // the corner is inside the button.
    const Point yes(dialog->mYesButton->mX + 2, dialog->mYesButton->mY + 2);
    const Point no(dialog->mNoButton->mX + 2, dialog->mNoButton->mY + 2);
    app.widgetManager->MouseDown(yes.mX, yes.mY, CLICK_LEFT);
    app.widgetManager->MouseUp(yes.mX, yes.mY, CLICK_LEFT);
    EXPECT_EQ(dialog->mResult, 1000);
    app.widgetManager->MouseDown(no.mX, no.mY, CLICK_LEFT);
    app.widgetManager->MouseUp(no.mX, no.mY, CLICK_LEFT);
    // The second click replaces the earlier result, so mResult holds the last button released.
    EXPECT_EQ(dialog->mResult, 1001);
    // The application gets one number for button and dialog together: 2000 plus the dialog id for
    // the first button and 3000 plus it for the second, here 2007 and 3007.
    EXPECT_EQ(app.log, (Log{"ModalOpen", "ButtonPress 2007", "ButtonDepress 2007", "ButtonPress 3007",
                            "ButtonDepress 3007"}));
}

TEST(DialogTest, WaitForResultReturnsTheReleasedButton)
{
    TestApp app;
    bool deleted = false;
    auto* dialog = new TestDialog(3, true, "", "Sure?", "", Dialog::BUTTONS_OK_CANCEL, nullptr, &deleted);
    app.AddDialog(dialog);
    const int x = dialog->mNoButton->mX + 1;
    const int y = dialog->mNoButton->mY + 1;
    // WaitForResult does not return until it has an answer, so the click has to come from inside
    // its loop through this hook.
    app.onStep = [&](int step) {
        if (step == 3) {
            app.widgetManager->MouseDown(x, y, CLICK_LEFT);
            app.widgetManager->MouseUp(x, y, CLICK_LEFT);
        }
    };
    EXPECT_EQ(dialog->WaitForResult(true), 1001);
    // The wait ends with the step in which the button was released, without running another one.
    EXPECT_EQ(app.steps, 3);
    EXPECT_EQ(app.GetDialogCount(), 0);
    // WaitForResult is a method of the dialog it kills, so the object has to exist until the call
    // has returned; only the explicit processing below frees it.
    EXPECT_FALSE(deleted);  // killed, deleted after the running update
    app.ProcessDeferredDeletes();
    EXPECT_TRUE(deleted);
}

TEST(DialogTest, WaitForResultEndsWithNoResultWhenTheDialogIsRemoved)
{
    TestApp app;
    bool deleted = false;
    auto* dialog = new TestDialog(4, true, "", "", "", Dialog::BUTTONS_YES_NO, nullptr, &deleted);
    app.AddDialog(dialog);
    // The dialog is killed inside a step: the step's own deferred deletes
    // must not delete it while the wait still runs in it.
    app.onStep = [&](int step) {
        if (step == 2)
            app.KillDialog(4);
    };
    // Here the argument is false and the hook does the killing. The wait must notice that the
    // dialog is gone and return no result, even though no button was pressed.
    EXPECT_EQ(dialog->WaitForResult(false), kDialogNoResult);
    EXPECT_EQ(app.steps, 2);
    EXPECT_FALSE(deleted);
    app.ProcessDeferredDeletes();
    EXPECT_TRUE(deleted);
}

TEST(DialogTest, WaitForResultStopsWhenTheApplicationLeavesItsLoops)
{
    TestApp app;
    // This dialog is a local variable and is added as a plain widget, so the wait is told not to
    // kill it.
    TestDialog dialog(5, false, "", "", "", Dialog::BUTTONS_NONE);
    app.widgetManager->AddWidget(&dialog);
    // Without buttons no result can arrive; the step limit makes the application leave its loop,
    // which is the one thing that ends this wait.
    app.maxSteps = 4;
    EXPECT_EQ(dialog.WaitForResult(false), kDialogNoResult);
    EXPECT_EQ(app.steps, 4);
}

}  // namespace
