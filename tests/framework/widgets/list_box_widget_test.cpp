// The list box driven through the widget manager: selection by click and
// keys, double clicks, the scroll bars and what is drawn where.
#include "framework/widgets/list_box_widget.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/framework/widgets/widget_test_support.hpp"

using namespace Orvo;
using OrvoTest::FixedFont;
using OrvoTest::Log;

namespace {

class RecordingListener : public ListBoxListener {
public:
    void ListBoxSelectionChanged(int id, int index) override
    {
        log.push_back("select " + std::to_string(id) + " " + std::to_string(index));
    }
    void ListBoxDoubleClicked(int id, int index) override
    {
        log.push_back("double " + std::to_string(id) + " " + std::to_string(index));
    }
    Log log;
};

// A 200 x 100 list at (20, 30); the fixed font's lines are 14 pixels high
// and its characters 7 wide, so 6 whole lines fit into the 96 pixels inside
// the edge.
class ListBoxTest : public ::testing::Test {
protected:
    ListBoxTest() : list(7, &listener)
    {
        FixedFont font(&drawn);
        list.SetFont(&font);
        list.Resize(20, 30, 200, 100);
        app.widgetManager->AddWidget(&list);
    }
    ~ListBoxTest() override { app.widgetManager->RemoveWidget(&list); }

    void AddLines(int count)
    {
        for (int i = 0; i < count; ++i)
            list.AddItem("line " + std::to_string(i), 1000 + i);
    }
    // A click in manager coordinates; clickCode 2 is a double click.
    void Click(int x, int y, int clickCode = CLICK_LEFT)
    {
        app.widgetManager->MouseMove(x, y);
        app.widgetManager->MouseDown(x, y, clickCode);
        app.widgetManager->MouseUp(x, y, CLICK_LEFT);
    }
    // The middle of a line as it lies now, in manager coordinates.
    void ClickLine(int index, int clickCode = CLICK_LEFT)
    {
        const Rect r = list.GetItemRect(index);
        Click(list.mX + r.mX + r.mWidth / 2, list.mY + r.mY + r.mHeight / 2, clickCode);
    }

