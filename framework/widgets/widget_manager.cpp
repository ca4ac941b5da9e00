/*
 * Acts as the root of the widget tree: it routes pointer and key input to widgets and runs the
 * update and draw passes. Pointer events are hit-tested front to back, and the results drive
 * shared references to the widget under the pointer, the one that holds the pressed buttons and,
 * on a press, the one with the focus. A stack of modal layers sets which flags change for widgets
 * below the base modal widget, and both the hit test and the passes follow it. DrawScreen draws
 * dirty top-level widgets back to front, then the overlays they queued, by priority.
 */
#include "framework/widgets/widget_manager.hpp"

#include <algorithm>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_host.hpp"
#include "platform/window/keys.hpp"

namespace Orvo {

// Maps a click code to its bit in mDownButtons: negative codes give 2, CLICK_MIDDLE gives 4,
// everything else 1. Codes that share a bit count as one button, so a release is matched to its
// press by button, not by exact code.
int ClickCodeButton(int clickCode)
{
    if (clickCode < 0)
        return 2;
    if (clickCode == CLICK_MIDDLE)
        return 4;
    return 1;
}

// The root points at itself, so code that reaches the manager through a node's mWidgetManager also
// works on the root.
WidgetManager::WidgetManager(WidgetHost* app) : mApp(app) { mWidgetManager = this; }

WidgetManager::~WidgetManager()
{
    // The loop ends only on an empty list, so each call must take the front child out.
    while (!mWidgets.empty())
        RemoveWidget(mWidgets.front());
    mWidgetManager = nullptr;
}

// ---------------------------------------------------------------- references

void WidgetManager::EnterWidget(Widget* widget)
{
    // Set before the callback, so MouseEnter already sees the new state.
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mShowHandCursor)
        widget->ShowHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mShowHandCursor)
        widget->ShowHandCursor(false);
}

void WidgetManager::DropOverWidget()
{
    Widget* over = mOverWidget;
    if (over == nullptr)
        return;
    // Cleared before the leave is sent, so a MouseLeave handler that gets back here finds null and
    // causes no second leave.
    mOverWidget = nullptr;
    LeaveWidget(over);
}

// Sends one release per set bit, in the order left, right, middle: buttons 5 gives CLICK_LEFT,
// then CLICK_MIDDLE. It leaves mDownButtons and the capture to the caller.
void WidgetManager::SendMouseUps(Widget* widget, int buttons)
{
    static constexpr int kBits[3] = {1, 2, 4};
    static constexpr int kCodes[3] = {CLICK_LEFT, CLICK_RIGHT, CLICK_MIDDLE};
    for (int i = 0; i < 3; ++i) {
        if (buttons & kBits[i]) {
            widget->mIsDown = false;
            widget->MouseUp(mLastMouseX - widget->mX, mLastMouseY - widget->mY, kCodes[i]);
        }
    }
}

void WidgetManager::DisableWidget(Widget* widget)
{
    if (widget == nullptr)
        return;
    if (widget == mOverWidget)
        DropOverWidget();
    if (widget == mLastDownWidget) {
        // The capture and the mask are cleared before the releases go out, so a handler that
        // disables the widget again triggers no second round; the mask is copied first because
        // SendMouseUps still needs it.
        mLastDownWidget = nullptr;
        const int buttons = mDownButtons;
        mDownButtons = 0;
        SendMouseUps(widget, buttons);
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    // Only the reference goes; the layer's entry in mPreModalInfoList stays until RemoveBaseModal
    // pops it.
    if (widget == mBaseModalWidget)
        mBaseModalWidget = nullptr;
}

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    Widget* old = mFocusWidget;
    // During LostFocus no widget has the focus. If that handler sets one itself, the code below
    // still goes on to the widget asked for here.
    mFocusWidget = nullptr;
    if (old != nullptr)
        old->LostFocus();
    // Null or a widget of another manager ends with the old widget unfocused and nothing put in
    // its place by this call.
    if (widget != nullptr && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        // Without the application's focus the widget is only recorded; AppGotFocus sends its
        // GotFocus later.
        if (mHasFocus)
            widget->GotFocus();
    }
}

