/*
 * Tests the manager's handling of input and drawing: pointer capture, hit testing, modal layers,
 * keyboard focus, coordinate remapping and the DrawScreen pass. Events go in with screen
 * coordinates, and the LogWidgets in the tree append the callbacks they get to a shared log that
 * is compared as text. The fixtures build on WidgetManagerTest: CaptureTest adds a nested widget,
 * ModalTest two siblings with one focused, DrawScreenTest an image to draw into. Hover, capture,
 * focus and the modal stack persist between calls, so the order of events within a test matters.
 */
#include "framework/widgets/widget_manager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/widgets/widget.hpp"
#include "tests/framework/graphics/dd_test_support.hpp"
#include "widget_test_support.hpp"

using namespace Orvo;
using namespace OrvoTest;

namespace {

// The widgets are declared last and so destroyed first, while the manager and the log they point
// to are still alive.
class WidgetManagerTest : public ::testing::Test {
protected:
    WidgetManagerTest() { manager.SetScreenRects(Rect(0, 0, 200, 100), Rect(0, 0, 200, 100)); }

    LogWidget* Make(const std::string& name, int x, int y, int w, int h)
    {
        widgets.push_back(std::make_unique<LogWidget>(&log, name, x, y, w, h));
        return widgets.back().get();
    }

    Log log;
    WidgetManager manager{nullptr};
    std::vector<std::unique_ptr<LogWidget>> widgets;
};

// A nested widget: "btn" at (10, 10) inside "panel" at (20, 20), so at
// (30, 30) on the screen; "other" at the right.
class CaptureTest : public WidgetManagerTest {
protected:
    CaptureTest()
    {
        panel = Make("panel", 20, 20, 100, 60);
        // The panel itself takes no mouse events but its child does, so a point on the panel
        // beside btn hits nothing.
        panel->mMouseVisible = false;
        btn = Make("btn", 10, 10, 30, 20);
        other = Make("other", 150, 0, 40, 40);
        panel->AddWidget(btn);
        manager.AddWidget(panel);
        manager.AddWidget(other);
        log.clear();
    }

