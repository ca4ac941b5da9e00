// The two demo jump dialogs as widgets, driven through a widget manager with
// synthetic mouse and key input: what the list shows, what single and
// double clicks do, how the typed time is confirmed or dropped, and the
// layout in dialog units.
#include "framework/app/demo_dialogs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/widgets/button_widget.hpp"
#include "tests/framework/widgets/widget_test_support.hpp"

using namespace Orvo;
using OrvoTest::FixedFont;

namespace {

// Feeds a real widget manager with input at screen positions. The fixed font gives every character
// known metrics, so the tests can work out text widths and control positions by hand.
class DemoDialogsTest : public ::testing::Test {
protected:
    ~DemoDialogsTest() override
    {
        for (Widget* w : shown)
            app.widgetManager->RemoveWidget(w);
    }

    void Show(DemoDialog& dialog)
    {
        // The dialog needs its place before any click, since the screen points are computed from
        // its mX and mY.
        dialog.PlaceOnScreen(app.widgetManager->mWidth, app.widgetManager->mHeight);
        app.widgetManager->AddWidget(&dialog);
        shown.push_back(&dialog);
    }
    // Screen position of a point of a child of the dialog.
    static Point OnScreen(const DemoDialog& dialog, const Widget& child, int x, int y)
    {
        // A child's position is relative to its parent, so this holds for direct children of the
        // dialog.
        return Point{dialog.mX + child.mX + x, dialog.mY + child.mY + y};
    }
    // The click code applies to the press; the release is a plain left one. A double click is sent
    // as a single press with the double code, so tests do a plain Click first to mimic the real
    // sequence.
    void Click(Point p, int clickCode = CLICK_LEFT)
    {
        app.widgetManager->MouseMove(p.mX, p.mY);
        app.widgetManager->MouseDown(p.mX, p.mY, clickCode);
        app.widgetManager->MouseUp(p.mX, p.mY, CLICK_LEFT);
    }
    Point LineCentre(JumpPointListDialog& dialog, int index)
    {
        ListBoxWidget* list = dialog.GetList();
        // The item's rectangle is relative to the list, and OnScreen adds the offsets of the list
        // and the dialog.
        const Rect r = list->GetItemRect(index);
        return OnScreen(dialog, *list, r.mX + r.mWidth / 2, r.mY + r.mHeight / 2);
    }
    static Point Centre(const DemoDialog& dialog, const Widget& child)
    {
        return OnScreen(dialog, child, child.mWidth / 2, child.mHeight / 2);
    }
    void Type(const std::string& text)
    {
        // Characters go in as KeyChar alone, so Enter and Escape are typed as "\r" and "\x1b".
        for (char c : text)
            app.widgetManager->KeyChar(c);
    }

    OrvoTest::TestApp app;
    FixedFont font;
    std::vector<Widget*> shown;
};

TEST_F(DemoDialogsTest, TheMarkerListShowsThePointsAheadAndJumpsOnADoubleClickOnly)
{
    const std::vector<DemoJumpPoint> points = {{"past", 100}, {"now", 200}, {"boss", 300}, {"end", 400000}};
    // The time left is counted to the end at 500000: (500000 - 300) * 10 ms = 4997 s = 1:23:17 for
    // "boss", and 1000 s = 16:40 for "end".
    JumpPointListDialog dialog(BuildDemoJumpList(points, 200, 500000, 10), 200, &font);
    Show(dialog);
    ListBoxWidget* list = dialog.GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0), "boss (01:23:17)");
    EXPECT_EQ(list->GetItemData(0), 300);
    EXPECT_EQ(list->GetItemText(1), "end (00:16:40)");
    EXPECT_EQ(list->GetItemData(1), 400000);
    // The longest line, "boss (01:23:17)", has 15 characters of 7 pixels, plus one more average
    // width.
    EXPECT_EQ(list->GetHorizontalExtent(), 15 * 7 + 7);
    EXPECT_EQ(app.widgetManager->mFocusWidget, list);

    Click(LineCentre(dialog, 1));
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_FALSE(dialog.GetJumpTarget());

    Click(LineCentre(dialog, 1), CLICK_LEFT_DOUBLE);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.GetJumpTarget(), 400000);
}