// ---------------------------------------------------------------- screen and flags

void WidgetManager::SetScreenRects(const Rect& destRect, const Rect& srcRect)
{
    // Counts the margin on both sides: a destination 800 wide at x 80 gives a width of 960.
    mWidth = destRect.mWidth + 2 * destRect.mX;
    mHeight = destRect.mHeight + 2 * destRect.mY;
    mMouseDestRect = destRect;
    mMouseSourceRect = srcRect;
}

void WidgetManager::RemapMouse(int& x, int& y) const
{
    // Before the screen rectangles are set there is nothing to scale by.
    if (mMouseSourceRect.mWidth == 0 || mMouseSourceRect.mHeight == 0)
        return;
    // Multiplies before dividing to keep precision, in 64 bits so the product can't overflow. With
    // a source at 0, 1600 wide, and a destination at 80, 800 wide, x 400 becomes 400 * 800 / 1600
    // + 80 = 280.
    x = int(int64_t(x - mMouseSourceRect.mX) * mMouseDestRect.mWidth / mMouseSourceRect.mWidth) + mMouseDestRect.mX;
    y = int(int64_t(y - mMouseSourceRect.mY) * mMouseDestRect.mHeight / mMouseSourceRect.mHeight) +
        mMouseDestRect.mY;
}

int WidgetManager::GetWidgetFlags() const
{
    return mHasFocus ? mDefaultFlags : mLostFocusFlagsMod.Apply(mDefaultFlags);
}

void WidgetManager::InitModalFlags(ModalFlags* flags) const
{
    flags->mOverFlags = GetWidgetFlags();
    // Derived from the over flags, so the lost-focus change applies below the modal widget too.
    flags->mUnderFlags = mBelowModalFlagsMod.Apply(flags->mOverFlags);
    // Children are walked back to front, so with a base modal widget a pass starts below it and
    // switches on reaching it.
    flags->mIsOver = mBaseModalWidget == nullptr;
}

// ---------------------------------------------------------------- hit test

Widget* WidgetManager::FindWidgetAt(WidgetContainer* node, int x, int y, int incoming, int* localX, int* localY)
{
    const int flags = node->mWidgetFlagsMod.Apply(incoming);
    bool belowModal = false;
    // The last child lies on top, so walking in reverse makes the first hit the topmost one.
    for (auto it = node->mWidgets.rbegin(); it != node->mWidgets.rend(); ++it) {
        Widget* child = *it;
        int childFlags = child->mWidgetFlagsMod.Apply(flags);
        if (belowModal)
            childFlags = mBelowModalFlagsMod.Apply(childFlags);
        // Tested before descending: a hidden child, or one without the mouse flag, takes its whole
        // subtree out of the search.
        if ((childFlags & WIDGETFLAGS_ALLOW_MOUSE) && child->mVisible) {
            // Grandchildren lie above the child and go first. The child's own rectangle is not
            // checked yet, so they can be hit even where they stick out of it.
            if (Widget* found = FindWidgetAt(child, x - child->mX, y - child->mY, childFlags, localX, localY))
                return found;
            // The inset rectangle is in the parent's coordinates, while IsPointVisible gets the
            // child's own. Right and bottom edges are exclusive: x 10 with width 20 covers 10 to
            // 29.
            const Rect inset = child->GetInsetRect();
            if (child->mMouseVisible && x >= inset.mX && x < inset.mX + inset.mWidth && y >= inset.mY &&
                y < inset.mY + inset.mHeight && child->IsPointVisible(x - child->mX, y - child->mY)) {
                if (localX != nullptr)
                    *localX = x - child->mX;
                if (localY != nullptr)
                    *localY = y - child->mY;
                return child;
            }
        }
        // Checked after the child was searched, so the modal widget and its subtree keep their
        // flags and only siblings further back get the below-modal change.
        if (child == mBaseModalWidget)
            belowModal = true;
    }
    return nullptr;
}

