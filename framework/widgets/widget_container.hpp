// The node of the widget tree: an ordered list of child widgets, a
// rectangle, a dirty flag and the recursive update, draw and dirty-marking
// passes. The widget manager is the root; every other node is a widget.
#pragma once

#include <list>

#include "framework/base/point.hpp"
#include "framework/base/rect.hpp"

namespace Orvo {

class Graphics;
class Widget;
class WidgetManager;

// Widget flags, combined per widget on the way down the tree.
enum WidgetFlags : int {
    WIDGETFLAGS_UPDATE = 1,       // Update runs in the update pass
    WIDGETFLAGS_MARK_DIRTY = 2,   // marked dirty in every update pass
    WIDGETFLAGS_DRAW = 4,         // Draw runs in the draw pass
    WIDGETFLAGS_CLIP = 8,         // drawing is clipped to the rectangle
    WIDGETFLAGS_ALLOW_MOUSE = 16, // can be found under the pointer
    WIDGETFLAGS_ALLOW_FOCUS = 32, // can keep the keyboard focus
};

// Bits a node adds to and removes from the flags it inherits.
struct FlagsMod {
    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }

    int mAddFlags = 0;
    int mRemoveFlags = 0;
};

// The flag words of an update or draw pass: one for the widgets at or above
// the base modal widget, one for those below it.
struct ModalFlags {
    int GetFlags() const { return mIsOver ? mOverFlags : mUnderFlags; }

    int mOverFlags = 0;
    int mUnderFlags = 0;
    bool mIsOver = false;
};

// Applies a node's modification to both words for the life of the object and
// restores them afterwards; the is-over flag is left as the pass set it.
class AutoModalFlags {
public:
    AutoModalFlags(ModalFlags* flags, const FlagsMod& mod)
        : mFlags(flags), mOldOverFlags(flags->mOverFlags), mOldUnderFlags(flags->mUnderFlags)
    {
        flags->mOverFlags = mod.Apply(flags->mOverFlags);
        flags->mUnderFlags = mod.Apply(flags->mUnderFlags);
    }
    ~AutoModalFlags()
    {
        mFlags->mOverFlags = mOldOverFlags;
        mFlags->mUnderFlags = mOldUnderFlags;
    }
    AutoModalFlags(const AutoModalFlags&) = delete;
    AutoModalFlags& operator=(const AutoModalFlags&) = delete;

private:
    ModalFlags* mFlags;
    int mOldOverFlags;
    int mOldUnderFlags;
};

class WidgetContainer {
public:
    using WidgetList = std::list<Widget*>;

    WidgetContainer();
    // Frees the children list; the children themselves belong to others.
    virtual ~WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual Rect GetRect() const;
    // The two rectangles overlap (touching edges do not).
    virtual bool Intersects(const WidgetContainer* other) const;

    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(const Widget* widget) const;
    // The manager drops its references to a disabled or detached widget.
    virtual void DisableWidget(Widget* widget);
    // Removes every child, optionally their children too, optionally
    // deleting them.
    virtual void RemoveAllWidgets(bool deleteWidgets, bool recursive);
    virtual void SetFocus(Widget* widget);
    // a is met before b in a depth-first walk of this subtree (a node before
    // its children, children back to front); a widget is not below itself.
    virtual bool IsBelow(const Widget* a, const Widget* b) const;
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void SendToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    virtual Point GetAbsPos() const;
    virtual void MarkChildDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkChildDirtyWithBelow(WidgetContainer* child);
    virtual void MarkDirtyWithBelow();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(ModalFlags* flags);
    virtual void UpdateF(float fraction);
    virtual void UpdateFAll(ModalFlags* flags, float fraction);
    virtual void Draw(Graphics* g);
    // g is already translated to this node's position.
    virtual void DrawAll(ModalFlags* flags, Graphics* g);
    virtual void SysColorChangedAll();
    virtual void SysColorChanged();

    // Back to front: the first child is drawn first and lies lowest.
    WidgetList mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    // The position of the running update pass, kept here so that removals
    // and moves during the pass keep it valid.
    bool mUpdateIteratorModified = false;
    WidgetList::iterator mUpdateIterator;
    int mLastWMUpdateCount = 0;  // the manager's update count at the last Update
    int mUpdateCnt = 0;          // Update calls
    bool mDirty = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mHasAlpha = false;  // not opaque
    bool mClip = true;       // clip drawing to the rectangle when flag 8 is set
    FlagsMod mWidgetFlagsMod;
    int mPriority = 0;  // draw priority of the manager's overlays
    int mZOrder = 0;    // key of the child order

protected:
    // Inserts by z-order, searching from the given position.
    void InsertWidgetHelper(WidgetList::iterator where, Widget* widget);
    // Unlinks a child's node, first moving the update iterator off it.
    void UnlinkWidget(WidgetList::iterator node);
    WidgetList::iterator FindWidget(const WidgetContainer* widget);
    // Takes a child out of the order to re-insert it; null when not a child.
    bool MoveWidgetHelper(Widget* widget, WidgetList::iterator* next);
};

}  // namespace Orvo
