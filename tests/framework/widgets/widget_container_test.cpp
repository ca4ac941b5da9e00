/*
 * Exercises the widget tree with a WidgetManager as its root: sibling order, joining and leaving,
 * update passes, flag inheritance and dirty marking, then the colour, click and drawing helpers of
 * a single widget. The fixture builds LogWidgets that append their callbacks to one shared log, so
 * a test acts on the tree and then compares that log or the child order as text. Drawing tests
 * read pixels back from an in-memory image. Added widgets are already dirty, so the dirty tests
 * clear the marks before the step they measure.
 */
#include "framework/widgets/widget_container.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "widget_test_support.hpp"

using namespace Orvo;
using namespace OrvoTest;

namespace {

// The downcast is unchecked, so the node's children must all be LogWidgets; a plain Widget here
// would be undefined behaviour.
std::vector<std::string> Order(const WidgetContainer& node)
{
    std::vector<std::string> names;
    for (Widget* w : node.mWidgets)
        names.push_back(static_cast<LogWidget*>(w)->mName);
    return names;
}

using Names = std::vector<std::string>;

// Members are destroyed in reverse order: the widgets first, while the manager they may still be
// attached to exists, and the log they write to last.
class WidgetTreeTest : public ::testing::Test {
protected:
    WidgetTreeTest() { manager.SetScreenRects(Rect(0, 0, 200, 100), Rect(0, 0, 200, 100)); }

    LogWidget* Make(const std::string& name, int z = 0, int x = 0, int y = 0, int w = 10, int h = 10)
    {
        widgets.push_back(std::make_unique<LogWidget>(&log, name, x, y, w, h));
        // Has to be in place before AddWidget, which picks the position by it: high is added first
        // below and still ends up last.
        widgets.back()->mZOrder = z;
        return widgets.back().get();
    }

    Log log;
    WidgetManager manager{nullptr};
    std::vector<std::unique_ptr<LogWidget>> widgets;
};

TEST_F(WidgetTreeTest, ChildrenSortByZOrderAndInsertionWithinOneKey)
{
    LogWidget* a = Make("A");
    LogWidget* b = Make("B");
    LogWidget* c = Make("C");
    LogWidget* low = Make("low", -1);
    LogWidget* high = Make("high", 1);
    manager.AddWidget(high);
    manager.AddWidget(a);
    manager.AddWidget(b);
    manager.AddWidget(c);
    manager.AddWidget(low);
    manager.AddWidget(a);  // a second add keeps one entry
    EXPECT_EQ(Order(manager), (Names{"low", "A", "B", "C", "high"}));

    // A moves to the end of the widgets with key 0, not of the whole list, so high with key 1
    // stays last.
    manager.BringToFront(a);
    EXPECT_EQ(Order(manager), (Names{"low", "B", "C", "A", "high"}));
    manager.SendToBack(a);
    EXPECT_EQ(Order(manager), (Names{"low", "A", "B", "C", "high"}));
    manager.PutInFront(a, b);
    EXPECT_EQ(Order(manager), (Names{"low", "B", "A", "C", "high"}));
    manager.PutBehind(c, b);
    EXPECT_EQ(Order(manager), (Names{"low", "C", "B", "A", "high"}));
    // z-order wins over the reference: a low widget cannot go above A.
    manager.PutInFront(low, a);
    EXPECT_EQ(Order(manager), (Names{"low", "C", "B", "A", "high"}));
    manager.BringToFront(high);
    EXPECT_EQ(Order(manager), (Names{"low", "C", "B", "A", "high"}));

    LogWidget* stranger = Make("stranger");
    manager.RemoveWidget(stranger);  // not a child: nothing
    manager.BringToFront(stranger);
    EXPECT_EQ(manager.mWidgets.size(), 5u);
    EXPECT_EQ(stranger->mParent, nullptr);
}

TEST_F(WidgetTreeTest, AddedWidgetsJoinTheManagerWithTheirSubtree)
{
    LogWidget* parent = Make("parent", 0, 20, 30, 50, 50);
    LogWidget* child = Make("child", 0, 5, 6);
    parent->AddWidget(child);
    EXPECT_EQ(child->mWidgetManager, nullptr);
    manager.AddWidget(parent);
    EXPECT_EQ(child->mWidgetManager, &manager);
    EXPECT_EQ(child->GetAbsPos(), Point(25, 36));
    EXPECT_TRUE(manager.IsBelow(parent, child));
    EXPECT_FALSE(manager.IsBelow(child, parent));
    EXPECT_FALSE(manager.IsBelow(parent, parent));

    // Detaches the whole subtree from the manager, while the link between parent and child
    // survives.
    manager.RemoveWidget(parent);
    EXPECT_EQ(child->mWidgetManager, nullptr);
    EXPECT_EQ(parent->mWidgetManager, nullptr);
    EXPECT_EQ(parent->mParent, nullptr);
    EXPECT_EQ(child->mParent, parent);
}

TEST_F(WidgetTreeTest, RemovalDuringTheUpdatePassNeitherSkipsNorRepeats)
{
    LogWidget* a = Make("A");
    LogWidget* b = Make("B");
    LogWidget* c = Make("C");
    LogWidget* d = Make("D");
    for (LogWidget* w : {a, b, c, d})
        manager.AddWidget(w);
    // B removes itself and its next sibling C in its update.
    b->onUpdate = [&] {
        // The pass stands on B while both its current and its next entry vanish; D must still get
        // its turn, exactly once.
        manager.RemoveWidget(c);
        manager.RemoveWidget(b);
    };
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"A:Update", "B:Update", "D:Update"}));
    EXPECT_EQ(Order(manager), (Names{"A", "D"}));

    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"A:Update", "D:Update"}));
}