Widget* WidgetManager::GetAnyWidgetAt(int x, int y, int* localX, int* localY)
{
    return FindWidgetAt(this, x, y, GetWidgetFlags(), localX, localY);
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* localX, int* localY)
{
    Widget* widget = GetAnyWidgetAt(x, y, localX, localY);
    // The search does not go on past a disabled widget, so it still covers what lies behind it.
    // The local coordinates have been written even though the result is null.
    if (widget != nullptr && widget->mDisabled)
        return nullptr;
    return widget;
}

// ---------------------------------------------------------------- pointer

void WidgetManager::HandleMousePosition(int x, int y)
{
    // The old position is kept so that a repeated call at the same spot, as RefreshMouseOver
    // makes, sends no MouseMove to a widget already entered.
    const int lastX = mLastMouseX;
    const int lastY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int localX = 0;
    int localY = 0;
    Widget* widget = GetWidgetAt(x, y, &localX, &localY);
    if (widget != mOverWidget) {
        DropOverWidget();
        mOverWidget = widget;
        if (widget != nullptr) {
            EnterWidget(widget);
            widget->MouseMove(localX, localY);
        }
    } else if ((lastX != x || lastY != y) && widget != nullptr) {
        widget->MouseMove(localX, localY);
    }
}

void WidgetManager::RefreshMouseOver()
{
    if (mLastDownWidget != nullptr) {
        // While a widget holds the capture only a leave can happen.
        if (mOverWidget != nullptr && GetWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mLastDownWidget)
            DropOverWidget();
        return;
    }
    // Tests the resting pointer again, so widgets that appeared, moved or went away under it get
    // their enter and leave.
    if (mMouseIn)
        HandleMousePosition(mLastMouseX, mLastMouseY);
}

bool WidgetManager::MouseMove(int x, int y)
{
    // Only real movement takes steering from the keys; a move event at the same position leaves it
    // alone.
    if (x != mLastMouseX || y != mLastMouseY)
        mKeysSteer = false;
    if (mDownButtons != 0) {
        MouseDrag(x, y);
        return true;
    }
    mMouseIn = true;
    HandleMousePosition(x, y);
    return true;
}

void WidgetManager::MouseDrag(int x, int y)
{
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    // During a drag only the widget with the capture may count as under the pointer.
    if (mOverWidget != nullptr && mOverWidget != mLastDownWidget)
        DropOverWidget();
    Widget* down = mLastDownWidget;
    if (down == nullptr)
        return;
    const Point abs = down->GetAbsPos();
    down->MouseDrag(x - abs.mX, y - abs.mY);
    // The drag may have removed the widget; it then holds nothing.
    if (mLastDownWidget != down)
        return;
    Widget* hit = GetWidgetAt(x, y, nullptr, nullptr);
    // The captured widget is entered and left as the drag crosses its edge; other widgets get
    // neither.
    if (hit == down) {
        if (mOverWidget == nullptr) {
            mOverWidget = down;
            EnterWidget(down);
        }
    } else {
        DropOverWidget();
    }
}

bool WidgetManager::MouseDown(int x, int y, int clickCode)
{
    mKeysSteer = false;
    // Brings the hover state up to date first, so a press at a new place sends leave, enter and
    // move before MouseDown. The callbacks may change the tree, hence the fresh hit test below.
    HandleMousePosition(x, y);
    int localX = 0;
    int localY = 0;
    Widget* widget = GetWidgetAt(x, y, &localX, &localY);
    // A widget holding the capture takes every further press.
    if (mLastDownWidget != nullptr) {
        widget = mLastDownWidget;
        const Point abs = widget->GetAbsPos();
        localX = x - abs.mX;
        localY = y - abs.mY;
    }
    // Buttons add up: right pressed while left is held gives 1 | 2 = 3. A press on empty space
    // sets its bit too, so later moves go to MouseDrag, which stops there for lack of a captured
    // widget.
    mDownButtons |= ClickCodeButton(clickCode);
    mLastDownWidget = widget;
    if (widget != nullptr) {
        // The focus moves before MouseDown, so that handler can pass it on to another widget.
        if (widget->WantsFocus())
            SetFocus(widget);
        widget->mIsDown = true;
        widget->MouseDown(localX, localY, clickCode);
    }
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCode)
{
    const int bit = ClickCodeButton(clickCode);
    Widget* down = mLastDownWidget;
    if (down != nullptr && (mDownButtons & bit)) {
        // The capture lasts until the last button is up: from 3, releasing left leaves 2 and the
        // widget stays captured.
        mDownButtons &= ~bit;
        if (mDownButtons == 0)
            mLastDownWidget = nullptr;
        down->mIsDown = false;
        // The release is given relative to the widget's own position in its
        // parent, not to its absolute position as the press is.
        down->MouseUp(x - down->mX, y - down->mY, clickCode);
    } else {
        mDownButtons &= ~bit;
    }
    // Runs after the capture may have ended, so the widget now under the pointer is entered at
    // once.
    HandleMousePosition(x, y);
    return true;
}