    LogWidget* panel;
    LogWidget* btn;
    LogWidget* other;
};

TEST_F(CaptureTest, PressDragAndReleaseOutsideStayWithThePressedWidget)
{
    manager.MouseMove(35, 35);
    manager.MouseDown(36, 36, CLICK_LEFT);
    EXPECT_TRUE(btn->mIsDown);
    EXPECT_EQ(manager.mLastDownWidget, btn);
    // The pressed widget keeps getting offsets even outside its area: 160 - 30 = 130 and 10 - 30 =
    // -20. The widget now under the pointer hears nothing until the release.
    manager.MouseMove(160, 10);
    manager.MouseMove(165, 15);
    manager.MouseUp(165, 15, CLICK_LEFT);
    // Drags are relative to the widget's absolute position (30, 30); the
    // release is relative to its position in its parent (10, 10).
    EXPECT_EQ(log, (Log{"btn:Enter", "btn:Move 5,5", "btn:Move 6,6", "btn:Down 6,6 b0 c1", "btn:Drag 130,-20",
                        "btn:Leave", "btn:Drag 135,-15", "btn:Up 155,5 b0 c1", "other:Enter", "other:Move 15,15"}));
    EXPECT_FALSE(btn->mIsDown);
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    EXPECT_EQ(manager.mOverWidget, other);
}

TEST_F(CaptureTest, DraggingBackOverThePressedWidgetEntersItAgain)
{
    manager.MouseDown(35, 35, CLICK_LEFT);
    manager.MouseMove(160, 10);
    log.clear();
    manager.MouseMove(36, 36);
    // The drag is reported before the hover change, and no Move follows while the button is held.
    EXPECT_EQ(log, (Log{"btn:Drag 6,6", "btn:Enter"}));
    EXPECT_EQ(manager.mOverWidget, btn);
}

TEST_F(CaptureTest, SecondButtonGoesToTheCapturingWidget)
{
    manager.MouseDown(35, 35, CLICK_LEFT);
    log.clear();
    manager.MouseDown(160, 10, CLICK_RIGHT);
    manager.MouseUp(160, 10, CLICK_RIGHT);
    EXPECT_EQ(manager.mLastDownWidget, btn);  // the left button still holds it
    // The right button's bit is cleared again and the left one's, value 1, remains; the capture
    // ends when no bit is left.
    EXPECT_EQ(manager.mDownButtons, 1);
    // The press moves the pointer like any press, but the button goes to
    // the capturing widget with its absolute offset.
    EXPECT_EQ(log, (Log{"btn:Leave", "other:Enter", "other:Move 10,10", "btn:Down 130,-20 b1 c1",
                        "btn:Up 150,0 b1 c1"}));
    manager.MouseUp(160, 10, CLICK_LEFT);
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    EXPECT_EQ(manager.mDownButtons, 0);
}

TEST_F(CaptureTest, ReleaseOfAButtonNotHeldChangesNothingButThePointer)
{
    // No Up is sent because no press was recorded, yet the pointer position is still processed,
    // hence Enter and Move.
    manager.MouseUp(35, 35, CLICK_MIDDLE);
    EXPECT_EQ(log, (Log{"btn:Enter", "btn:Move 5,5"}));
}

TEST_F(CaptureTest, ReleaseMouseButtonsEndsEveryHeldButton)
{
    manager.MouseDown(35, 35, CLICK_LEFT);
    manager.MouseDown(35, 35, CLICK_MIDDLE);
    log.clear();
    // No position is passed in, so the Ups use the last known one: 35 - 10 = 25 on both axes,
    // relative to the parent.
    manager.ReleaseMouseButtons();
    EXPECT_EQ(log, (Log{"btn:Up 25,25 b0 c1", "btn:Up 25,25 b2 c1"}));
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    EXPECT_EQ(manager.mDownButtons, 0);
}

TEST_F(CaptureTest, RemovedWidgetLosesCaptureOverAndFocus)
{
    btn->mWantsFocus = true;
    manager.MouseDown(35, 35, CLICK_LEFT);
    EXPECT_EQ(manager.mFocusWidget, btn);
    log.clear();
    panel->RemoveWidget(btn);
    // The widget is told of all three losses in this order. The Up here already ends the press, so
    // the real release below reaches nobody.
    EXPECT_EQ(log, (Log{"btn:Leave", "btn:Up 25,25 b0 c1", "btn:LostFocus"}));
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    log.clear();
    manager.MouseUp(35, 35, CLICK_LEFT);
    EXPECT_EQ(log, Log{});
}

TEST_F(WidgetManagerTest, DisabledWidgetOnTopHidesTheOneBelow)
{
    LogWidget* below = Make("below", 0, 0, 50, 50);
    LogWidget* top = Make("top", 10, 10, 20, 20);
    manager.AddWidget(below);
    manager.AddWidget(top);
    top->SetDisabled(true);
    int lx = -1;
    int ly = -1;
    // A disabled widget still blocks the point, so the search does not go on to the one beneath.
    // GetAnyWidgetAt disregards the disabled state and gives the offset inside top, 15 - 10 = 5.
    EXPECT_EQ(manager.GetWidgetAt(15, 15, &lx, &ly), nullptr);
    EXPECT_EQ(manager.GetAnyWidgetAt(15, 15, &lx, &ly), top);
    EXPECT_EQ(lx, 5);
    EXPECT_EQ(ly, 5);
    EXPECT_EQ(manager.GetWidgetAt(40, 40, nullptr, nullptr), below);
}

TEST_F(WidgetManagerTest, HitTestHonoursInsetsAndInvisibleWidgets)
{
    LogWidget* w = Make("w", 10, 10, 20, 20);
    // The order is left, top, right, bottom. The widget spans 10 to 30, so hits count for x from
    // 12 to 25 and y from 13 to 24; x 26 and y 25 are the first misses.
    w->mMouseInsets = Insets{2, 3, 4, 5};
    manager.AddWidget(w);
    EXPECT_EQ(manager.GetWidgetAt(11, 15, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager.GetWidgetAt(12, 13, nullptr, nullptr), w);
    EXPECT_EQ(manager.GetWidgetAt(25, 24, nullptr, nullptr), w);
    EXPECT_EQ(manager.GetWidgetAt(26, 24, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager.GetWidgetAt(25, 25, nullptr, nullptr), nullptr);
    w->SetVisible(false);
    EXPECT_EQ(manager.GetWidgetAt(15, 15, nullptr, nullptr), nullptr);
}

TEST_F(WidgetManagerTest, DisablingAndEnablingUnderThePointer)
{
    LogWidget* w = Make("w", 0, 0, 50, 50);
    manager.AddWidget(w);
    manager.MouseMove(5, 5);
    w->SetDisabled(true);
    EXPECT_EQ(manager.mOverWidget, nullptr);
    // Enabling looks again at the last pointer position, so Enter and Move arrive without a new
    // mouse event.
    w->SetDisabled(false);
    EXPECT_EQ(manager.mOverWidget, w);
    EXPECT_EQ(log, (Log{"w:Enter", "w:Move 5,5", "w:Leave", "w:Enter", "w:Move 5,5"}));
}

class ModalTest : public WidgetManagerTest {
protected:
    ModalTest()
    {
        a = Make("A", 0, 0, 50, 50);
        dialog = Make("D", 60, 0, 50, 50);
        a->mWantsFocus = true;
        // Added first, so A lies below the dialog and a modal layer on the dialog shuts it out.
        manager.AddWidget(a);
        manager.AddWidget(dialog);
        manager.SetFocus(a);
        log.clear();
    }

    LogWidget* a;
    LogWidget* dialog;
};

TEST_F(ModalTest, WidgetsBelowAModalWidgetGetNoMouseNorFocusUntilItIsRemoved)
{
    // The focus holder lies below the new layer, so it loses the focus; the layer remembers it and
    // RemoveBaseModal gives it back.
    manager.AddBaseModal(dialog);
    EXPECT_EQ(log, (Log{"A:LostFocus"}));
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(manager.GetWidgetAt(10, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager.GetWidgetAt(70, 10, nullptr, nullptr), dialog);
    manager.MouseDown(10, 10, CLICK_LEFT);
    manager.MouseUp(10, 10, CLICK_LEFT);
    // Updates still run below the modal widget.
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"A:LostFocus", "A:Update", "D:Update"}));

    log.clear();
    manager.RemoveBaseModal(dialog);
    EXPECT_EQ(log, (Log{"A:GotFocus"}));
    EXPECT_EQ(manager.mFocusWidget, a);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_EQ(manager.GetWidgetAt(10, 10, nullptr, nullptr), a);
}

TEST_F(ModalTest, TheModalWidgetItselfKeepsThePointerAndTheFocus)
{
    manager.SetFocus(dialog);
    manager.MouseMove(70, 10);
    // The cut-off starts below the modal widget, so its own hover and focus stay.
    manager.AddBaseModal(dialog);
    EXPECT_EQ(manager.mOverWidget, dialog);
    EXPECT_EQ(manager.mFocusWidget, dialog);
}

TEST_F(ModalTest, FocusTakenDuringTheModalLayerIsKept)
{
    manager.AddBaseModal(dialog);
    manager.SetFocus(dialog);
    // A was saved as the focus to restore, but the dialog took the focus in the meantime and keeps
    // it.
    manager.RemoveBaseModal(dialog);
    EXPECT_EQ(manager.mFocusWidget, dialog);
    EXPECT_FALSE(a->mHasFocus);
}

TEST_F(ModalTest, RemovingANonTopLayerDoesNothing)
{
    LogWidget* second = Make("second", 120, 0, 20, 20);
    manager.AddWidget(second);
    manager.AddBaseModal(dialog);
    manager.AddBaseModal(second);
    // Layers form a stack: dialog is not on top, so the call is ignored and both records stay.
    // Removing second then uncovers dialog again.
    manager.RemoveBaseModal(dialog);
    EXPECT_EQ(manager.mBaseModalWidget, second);
    EXPECT_EQ(manager.mPreModalInfoList.size(), 2u);
    manager.RemoveBaseModal(second);
    EXPECT_EQ(manager.mBaseModalWidget, dialog);
    EXPECT_EQ(manager.GetWidgetAt(70, 10, nullptr, nullptr), dialog);
}

TEST_F(ModalTest, LayersWhoseWidgetWasDetachedUnwindTogether)
{
    LogWidget* second = Make("second", 120, 0, 20, 20);
    manager.AddWidget(second);
    manager.AddBaseModal(dialog);
    manager.AddBaseModal(second);
    manager.RemoveWidget(dialog);  // the newer record forgets it
    EXPECT_EQ(manager.mPreModalInfoList.back().mPrevBaseModalWidget, nullptr);
    // With dialog detached there is no modal widget to return to, so both records go in one call
    // and the focus saved by the older one, A, comes back.
    manager.RemoveBaseModal(second);
    EXPECT_TRUE(manager.mPreModalInfoList.empty());
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, a);
}