TEST_F(DemoDialogsTest, AMarkerThatNoLongerLiesAheadIsNotJumpedTo)
{
    // The entries are written by hand because BuildDemoJumpList would drop both: one lies behind
    // update 200 and the other exactly on it.
    JumpPointListDialog dialog({{"old (00:00:01)", 150}, {"now (00:00:01)", 200}}, 200, &font);
    Show(dialog);
    for (int line = 0; line < 2; ++line) {
        Click(LineCentre(dialog, line));
        Click(LineCentre(dialog, line), CLICK_LEFT_DOUBLE);
        EXPECT_FALSE(dialog.IsEnded()) << line;
    }
    Click(Centre(dialog, *dialog.GetCloseBox()));
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_FALSE(dialog.GetJumpTarget());
}

TEST_F(DemoDialogsTest, TheTimeFieldOpensWithTheRememberedTimeSelectedAndEnterConfirms)
{
    JumpToTimeDialog dialog("1:30", &font);
    Show(dialog);
    EditLineWidget* edit = dialog.GetEdit();
    EXPECT_EQ(app.widgetManager->mFocusWidget, edit);
    EXPECT_EQ(edit->GetText(), "1:30");
    // The whole text is selected, so the first typed character replaces it; otherwise the result
    // would be "1:302:00".
    EXPECT_EQ(edit->GetSelectionStart(), 0);
    EXPECT_EQ(edit->GetSelectionEnd(), 4);

    Type("2:00");
    EXPECT_FALSE(dialog.IsEnded());
    Type("\r");
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_TRUE(dialog.IsConfirmed());
    EXPECT_EQ(dialog.GetTypedTime(), "2:00");
    EXPECT_EQ(DemoJumpTargetForTime(dialog.GetTypedTime(), 50000, 10), 37900);
}

TEST_F(DemoDialogsTest, OnlyOkConfirmsTheTypedTime)
{
    enum Way { OK_BUTTON, CANCEL_BUTTON, ESCAPE, CLOSE_BOX };
    const struct {
        Way way;
        bool confirmed;
    } cases[] = {{OK_BUTTON, true}, {CANCEL_BUTTON, false}, {ESCAPE, false}, {CLOSE_BOX, false}};
    for (const auto& c : cases) {
        // Each way of closing gets a fresh dialog, because an ended one could not show that the
        // next way ends it too.
        JumpToTimeDialog dialog("", &font);
        Show(dialog);
        Type("45");
        switch (c.way) {
        case OK_BUTTON: Click(Centre(dialog, *dialog.GetOkButton())); break;
        case CANCEL_BUTTON: Click(Centre(dialog, *dialog.GetCancelButton())); break;
        case ESCAPE: Type("\x1b"); break;
        case CLOSE_BOX: Click(Centre(dialog, *dialog.GetCloseBox())); break;
        }
        EXPECT_TRUE(dialog.IsEnded()) << c.way;
        EXPECT_EQ(dialog.IsConfirmed(), c.confirmed) << c.way;
        // The typed text is given out after a confirmation alone; a dropped dialog returns an
        // empty string although "45" was typed.
        EXPECT_EQ(dialog.GetTypedTime(), c.confirmed ? "45" : "") << c.way;
        // The dialog leaves the manager before it goes out of scope at the end of this pass.
        app.widgetManager->RemoveWidget(&dialog);
        shown.clear();
    }
}

TEST_F(DemoDialogsTest, ARememberedTimeBeyondTheFieldsLimitIsCut)
{
    JumpToTimeDialog dialog(std::string(999, '1'), &font);
    Show(dialog);
    // The cut is made when the dialog opens, so the field already shows 500 characters and Enter
    // confirms just those.
    EXPECT_EQ(dialog.GetEdit()->GetText(), std::string(500, '1'));
    Type("\r");
    EXPECT_EQ(dialog.GetTypedTime().size(), 500u);
}