bool WidgetManager::MouseExit(int, int)
{
    // Cleared first, so RefreshMouseOver does not enter a widget at the last position while the
    // pointer is outside. The capture is kept.
    mMouseIn = false;
    DropOverWidget();
    return true;
}

void WidgetManager::MouseWheel(int delta)
{
    // The wheel follows the keyboard focus, not the pointer.
    if (mFocusWidget != nullptr)
        mFocusWidget->MouseWheel(delta);
}

void WidgetManager::ReleaseMouseButtons()
{
    if (mLastDownWidget == nullptr || mDownButtons == 0)
        return;
    Widget* down = mLastDownWidget;
    const int buttons = mDownButtons;
    SendMouseUps(down, buttons);
    mDownButtons = 0;
    mLastDownWidget = nullptr;
}

// ---------------------------------------------------------------- keys and focus

bool WidgetManager::KeysWait() const { return mKeysWait && mKeysWait(); }

bool WidgetManager::KeyChar(char c)
{
    // Tab with Control held is kept from the focus widget yet reported as handled.
    if (c == KEYCODE_TAB && mKeyDown[KEYCODE_CONTROL])
        return true;
    if (mFocusWidget != nullptr && !KeysWait())
        mFocusWidget->KeyChar(c);
    return true;
}

bool WidgetManager::KeyDown(int key, bool heldAlready, bool fromPad)
{
    // Must be read before the key is marked down, or every press would look like a repeat. Codes
    // outside the table are not tracked but still reach the focus widget.
    mKeyRepeat = heldAlready || (key >= 0 && key < kNumKeyStates && mKeyDown[key]);
    mKeyFromPad = fromPad;
    if (key >= 0 && key < kNumKeyStates)
        mKeyDown[key] = true;
    // The arrow keys and any pad key switch steering to the keys until the pointer moves or
    // presses.
    if (fromPad || (key >= Platform::Vk::Left && key <= Platform::Vk::Down))
        mKeysSteer = true;
    // A press during the wait is noted here instead of delivered; HandOnHeldBackKeys passes it on
    // later.
    if (KeysWait() && key >= 0 && key < kNumKeyStates)
        mKeyHeldBack.set(size_t(key));
    if (mFocusWidget != nullptr && !KeysWait())
        mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    if (key >= 0 && key < kNumKeyStates) {
        // Done before any early return, so the table stays right for swallowed keys, and a key
        // released during the wait is not handed on later.
        mKeyDown[key] = false;
        mKeyHeldBack.reset(size_t(key));
    }
    if (key == KEYCODE_TAB && mKeyDown[KEYCODE_CONTROL])
        return true;
    if (mFocusWidget != nullptr && !KeysWait())
        mFocusWidget->KeyUp(key);
    return true;
}

void WidgetManager::AppGotFocus()
{
    if (mHasFocus)
        return;
    mHasFocus = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->GotFocus();
}

void WidgetManager::AppLostFocus()
{
    if (!mHasFocus)
        return;
    // Releases are sent while the focus widget still has the focus, since key-ups that happen in
    // another window may not arrive here and the keys would stay marked as held.
    for (int key = 0; key < kNumKeyStates; ++key) {
        if (mKeyDown[key])
            KeyUp(key);
    }
    mHasFocus = false;
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
}

// ---------------------------------------------------------------- modal layers