TEST_F(WidgetManagerTest, LosingTheApplicationFocusReleasesHeldKeysInOrder)
{
    LogWidget* w = Make("w", 0, 0, 10, 10);
    manager.AddWidget(w);
    manager.SetFocus(w);
    manager.KeyDown(200);
    manager.KeyDown(65);
    manager.KeyDown(16);
    log.clear();
    // The keys went down as 200, 65, 16 but are released by rising code, and before the focus is
    // reported lost, so the widget is not left with a key held.
    manager.AppLostFocus();
    EXPECT_EQ(log, (Log{"w:KeyUp 16", "w:KeyUp 65", "w:KeyUp 200", "w:LostFocus"}));
    for (int key : {16, 65, 200})
        EXPECT_FALSE(manager.mKeyDown[key]);

    // Focus given while the application is unfocused arrives on regaining it.
    LogWidget* v = Make("v", 20, 0, 10, 10);
    manager.AddWidget(v);
    log.clear();
    manager.SetFocus(v);
    EXPECT_EQ(log, (Log{"w:LostFocus"}));
    manager.AppGotFocus();
    EXPECT_EQ(log, (Log{"w:LostFocus", "v:GotFocus"}));
    manager.AppGotFocus();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(WidgetManagerTest, ControlTabReachesTheFocusOnlyAsKeyDown)
{
    LogWidget* w = Make("w", 0, 0, 10, 10);
    manager.AddWidget(w);
    manager.SetFocus(w);
    log.clear();
    manager.KeyDown(KEYCODE_CONTROL);
    manager.KeyDown(KEYCODE_TAB);
    // While Control is held, the character and the release of Tab are withheld; once it is up, the
    // same two events come through.
    manager.KeyChar('\t');
    manager.KeyUp(KEYCODE_TAB);
    manager.KeyUp(KEYCODE_CONTROL);
    manager.KeyChar('\t');
    manager.KeyUp(KEYCODE_TAB);
    EXPECT_EQ(log, (Log{"w:KeyDown 17", "w:KeyDown 9", "w:KeyUp 17", "w:KeyChar 9", "w:KeyUp 9"}));
}

TEST_F(WidgetManagerTest, TabMovesTheFocusToTheTabNeighbours)
{
    LogWidget* a = Make("A", 0, 0, 10, 10);
    LogWidget* b = Make("B", 20, 0, 10, 10);
    manager.AddWidget(a);
    manager.AddWidget(b);
    // The neighbours are linked by hand in both directions: Tab follows mTabNext, Shift with Tab
    // follows mTabPrev.
    a->mTabNext = b;
    b->mTabPrev = a;
    manager.SetFocus(a);
    manager.KeyDown(KEYCODE_TAB);
    EXPECT_EQ(manager.mFocusWidget, b);
    manager.KeyUp(KEYCODE_TAB);
    manager.KeyDown(KEYCODE_SHIFT);
    manager.KeyDown(KEYCODE_TAB);
    EXPECT_EQ(manager.mFocusWidget, a);
}

TEST_F(WidgetManagerTest, WheelGoesToTheFocusNotTheWidgetUnderThePointer)
{
    LogWidget* focus = Make("focus", 0, 0, 10, 10);
    LogWidget* under = Make("under", 50, 50, 10, 10);
    manager.AddWidget(focus);
    manager.AddWidget(under);
    manager.SetFocus(focus);
    manager.MouseMove(55, 55);
    log.clear();
    manager.MouseWheel(-120);
    EXPECT_EQ(log, (Log{"focus:Wheel -120"}));
}

TEST_F(WidgetManagerTest, FocusOnlyGoesToWidgetsOfThisManager)
{
    LogWidget* stray = Make("stray", 0, 0, 10, 10);
    // stray was not added to the manager, so the request is ignored without a callback.
    manager.SetFocus(stray);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(log, Log{});
}

TEST_F(WidgetManagerTest, LostFocusFlagsApplyWhileTheApplicationIsUnfocused)
{
    LogWidget* w = Make("w", 0, 0, 10, 10);
    manager.AddWidget(w);
    manager.mLostFocusFlagsMod.mRemoveFlags = WIDGETFLAGS_UPDATE;
    manager.AppLostFocus();
    manager.UpdateFrame();
    EXPECT_EQ(w->mUpdateCnt, 0);
    manager.AppGotFocus();
    manager.UpdateFrame();
    EXPECT_EQ(w->mUpdateCnt, 1);
}

TEST_F(WidgetManagerTest, DeletingAWidgetStillInTheTreeTakesItOut)
{
    // Made with plain new rather than Make because the test deletes it itself; the fixture's
    // unique_ptr would delete it a second time.
    auto* parent = new LogWidget(&log, "parent", 0, 0, 50, 50);
    LogWidget* child = Make("child", 5, 5, 10, 10);
    parent->AddWidget(child);
    manager.AddWidget(parent);
    manager.MouseMove(20, 20);
    manager.SetFocus(parent);
    manager.AddBaseModal(parent);
    EXPECT_EQ(manager.mOverWidget, parent);
    delete parent;
    EXPECT_TRUE(manager.mWidgets.empty());
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    // The parent does not own its children: the child outlives it, detached from both parent and
    // manager.
    EXPECT_EQ(child->mParent, nullptr);
    EXPECT_EQ(child->mWidgetManager, nullptr);
    manager.MouseMove(21, 21);
    manager.RemoveBaseModal(parent);
    EXPECT_TRUE(manager.mPreModalInfoList.empty());
}

TEST(WidgetManagerLifetime, WidgetsOutlivingTheManagerAreLeftDetached)
{
    Log log;
    LogWidget widget(&log, "w", 0, 0, 10, 10);
    {
        // The inner scope ends the manager's life before the widget's; its destructor detaches the
        // widget and takes the focus from it.
        WidgetManager manager(nullptr);
        manager.AddWidget(&widget);
        manager.SetFocus(&widget);
    }
    EXPECT_EQ(widget.mParent, nullptr);
    EXPECT_EQ(widget.mWidgetManager, nullptr);
    EXPECT_EQ(log, (Log{"w:GotFocus", "w:LostFocus"}));
}

TEST(WidgetManagerRemap, ScalesFromSourceToDestinationTruncatingTowardZero)
{
    WidgetManager manager(nullptr);
    int x = 37;
    int y = -5;
    manager.RemapMouse(x, y);  // no rectangles yet: unchanged
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, -5);

    manager.SetScreenRects(Rect(10, 20, 800, 600), Rect(0, 0, 400, 300));
    // The offset is counted on both sides: 800 + 2 * 10 = 820 and 600 + 2 * 20 = 640.
    EXPECT_EQ(manager.mWidth, 820);
    EXPECT_EQ(manager.mHeight, 640);
    x = 100;
    y = 50;
    // Points go from the second rectangle to the first: 100 * 800 / 400 + 10 = 210 and 50 * 600 /
    // 300 + 20 = 120.
    manager.RemapMouse(x, y);
    EXPECT_EQ(x, 210);
    EXPECT_EQ(y, 120);

    manager.SetScreenRects(Rect(0, 0, 3, 3), Rect(0, 0, 2, 2));
    x = -1;
    y = 3;
    manager.RemapMouse(x, y);
    EXPECT_EQ(x, -1);  // -1.5 toward zero
    EXPECT_EQ(y, 4);
}