TEST_F(WidgetTreeTest, WidgetBroughtToFrontDuringThePassIsNotUpdatedTwice)
{
    LogWidget* a = Make("A");
    LogWidget* b = Make("B");
    LogWidget* c = Make("C");
    for (LogWidget* w : {a, b, c})
        manager.AddWidget(w);
    // A moves itself behind B and C during its own update, so the pass meets it again at the end
    // and must pass over it.
    a->onUpdate = [&] { manager.BringToFront(a); };
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"A:Update", "B:Update", "C:Update"}));
    EXPECT_EQ(a->mUpdateCnt, 1);

    // Moving a widget that has not yet updated behind the pass position
    // skips it for this pass only.
    log.clear();
    a->onUpdate = nullptr;
    // The order is now B, C, A. Sending C to the back during B's update gives C, B, A, so the pass
    // has already gone by C.
    b->onUpdate = [&] { manager.SendToBack(c); };
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"B:Update", "A:Update"}));
}

TEST_F(WidgetTreeTest, NestedChildrenUpdateAfterTheirParentWithinOnePass)
{
    LogWidget* parent = Make("parent", 0, 0, 0, 50, 50);
    LogWidget* child = Make("child");
    parent->AddWidget(child);
    manager.AddWidget(parent);
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"parent:Update", "child:Update"}));
    EXPECT_EQ(manager.mUpdateCnt, 1);
    EXPECT_EQ(child->mLastWMUpdateCount, 1);
}

TEST_F(WidgetTreeTest, FlagModificationsApplyToTheNodeAndItsSubtree)
{
    auto screen = MakeScreen(200, 100);
    manager.mImage = screen.get();
    LogWidget* parent = Make("parent", 0, 0, 50, 50);
    LogWidget* child = Make("child", 0, 0, 10, 10);
    LogWidget* sibling = Make("sibling", 60, 0, 10, 10);
    parent->AddWidget(child);
    manager.AddWidget(parent);
    manager.AddWidget(sibling);
    // The parent neither updates nor draws itself, nor do its children;
    // the sibling is marked dirty by every update.
    parent->mWidgetFlagsMod.mRemoveFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW;
    sibling->mWidgetFlagsMod.mAddFlags = WIDGETFLAGS_MARK_DIRTY;
    // Drawing comes first because it clears the dirty marks; the update after it sets the
    // sibling's again, which the mDirty checks rely on.
    manager.DrawScreen();
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"sibling:Draw", "sibling:Update"}));
    EXPECT_TRUE(sibling->mDirty);
    EXPECT_FALSE(parent->mDirty);

    // A child adding a flag back gets it.
    log.clear();
    child->mWidgetFlagsMod.mAddFlags = WIDGETFLAGS_UPDATE;
    manager.UpdateFrame();
    // Flags are handed down the tree and adjusted at each node, so the child updates even though
    // its parent does not.
    EXPECT_EQ(log, (Log{"child:Update", "sibling:Update"}));
}