void WidgetManager::SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod)
{
    // The new layer is in force before any callback below runs.
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = belowFlagsMod;
    if (belowFlagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_MOUSE) {
        if (mOverWidget != nullptr && IsBelow(mOverWidget, widget))
            DropOverWidget();
        if (mLastDownWidget != nullptr && IsBelow(mLastDownWidget, widget)) {
            Widget* down = mLastDownWidget;
            const int buttons = mDownButtons;
            mLastDownWidget = nullptr;
            mDownButtons = 0;
            SendMouseUps(down, buttons);
        }
    }
    // No other widget is chosen here; RemoveBaseModal relies on the empty focus to give back the
    // saved one.
    if ((belowFlagsMod.mRemoveFlags & WIDGETFLAGS_ALLOW_FOCUS) && mFocusWidget != nullptr &&
        IsBelow(mFocusWidget, widget)) {
        Widget* focus = mFocusWidget;
        mFocusWidget = nullptr;
        focus->LostFocus();
    }
}

void WidgetManager::AddBaseModal(Widget* widget) { AddBaseModal(widget, mDefaultBelowModalFlagsMod); }

void WidgetManager::AddBaseModal(Widget* widget, const FlagsMod& belowFlagsMod)
{
    // Saved before SetBaseModal, which overwrites the modal fields and may drop the focus.
    PreModalInfo info;
    info.mBaseModalWidget = widget;
    info.mPrevBaseModalWidget = mBaseModalWidget;
    info.mPrevFocusWidget = mFocusWidget;
    info.mPrevBelowModalFlagsMod = mBelowModalFlagsMod;
    mPreModalInfoList.push_back(info);
    SetBaseModal(widget, belowFlagsMod);
}

void WidgetManager::RemoveBaseModal(Widget* widget)
{
    bool first = true;
    while (!mPreModalInfoList.empty()) {
        const PreModalInfo info = mPreModalInfoList.back();
        // Only the top layer can be removed; for any other widget the call does nothing. Later
        // rounds skip this check.
        if (first && info.mBaseModalWidget != widget)
            return;
        first = false;
        mPreModalInfoList.pop_back();
        // Going through SetBaseModal applies the restored layer's limits to the current hover,
        // capture and focus as well.
        SetBaseModal(info.mPrevBaseModalWidget, info.mPrevBelowModalFlagsMod);
        // The saved focus returns only if nothing has it now.
        if (mFocusWidget == nullptr && info.mPrevFocusWidget != nullptr) {
            mFocusWidget = info.mPrevFocusWidget;
            mFocusWidget->GotFocus();
        }
        // A layer whose widget has gone takes the layer under it along.
        if (info.mPrevBaseModalWidget != nullptr || mPreModalInfoList.empty())
            return;
    }
}

// ---------------------------------------------------------------- passes

void WidgetManager::HandOnHeldBackKeys()
{
    if (!mKeyHeldBack.any() || KeysWait())
        return;
    // Keys pressed while screens changed and held since reach the focus
    // widget now as held keys (a repeat, no new press): the cat runs on a
    // key held through the fade, and no menu goes on with it.
    for (int key = 0; key < kNumKeyStates; ++key) {
        if (!mKeyHeldBack.test(size_t(key)))
            continue;
        mKeyHeldBack.reset(size_t(key));
        // A key still held when no widget has the focus is dropped, as its bit is already cleared.
        if (mKeyDown[key] && mFocusWidget != nullptr) {
            mKeyRepeat = true;
            mFocusWidget->KeyDown(key);
        }
    }
}

bool WidgetManager::UpdateFrame()
{
    // Comes before the update pass, so widgets update with these keys already down.
    HandOnHeldBackKeys();
    ModalFlags flags;
    InitModalFlags(&flags);
    ++mUpdateCnt;
    mLastWMUpdateCount = mUpdateCnt;  // the root itself has no Update of its own
    UpdateAll(&flags);
    return mDirty;
}

// Does not advance mUpdateCnt or hand on held-back keys; both belong to UpdateFrame.
bool WidgetManager::UpdateFrameF(float fraction)
{
    ModalFlags flags;
    InitModalFlags(&flags);
    UpdateFAll(&flags, fraction);
    return mDirty;
}