class DrawScreenTest : public WidgetManagerTest {
protected:
    DrawScreenTest()
    {
        screen = MakeScreen(200, 100);
        manager.mImage = screen.get();
    }

    std::unique_ptr<MemoryImage> screen;
};

TEST_F(DrawScreenTest, DirtyWidgetsDrawTranslatedAndClippedToTheirParents)
{
    LogWidget* panel = Make("panel", 20, 20, 100, 60);
    panel->mFill = Color(255, 0, 0);
    // On the screen it starts at (110, 70) and would reach (150, 110), but the panel ends at (120,
    // 80); the pixel checks below sit on either side of that edge.
    LogWidget* child = Make("child", 90, 50, 40, 40);  // runs past the panel
    child->mFill = Color(0, 255, 0);
    panel->AddWidget(child);
    manager.AddWidget(panel);

    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(PixelAt(screen.get(), 20, 20), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(screen.get(), 110, 70), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(screen.get(), 119, 79), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(screen.get(), 120, 79), 0xFF000000u);
    EXPECT_EQ(PixelAt(screen.get(), 119, 80), 0xFF000000u);
    EXPECT_FALSE(panel->mDirty);
    EXPECT_FALSE(child->mDirty);
    EXPECT_EQ(log, (Log{"panel:Draw", "child:Draw"}));

    log.clear();
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_EQ(log, Log{});

    child->MarkDirty();
    // The mark passes up to the panel, which is repainted first, since its fill covers the child's
    // area.
    EXPECT_TRUE(panel->mDirty);
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (Log{"panel:Draw", "child:Draw"}));
}