    OrvoTest::TestApp app;
    Log drawn;
    RecordingListener listener;
    ListBoxWidget list;
};

TEST_F(ListBoxTest, AClickSelectsAndOnlyADoubleClickIsReportedAsOne)
{
    AddLines(3);
    ClickLine(1);
    EXPECT_EQ(list.GetSelection(), 1);
    EXPECT_EQ(list.GetItemData(1), 1001);
    EXPECT_EQ(listener.log, (Log{"select 7 1"}));

    // The double click's first press selects line 2; the second press is
    // the double click.
    ClickLine(2);
    ClickLine(2, CLICK_LEFT_DOUBLE);
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_EQ(listener.log, (Log{"select 7 1", "select 7 2", "double 7 2"}));

    // Below the last line nothing is hit: the selection stays, and a double
    // click there reports nothing.
    listener.log.clear();
    Click(60, 30 + 2 + 3 * 14 + 10);
    Click(60, 30 + 2 + 3 * 14 + 10, CLICK_LEFT_DOUBLE);
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_TRUE(listener.log.empty());
    // The list took the keyboard focus with the first click.
    EXPECT_EQ(app.widgetManager->mFocusWidget, &list);
}

TEST_F(ListBoxTest, AVerticalBarAppearsOnlyWhenTheLinesOverflow)
{
    AddLines(6);
    EXPECT_FALSE(list.HasVerticalScrollBar());
    EXPECT_EQ(list.GetClientRect(), Rect(2, 2, 196, 96));
    list.AddItem("line 6", 1006);
    EXPECT_TRUE(list.HasVerticalScrollBar());
    EXPECT_FALSE(list.HasHorizontalScrollBar());
    EXPECT_EQ(list.GetClientRect(), Rect(2, 2, 180, 96));
}

TEST_F(ListBoxTest, TheVerticalBarScrollsByLineByPageByWheelAndByThumb)
{
    AddLines(20);  // 6 rows visible: the top line goes from 0 to 14
    const int barX = 20 + 2 + 180 + 8;
    const int barTop = 30 + 2;
    const int barBottom = barTop + 96;

    Click(barX, barBottom - 4);  // the down arrow
    EXPECT_EQ(list.GetTopIndex(), 1);
    Click(barX, barTop + 4);  // the up arrow
    EXPECT_EQ(list.GetTopIndex(), 0);
    Click(barX, barBottom - 20);  // the track below the thumb: one page
    EXPECT_EQ(list.GetTopIndex(), 6);
    Click(barX, barTop + 18);  // the track above the thumb
    EXPECT_EQ(list.GetTopIndex(), 0);

    // The wheel goes to the focus widget, three lines a notch.
    app.widgetManager->SetFocus(&list);
    app.widgetManager->MouseWheel(-2);
    EXPECT_EQ(list.GetTopIndex(), 6);
    app.widgetManager->MouseWheel(-10);
    EXPECT_EQ(list.GetTopIndex(), 14);
    app.widgetManager->MouseWheel(100);
    EXPECT_EQ(list.GetTopIndex(), 0);

    // Dragging the thumb to the bottom shows the last lines; clicks on the
    // bar never select a line.
    const int thumbY = barTop + 16 + 2;
    app.widgetManager->MouseMove(barX, thumbY);
    app.widgetManager->MouseDown(barX, thumbY, CLICK_LEFT);
    app.widgetManager->MouseMove(barX, barBottom + 40);
    EXPECT_EQ(list.GetTopIndex(), 14);
    app.widgetManager->MouseMove(barX, thumbY);
    EXPECT_EQ(list.GetTopIndex(), 0);
    app.widgetManager->MouseUp(barX, thumbY, CLICK_LEFT);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(listener.log.empty());
}

TEST_F(ListBoxTest, TheHorizontalExtentIsTheWidestLinePlusTheAverageCharacterWidth)
{
    list.AddItem("short", 1);
    list.AddItem("a much longer line", 2);  // 18 characters, 126 pixels
    list.FitHorizontalExtent();
    FixedFont font;
    EXPECT_EQ(AverageCharWidth(&font), 7);
    EXPECT_EQ(list.GetHorizontalExtent(), 126 + 7);
    EXPECT_FALSE(list.HasHorizontalScrollBar());

    // A wider extent brings the horizontal bar, which takes 16 pixels of
    // height; then 6 lines no longer fit and the vertical bar comes too.
    list.ClearItems();
    AddLines(6);
    list.SetHorizontalExtent(300);
    EXPECT_TRUE(list.HasHorizontalScrollBar());
    EXPECT_TRUE(list.HasVerticalScrollBar());
    EXPECT_EQ(list.GetClientRect(), Rect(2, 2, 180, 80));

    // The right arrow scrolls by the average character width, the track by
    // a client width, never beyond the extent.
    const int barY = 30 + 2 + 80 + 8;
    Click(20 + 2 + 180 - 4, barY);
    EXPECT_EQ(list.GetScrollX(), 7);
    Click(20 + 2 + 180 - 20, barY);
    EXPECT_EQ(list.GetScrollX(), 300 - 180);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndKeepItInView)
{
    AddLines(20);
    app.widgetManager->SetFocus(&list);
    const struct {
        int key;
        int selection;
        int top;
    } steps[] = {
        {0x28, 0, 0},    // Down with nothing selected: the first line
        {0x28, 1, 0},    // Down
        {0x22, 6, 1},    // Page Down: a page less one line
        {0x23, 19, 14},  // End
        {0x26, 18, 14},  // Up
        {0x21, 13, 13},  // Page Up
        {0x24, 0, 0},    // Home
        {0x26, 0, 0},    // Up at the first line stays
    };
    for (const auto& step : steps) {
        app.widgetManager->KeyDown(step.key);
        EXPECT_EQ(list.GetSelection(), step.selection) << "key " << step.key;
        EXPECT_EQ(list.GetTopIndex(), step.top) << "key " << step.key;
    }
}

TEST_F(ListBoxTest, DrawsTheVisibleLinesFromTheTopLineMovedByTheScroll)
{
    AddLines(10);
    list.SetHorizontalExtent(400);
    list.SetTopIndex(2);
    list.SetScrollX(10);
    list.SetSelection(3);
    auto screen = OrvoTest::MakeScreen(320, 240);
    app.widgetManager->mImage = screen.get();
    list.MarkDirty();
    app.widgetManager->DrawScreen();
    app.widgetManager->mImage = nullptr;

    // Client 180 x 80: five whole lines and part of a sixth; the text starts
    // 2 pixels into the client area, less the scroll; baselines at 10.
    Log expected;
    for (int i = 2; i < 8; ++i)
        expected.push_back("line " + std::to_string(i) + "@" + std::to_string(20 + 2 + 2 - 10) + "," +
                           std::to_string(30 + 2 + (i - 2) * 14 + 10));
    EXPECT_EQ(drawn, expected);
    // The selected line is highlighted across the client width.
    const int selectedY = 30 + 2 + 14 + 5;
    EXPECT_EQ(OrvoTest::PixelAt(screen.get(), 30, selectedY), 0xFF0A246Au);
    EXPECT_EQ(OrvoTest::PixelAt(screen.get(), 30, selectedY + 14), 0xFFFFFFFFu);
}

}  // namespace