bool WidgetManager::DrawScreen()
{
    ModalFlags flags;
    InitModalFlags(&flags);
    int dirtyCount = 0;
    for (const Widget* widget : mWidgets) {
        if (widget->mDirty)
            ++dirtyCount;
    }
    mDeferredOverlayWidgets.clear();
    mMinDeferredOverlayPriority = INT_MAX;

    Graphics g(mImage);
    // Points at a local, so it is valid only during this pass and is reset at the end.
    mCurG = &g;
    // The screen surface stays locked for the whole pass, so that the
    // drawing calls inside it do not each lock and unlock it again; only
    // what they draw counts as changed.
    DDImage* surfaceImage = dynamic_cast<DDImage*>(mImage);
    const bool locked = surfaceImage != nullptr && surfaceImage->HoldSurface();
    bool drewStuff = false;
    if (dirtyCount > 0) {
        Graphics screen(g);
        // The image starts at the destination rectangle's corner: with that at x 80, a widget at x
        // 100 is drawn at 20.
        screen.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
        const bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
        for (Widget* widget : mWidgets) {
            // Comes before the dirty test, so a modal widget that needs no drawing still switches
            // the flags for those above it.
            if (widget == mBaseModalWidget)
                flags.mIsOver = true;
            // A hidden widget keeps its dirty flag and is drawn in the first pass after it is
            // shown.
            if (!widget->mDirty || !widget->mVisible)
                continue;
            // A fresh copy for each widget keeps its translation and drawing state from reaching
            // the next.
            Graphics widgetGraphics(screen);
            widgetGraphics.SetFastStretch(!is3D);
            widgetGraphics.SetBilinear(is3D);
            widgetGraphics.Translate(widget->mX, widget->mY);
            widget->DrawAll(&flags, &widgetGraphics);
            widget->mDirty = false;
            drewStuff = true;
        }
    }
    // Runs even when nothing was dirty, and before the unlock, so overlays draw under the same
    // lock.
    FlushDeferredOverlayWidgets(INT_MAX);
    if (locked)
        surfaceImage->UnlockSurface();
    mCurG = nullptr;
    return drewStuff;
}

void WidgetManager::DeferOverlay(Widget* widget, int priority)
{
    mDeferredOverlayWidgets.emplace_back(widget, priority);
    // Kept current here so the flush knows its first priority without a search.
    mMinDeferredOverlayPriority = std::min(mMinDeferredOverlayPriority, priority);
}

// Draws the lowest priority first and equal ones in the order queued: A 5, B 1, C 5 with no limit
// gives B, then A, C.
void WidgetManager::FlushDeferredOverlayWidgets(int maxPriority)
{
    while (!mDeferredOverlayWidgets.empty()) {
        const int priority = mMinDeferredOverlayPriority;
        // Drawing an overlay may queue further ones; take this round's
        // entries out first.
        std::vector<Widget*> round;
        for (auto it = mDeferredOverlayWidgets.begin(); it != mDeferredOverlayWidgets.end();) {
            if (it->second == priority) {
                round.push_back(it->first);
                it = mDeferredOverlayWidgets.erase(it);
            } else {
                ++it;
            }
        }
        for (Widget* widget : round) {
            // Outside a draw pass there is nothing to draw on, and this round's entries are
            // dropped.
            if (mCurG == nullptr)
                break;
            Graphics g(*mCurG);
            g.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
            g.Translate(widget->mX, widget->mY);
            g.SetFastStretch(!g.destIs3D);
            g.SetBilinear(g.destIs3D);
            widget->DrawOverlay(&g, priority);
        }
        // Recomputed from what is left, including overlays queued while drawing; a new one with a
        // lower priority goes next.
        mMinDeferredOverlayPriority = INT_MAX;
        for (const auto& entry : mDeferredOverlayWidgets)
            mMinDeferredOverlayPriority = std::min(mMinDeferredOverlayPriority, entry.second);
        // Entries at or above the limit stay queued for a later flush.
        if (mMinDeferredOverlayPriority >= maxPriority)
            break;
    }
}

}  // namespace Orvo