TEST_F(DrawScreenTest, OnlyDirtyVisibleTopLevelWidgetsAreDrawn)
{
    LogWidget* a = Make("A", 0, 0, 10, 10);
    LogWidget* b = Make("B", 50, 0, 10, 10);
    LogWidget* hidden = Make("hidden", 80, 0, 10, 10);
    manager.AddWidget(a);
    manager.AddWidget(b);
    manager.AddWidget(hidden);
    hidden->SetVisible(false);
    manager.DrawScreen();
    log.clear();
    // A is clean and hidden is invisible, so B is drawn alone.
    b->MarkDirty();
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (Log{"B:Draw"}));
}

TEST_F(WidgetManagerTest, DrawScreenHoldsTheScreenSurfaceLockForTheWholePass)
{
    // The test needs a surface whose locks can be counted, so it draws into an image made from a
    // DisplayRig rather than the memory image of DrawScreenTest.
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    auto screen = MakeSurfaceImage(rig.dd.get(), 40, 20, std::vector<uint32_t>(40 * 20, 0));
    manager.mImage = screen.get();
    Platform::Surface* surface = screen->GetSurface();

    // Each widget notes whether the surface is locked while it draws.
    class LockProbe : public LogWidget {
    public:
        using LogWidget::LogWidget;
        void Draw(Graphics* g) override
        {
            lockedWhileDrawing.push_back(surface->LockCount() > 0);
            LogWidget::Draw(g);
        }
        // A local class cannot use the local variables of the function around it, so the surface
        // is handed in through this member.
        Platform::Surface* surface = nullptr;
        std::vector<bool> lockedWhileDrawing;
    };
    LockProbe a(&log, "A", 0, 0, 10, 10), b(&log, "B", 20, 0, 10, 10);
    for (LockProbe* probe : {&a, &b}) {
        probe->surface = surface;
        probe->mFill = Color(255, 0, 0);
        manager.AddWidget(probe);
    }
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(a.lockedWhileDrawing, std::vector<bool>{true});
    EXPECT_EQ(b.lockedWhileDrawing, std::vector<bool>{true});
    EXPECT_EQ(surface->LockCount(), 0);
    EXPECT_EQ(RawPixel(*screen, 25, 5), 0xFE0000u);  // the fills reached the surface (red as 254)

    // Nothing dirty: nothing drawn, and the surface is left unlocked.
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_EQ(surface->LockCount(), 0);
    // The probes are locals while the manager belongs to the fixture, so they are taken out before
    // they are destroyed.
    manager.RemoveWidget(&a);
    manager.RemoveWidget(&b);
}