TEST_F(DemoDialogsTest, ControlsAreLaidOutInDialogUnitsOfTheFont)
{
    // The fixed font: average width 7 (a unit is 7/4 pixel across), height
    // 14 (a unit is 14/8 pixel down); caption bar 20, frame 3.
    JumpToTimeDialog time("", &font);
    // Fractions are rounded: 87.5 pixels become 88 here, and 332.5 become 333 for the edit field.
    // The origin (3, 23) is the frame, with the caption bar added above.
    EXPECT_EQ(time.GetClientRect(), Rect(3, 23, 350, 88));
    EXPECT_EQ(time.GetEdit()->GetRect(), Rect(3 + 9, 23 + 9, 333, 26));
    EXPECT_EQ(time.GetOkButton()->GetRect(), Rect(3 + 53, 23 + 44, 105, 26));
    EXPECT_EQ(time.GetCancelButton()->GetRect(), Rect(3 + 175, 23 + 44, 105, 26));
    // The outer size adds the frame and caption to the client area: 3 + 350 + 3 across and 23 + 88
    // + 3 down.
    EXPECT_EQ(time.mWidth, 356);
    EXPECT_EQ(time.mHeight, 114);

    // The list fills the client area but for 10 pixels all round.
    JumpPointListDialog markers({}, 0, &font);
    EXPECT_EQ(markers.GetClientRect(), Rect(3, 23, 350, 350));
    EXPECT_EQ(markers.GetList()->GetRect(), Rect(13, 33, 330, 330));

    // 10 units from the top left corner, moved back onto a small screen.
    markers.PlaceOnScreen(640, 480);
    // Ten units are 17.5 pixels in both directions with this font, rounded to 18.
    EXPECT_EQ(markers.GetRect(), Rect(18, 18, 356, 376));
    markers.PlaceOnScreen(300, 380);
    // The dialog is wider than this screen, 356 against 300, so its left edge stops at 0 instead
    // of going to -56. Downwards it fits with 380 - 376 = 4 pixels to spare.
    EXPECT_EQ(markers.GetRect(), Rect(0, 4, 356, 376));
}

TEST_F(DemoDialogsTest, TheDialogDrawsItsCaptionAndItsControls)
{
    OrvoTest::Log drawn;
    // This font logs each text it draws with its position, so the comparison below also fixes the
    // drawing order.
    FixedFont logging(&drawn);
    JumpPointListDialog dialog({{"boss (00:01:00)", 300}}, 0, &logging);
    Show(dialog);
    auto screen = OrvoTest::MakeScreen(640, 480);
    app.widgetManager->mImage = screen.get();
    app.widgetManager->DrawScreen();
    // The manager merely borrows the image, so the pointer is cleared before the screen is
    // destroyed at the end of the test.
    app.widgetManager->mImage = nullptr;

    // Caption text 4 pixels into the caption bar, baseline (20 - 14) / 2 +
    // 10 below its top; the close box's label centred in its 16 pixels; the
    // list line.
    const OrvoTest::Log expected = {"Marker List@" + std::to_string(18 + 3 + 4) + "," + std::to_string(18 + 3 + 3 + 10),
                                    "x@" + std::to_string(18 + dialog.GetCloseBox()->mX + 4) + "," +
                                        std::to_string(18 + dialog.GetCloseBox()->mY + 12),
                                    "boss (00:01:00)@" + std::to_string(18 + 13 + 4) + "," + std::to_string(18 + 33 + 12)};
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(OrvoTest::PixelAt(screen.get(), 18 + 10, 18 + 5), 0xFF0A246Au);  // the caption bar
    // Column 5 lies in the 10 pixel margin between the frame and the list, where the client face
    // shows.
    EXPECT_EQ(OrvoTest::PixelAt(screen.get(), 18 + 5, 18 + 200), 0xFFD4D4D4u);  // the client face
}

}  // namespace