TEST_F(WidgetTreeTest, MarkingAnOpaqueWidgetRedrawsOverlappingWidgetsAboveOnly)
{
    LogWidget* below = Make("below", 0, 0, 0, 100, 100);
    LogWidget* target = Make("target", 0, 10, 10, 20, 20);
    // Starts at 25 while target ends at 30, so the two share a 5 by 5 corner.
    LogWidget* overlapping = Make("overlapping", 0, 25, 25, 20, 20);
    LogWidget* apart = Make("apart", 0, 60, 60, 10, 10);
    LogWidget* touching = Make("touching", 0, 30, 10, 10, 10);  // shares only an edge
    for (LogWidget* w : {below, target, overlapping, apart, touching})
        manager.AddWidget(w);
    for (Widget* w : manager.mWidgets)
        w->mDirty = false;
    manager.mDirty = false;

    target->MarkDirty();
    EXPECT_TRUE(target->mDirty);
    EXPECT_TRUE(overlapping->mDirty);
    EXPECT_FALSE(below->mDirty);
    EXPECT_FALSE(apart->mDirty);
    EXPECT_FALSE(touching->mDirty);
    EXPECT_TRUE(manager.mDirty);
}

TEST_F(WidgetTreeTest, HidingRedrawsBeneathDownToTheFirstOpaqueCover)
{
    LogWidget* bottom = Make("bottom", 0, 0, 0, 100, 100);
    LogWidget* cover = Make("cover", 0, 0, 0, 60, 60);
    LogWidget* glass = Make("glass", 0, 5, 5, 40, 40);
    // Lower widgets show through glass, so it is marked but does not end the search, which goes on
    // down to cover.
    glass->mHasTransparencies = true;
    LogWidget* hidden = Make("hidden", 0, 10, 10, 20, 20);
    for (LogWidget* w : {bottom, cover, glass, hidden})
        manager.AddWidget(w);
    for (Widget* w : manager.mWidgets)
        w->mDirty = false;

    hidden->SetVisible(false);
    EXPECT_TRUE(glass->mDirty);
    EXPECT_TRUE(cover->mDirty);
    EXPECT_FALSE(bottom->mDirty);  // cover hides it entirely

    // A widget partly off the screen is covered when its on-screen part is.
    for (Widget* w : manager.mWidgets)
        w->mDirty = false;
    hidden->SetVisible(true);
    // Now spans -10 to 20. The visible part, 0 to 20, lies within cover's 0 to 60, although the
    // full rectangle does not.
    hidden->Resize(-10, -10, 30, 30);
    for (Widget* w : manager.mWidgets)
        w->mDirty = false;
    hidden->SetVisible(false);
    EXPECT_TRUE(cover->mDirty);
    EXPECT_FALSE(bottom->mDirty);
}

TEST_F(WidgetTreeTest, AlphaWidgetMarkedDirtyRedrawsWhatLiesBelow)
{
    LogWidget* bottom = Make("bottom", 0, 0, 0, 100, 100);
    LogWidget* top = Make("top", 0, 10, 10, 20, 20);
    // With alpha the widget blends with the pixels beneath it, so bottom has to be painted again
    // first; an opaque top would leave it alone.
    top->mHasAlpha = true;
    manager.AddWidget(bottom);
    manager.AddWidget(top);
    bottom->mDirty = false;
    top->mDirty = false;
    top->MarkDirty();
    EXPECT_TRUE(bottom->mDirty);
}

TEST_F(WidgetTreeTest, ColorTableGrowsWithOpaqueBlack)
{
    LogWidget* w = Make("w");
    // Index 5 needs six entries, and the gap from 0 to 4 is filled with opaque black.
    w->SetColor(5, Color(1, 2, 3, 4));
    ASSERT_EQ(w->mColors.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->GetColor(i), Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColor(5), Color(1, 2, 3, 4));
    EXPECT_EQ(w->GetColor(9), Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColor(9, Color::White), Color::White);
    const int rgb[2][3] = {{10, 20, 30}, {40, 50, 60}};
    // Replaces the table, shrinking it from six entries to two; alpha becomes 255.
    w->SetColorsRGB(rgb, 2);
    ASSERT_EQ(w->mColors.size(), 2u);
    EXPECT_EQ(w->GetColor(1), Color(40, 50, 60, 255));
}