// A widget that queues an overlay of its own while drawing.
class OverlayWidget : public LogWidget {
public:
    using LogWidget::LogWidget;
    void Draw(Graphics* g) override
    {
        LogWidget::Draw(g);
        // Queues the request; the manager calls DrawOverlay later in the same pass, with the
        // priority given here.
        mWidgetManager->DeferOverlay(this, mOverlayPriority);
    }
    void DrawOverlay(Graphics* g, int priority) override
    {
        Add("Overlay " + std::to_string(priority) + " at " + Pos(int(g->transX), int(g->transY)));
    }
    int mOverlayPriority = 0;
};

TEST_F(DrawScreenTest, OverlaysDrawBeforeWidgetsOfHigherPriority)
{
    auto low = std::make_unique<OverlayWidget>(&log, "low", 5, 6, 10, 10);
    low->mOverlayPriority = 0;
    auto high = Make("high", 50, 0, 10, 10);
    high->mPriority = 1;
    manager.AddWidget(low.get());
    manager.AddWidget(high);
    manager.DrawScreen();
    // The overlay of priority 0 is painted before the widget of priority 1, so that widget can
    // cover it. Its logged position is low's own origin, so the translation is set up again for
    // the overlay.
    EXPECT_EQ(log, (Log{"low:Draw", "low:Overlay 0 at 5,6", "high:Draw"}));
    manager.RemoveWidget(low.get());
}

}  // namespace
