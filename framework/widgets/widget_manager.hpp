// The root of the widget tree and the only entry of input into it: keyboard
// focus, the widget under the pointer, the mouse capture, key states, the
// stack of modal layers, the update pass and the screen draw.
#pragma once

#include <bitset>
#include <climits>
#include <functional>
#include <list>
#include <utility>
#include <vector>

#include "framework/base/rect.hpp"
#include "framework/widgets/widget_container.hpp"

namespace Orvo {

class Graphics;
class MemoryImage;
class WidgetHost;

// What a modal layer replaced, to be put back when it is removed.
struct PreModalInfo {
    Widget* mBaseModalWidget = nullptr;
    Widget* mPrevBaseModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    FlagsMod mPrevBelowModalFlagsMod;
};

constexpr int kNumKeyStates = 255;

class WidgetManager : public WidgetContainer {
public:
    explicit WidgetManager(WidgetHost* app);
    // Detaches the widgets still in the tree; they belong to others.
    ~WidgetManager() override;

    void DisableWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    // The manager's size is the destination rectangle plus its offset on
    // both sides; the rectangles map window pointer positions to the
    // logical screen.
    void SetScreenRects(const Rect& destRect, const Rect& srcRect);
    // Window position to logical position, truncating toward zero. Left
    // unchanged while the source rectangle has no size.
    void RemapMouse(int& x, int& y) const;

    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y, int clickCode);
    bool MouseUp(int x, int y, int clickCode);
    bool MouseExit(int x, int y);
    // Goes to the focus widget, not to the widget under the pointer.
    void MouseWheel(int delta);
    // Keys go to the focus widget, except while mKeysWait answers true:
    // then no press, release or typed character reaches any widget (the
    // record of held keys still follows them).
    bool KeyChar(char c);
    // `heldAlready`: the platform saw the key down before (its repeat),
    // which holds where the record here was cleared in the meantime (a
    // screen switch releases every key). `fromPad`: a game controller's
    // button pressed it.
    bool KeyDown(int key, bool heldAlready = false, bool fromPad = false);
    bool KeyUp(int key);
    bool KeysWait() const;
    // After a change of screens: the keys held back that are still down go
    // to the focus widget as held keys. Each update frame starts with it.
    void HandOnHeldBackKeys();
    // Releases every held button on the capturing widget.
    void ReleaseMouseButtons();
    void AppGotFocus();
    void AppLostFocus();

    // Pushes a modal layer: widgets below it get the modification (by
    // default: no mouse, no focus).
    void AddBaseModal(Widget* widget);
    void AddBaseModal(Widget* widget, const FlagsMod& belowFlagsMod);
    // Pops the layer of the widget and any layers whose widget is gone.
    void RemoveBaseModal(Widget* widget);

    // The enabled widget under the point (null over a disabled one), with
    // the point in its coordinates.
    Widget* GetWidgetAt(int x, int y, int* localX, int* localY);
    // The same, disabled widgets included.
    Widget* GetAnyWidgetAt(int x, int y, int* localX, int* localY);

    // One update pass; returns the root's dirty flag.
    bool UpdateFrame();
    bool UpdateFrameF(float fraction);
    // Draws the dirty top-level widgets into the screen image; true when
    // any was drawn.
    bool DrawScreen();

    // Queues a widget's overlay for drawing after the widgets of lower
    // priority; called by widgets while they draw.
    void DeferOverlay(Widget* widget, int priority);
    // Draws the queued overlays in priority order while the lowest queued
    // priority is below the limit.
    void FlushDeferredOverlayWidgets(int maxPriority);

    int GetWidgetFlags() const;
    void InitModalFlags(ModalFlags* flags) const;
    void HandleMousePosition(int x, int y);
    // Re-finds the widget under the pointer after the tree changed.
    void RefreshMouseOver();
    void MouseDrag(int x, int y);
    void SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod);

    Graphics* mCurG = nullptr;  // the screen's graphics while DrawScreen runs
    WidgetHost* mApp = nullptr;  // the application; null in tests
    MemoryImage* mImage = nullptr;  // the display's screen image
    std::vector<std::pair<Widget*, int>> mDeferredOverlayWidgets;
    int mMinDeferredOverlayPriority = INT_MAX;
    bool mHasFocus = true;  // the application has the focus
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;  // holds the mouse capture
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    FlagsMod mLostFocusFlagsMod;
    FlagsMod mBelowModalFlagsMod;
    FlagsMod mDefaultBelowModalFlagsMod{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
    std::list<PreModalInfo> mPreModalInfoList;  // oldest first
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseIn = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    int mDownButtons = 0;  // 1 left, 2 right, 4 middle
    bool mKeyDown[kNumKeyStates] = {};
    // The key of the KeyDown being handed out was held already: a repeat of
    // a held key, no new press.
    bool mKeyRepeat = false;
    // The last input was a game controller's button or an arrow key: the
    // pointer has not moved nor been pressed since. Widgets that the keys
    // can steer show where they are at once then.
    bool mKeysSteer = false;
    // The KeyDown being handed out came from a game controller's button.
    bool mKeyFromPad = false;
    // Set by the application: while it answers true (screens change) the
    // keys act on nothing.
    std::function<bool()> mKeysWait;
    std::bitset<kNumKeyStates> mKeyHeldBack;  // pressed while the keys waited
    int mDefaultFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP | WIDGETFLAGS_ALLOW_MOUSE |
                        WIDGETFLAGS_ALLOW_FOCUS;

private:
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    // Clears the over widget and sends it a leave.
    void DropOverWidget();
    void SendMouseUps(Widget* widget, int buttons);
    Widget* FindWidgetAt(WidgetContainer* node, int x, int y, int flags, int* localX, int* localY);
};

// The button bit of a click code: right 2, middle 4, anything else 1.
int ClickCodeButton(int clickCode);

}  // namespace Orvo