TEST_F(WidgetTreeTest, DigitCounts)
{
    LogWidget* w = Make("w");
    // Zero still counts as one digit, the minus sign of -5 takes no place, and the largest int has
    // ten digits.
    const int cases[][2] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {-5, 1}, {2147483647, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(w->GetNumDigits(c[0]), c[1]) << c[0];
}

TEST_F(WidgetTreeTest, ClickCodesBecomeButtonAndCount)
{
    LogWidget* w = Make("w");
    // In the log, b is the button and c the click count: left is b0, right b1, middle b2, and a
    // double click gives c2.
    w->MouseDown(1, 2, CLICK_LEFT);
    w->MouseDown(1, 2, CLICK_LEFT_DOUBLE);
    w->MouseDown(1, 2, CLICK_RIGHT_DOUBLE);
    w->MouseUp(1, 2, CLICK_MIDDLE);
    EXPECT_EQ(log, (Log{"w:Down 1,2 b0 c1", "w:Down 1,2 b0 c2", "w:Down 1,2 b1 c2", "w:Up 1,2 b2 c1"}));
}

// A strip of ten 3x2 digits, digit d coloured 0xFF0000d0 + d.
std::unique_ptr<MemoryImage> MakeDigitStrip()
{
    std::vector<uint32_t> bits(60);
    // Column x belongs to digit x / 3: columns 12 to 14 hold digit 4 and get 0xFF0000D4.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 30; ++x)
            bits[size_t(y * 30 + x)] = 0xFF0000D0u + uint32_t(x / 3);
    auto strip = std::make_unique<MemoryImage>();
    strip->SetBits(bits.data(), 30, 2, true);
    return strip;
}

TEST_F(WidgetTreeTest, NumberFromStripDrawsEachDigitFromItsCell)
{
    LogWidget* w = Make("w");
    auto strip = MakeDigitStrip();
    auto screen = MakeScreen(20, 4);
    Graphics g(screen.get());
    w->WriteNumberFromStrip(&g, 407, 1, 1, strip.get(), 1);
    // Digits at x 1, 5, 9 (3 wide plus 1 spacing); nothing between them.
    const uint32_t none = 0xFF000000;
    const uint32_t expected[] = {none, 0xFF0000D4, 0xFF0000D4, 0xFF0000D4, none, 0xFF0000D0, 0xFF0000D0,
                                 0xFF0000D0, none, 0xFF0000D7, 0xFF0000D7, 0xFF0000D7, none};
    for (int x = 0; x < 13; ++x)
        EXPECT_EQ(PixelAt(screen.get(), x, 2), expected[x]) << x;
    EXPECT_EQ(PixelAt(screen.get(), 2, 0), none);
    // The Graphics must come back as it was: no saved state left on the stack and the clip at the
    // full image.
    EXPECT_EQ(g.stateStack.size(), 0u);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 20, 4));

    auto zero = MakeScreen(20, 4);
    Graphics gz(zero.get());
    w->WriteNumberFromStrip(&gz, 0, 0, 0, strip.get(), 0);
    EXPECT_EQ(PixelAt(zero.get(), 0, 0), 0xFF0000D0u);
    EXPECT_EQ(PixelAt(zero.get(), 3, 0), none);
}

TEST_F(WidgetTreeTest, NegativeNumberFromStripDrawsNothing)
{
    LogWidget* w = Make("w");
    auto strip = MakeDigitStrip();
    auto screen = MakeScreen(20, 4);
    Graphics g(screen.get());
    // The last value is the smallest int, written as a difference because 2147483648 does not fit
    // an int. Its sign cannot be flipped without overflow.
    for (int n : {-1, -407, -2147483647 - 1})
        w->WriteNumberFromStrip(&g, n, 0, 0, strip.get(), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(PixelAt(screen.get(), x, y), 0xFF000000u);
}

TEST_F(WidgetTreeTest, CenteredLinesAndTheirRectangles)
{
    LogWidget* w = Make("w", 0, 0, 0, 100, 40);
    Log drawn;
    FixedFont font(&drawn);
    Graphics g;
    g.SetFont(&font);
    // Four characters of 7 pixels make 28, so x is (100 - 28) / 2 = 36. The given y is the
    // baseline; the rectangle starts 10 above it.
    EXPECT_EQ(w->WriteCenteredLine(&g, 20, "abcd"), Rect(36, 10, 28, 14));
    // The result covers text and shadow together. The shadow's box starts at (34, 13), so the
    // union runs from x 34 to 64 and y 10 to 27.
    EXPECT_EQ(w->WriteCenteredLineShadowed(&g, 20, "abcd", Color::White, Color::Black, Point(-2, 3)),
              Rect(34, 10, 30, 17));
    // The shadow is drawn before its text, so that the text ends up on top.
    EXPECT_EQ(drawn, (Log{"abcd@36,20", "abcd@34,23", "abcd@36,20"}));
}

}  // namespace
