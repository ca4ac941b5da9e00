/*
 * Keeps the children of a tree node in one list, placed by mZOrder, and runs update, drawing and
 * redraw requests over it. Drawing goes from the front of the list to its end, so later siblings
 * appear on top. Redraw requests climb through mParent to the root, which alone works out which
 * overlapping siblings must be redrawn; drawing then clears the flags. Update passes keep their
 * position in mUpdateIterator, which code that takes a node out must move on first. Adding and
 * removing also link or unlink the whole subtree with the manager.
 */
#include "framework/widgets/widget_container.hpp"

#include <algorithm>

#include "framework/graphics/graphics.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"

namespace Orvo {

// Starting at the end gives the iterator a defined value, since UnlinkWidget and MoveWidgetHelper
// compare it with nodes even before the first update pass.
WidgetContainer::WidgetContainer() : mUpdateIterator(mWidgets.end()) {}

WidgetContainer::~WidgetContainer() = default;

Rect WidgetContainer::GetRect() const { return Rect(mX, mY, mWidth, mHeight); }

bool WidgetContainer::Intersects(const WidgetContainer* other) const
{
    // The comparisons are strict, so rectangles that only touch do not intersect: one covering x 0
    // to 9 and one starting at x 10 are apart.
    return other->mX < mX + mWidth && mX < other->mX + other->mWidth && other->mY < mY + mHeight &&
           mY < other->mY + other->mHeight;
}

WidgetContainer::WidgetList::iterator WidgetContainer::FindWidget(const WidgetContainer* widget)
{
    return std::find_if(mWidgets.begin(), mWidgets.end(),
                        [widget](const Widget* w) { return static_cast<const WidgetContainer*>(w) == widget; });
}

bool WidgetContainer::HasWidget(const Widget* widget) const
{
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

// Walks forward while the nodes sort below the widget; at the first node
// that does not, the widget goes in front of it when the node before it does
// not sort above the widget. Otherwise the walk turns back and the widget
// goes after the first node (walking backward) that it does not sort below.
void WidgetContainer::InsertWidgetHelper(WidgetList::iterator where, Widget* widget)
{
    // Equal values are ordered by the starting point. Adding 1 to the list 0, 1, 1, 3 from the end
    // puts it after the last 1, on top of its equals; from the beginning it lands before the first
    // 1, beneath them.
    const int z = widget->mZOrder;
    auto it = where;
    while (it != mWidgets.end()) {
        if ((*it)->mZOrder >= z) {
            if (it == mWidgets.begin() || (*std::prev(it))->mZOrder <= z) {
                mWidgets.insert(it, widget);
                return;
            }
            break;
        }
        ++it;
    }
    if (mWidgets.empty()) {
        mWidgets.push_back(widget);
        return;
    }
    // The end is not a node, so the backward walk starts at the last one.
    if (it == mWidgets.end())
        --it;
    for (;;) {
        if (!(z < (*it)->mZOrder)) {
            mWidgets.insert(std::next(it), widget);
            return;
        }
        if (it == mWidgets.begin()) {
            mWidgets.push_front(widget);
            return;
        }
        --it;
    }
}

void WidgetContainer::UnlinkWidget(WidgetList::iterator node)
{
    // Erasing the node would leave a running update pass with a dead iterator. It moves to the
    // next node, and the flag tells the pass not to step again, which would skip a sibling.
    if (mUpdateIterator == node) {
        ++mUpdateIterator;
        mUpdateIteratorModified = true;
    }
    mWidgets.erase(node);
}

void WidgetContainer::AddWidget(Widget* widget)
{
    if (widget == nullptr || HasWidget(widget))
        return;
    // Starting from the end puts the new widget above siblings with the same mZOrder.
    InsertWidgetHelper(mWidgets.end(), widget);
    // Both links are set before the calls below: AddedToManager may use them, and the redraw
    // request travels through mParent.
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager != nullptr) {
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyWithBelow();
        mWidgetManager->RefreshMouseOver();
    }
    MarkDirty();
}

// Detaches a widget and its subtree from the manager, deepest first.
static void DetachFromManager(Widget* widget)
{
    WidgetManager* manager = widget->mWidgetManager;
    if (manager == nullptr)
        return;
    // A child's detachment can run user code; copy the list first.
    const WidgetContainer::WidgetList children = widget->mWidgets;
    for (Widget* child : children)
        DetachFromManager(child);
    // The manager lets go of the widget while the widget still points to it.
    manager->DisableWidget(widget);
    // The saved modal states may name this widget as the one to return to; clearing them avoids a
    // dangling pointer once it is deleted.
    for (PreModalInfo& info : manager->mPreModalInfoList) {
        if (info.mPrevBaseModalWidget == widget)
            info.mPrevBaseModalWidget = nullptr;
        if (info.mPrevFocusWidget == widget)
            info.mPrevFocusWidget = nullptr;
    }
    widget->RemovedFromManager(manager);
    // Needs mParent, which RemoveWidget clears only after this function: the request goes up
    // through it so that the uncovered area is redrawn.
    widget->MarkChildDirtyWithBelow(widget);
    widget->mWidgetManager = nullptr;
}

// Unlinks without deleting; the caller still owns the widget. Null or a widget that is not a
// direct child is ignored.
void WidgetContainer::RemoveWidget(Widget* widget)
{
    if (widget == nullptr || !HasWidget(widget))
        return;
    DetachFromManager(widget);
    widget->mParent = nullptr;
    // The detachment may already have taken it out (a removed dialog takes
    // its buttons with it); look the node up again.
    auto node = FindWidget(widget);
    if (node != mWidgets.end())
        UnlinkWidget(node);
}

void WidgetContainer::DisableWidget(Widget*) {}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    // Takes the front node afresh each time instead of iterating, because a removal can run code
    // that takes out other children too.
    while (!mWidgets.empty()) {
        Widget* child = mWidgets.front();
        RemoveWidget(child);
        // Comes before the delete, since the destructor does not delete children but only clears
        // their parent link.
        if (recursive)
            child->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets)
            delete child;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

// The walk of IsBelow: 1 when a is met first, -1 when b is, 0 for neither.
static int WalkForBelow(const WidgetContainer* node, const Widget* a, const Widget* b)
{
    // A parent is met before its children, so it counts as below them, and a whole subtree comes
    // before the next sibling.
    for (const Widget* child : node->mWidgets) {
        // A widget is not below itself.
        if (child == b)
            return -1;
        if (child == a)
            return 1;
        if (int found = WalkForBelow(child, a, b); found != 0)
            return found;
    }
    return 0;
}

// The first one met decides: when only a is in this tree the result is true, and when neither is
// it is false.
bool WidgetContainer::IsBelow(const Widget* a, const Widget* b) const { return WalkForBelow(this, a, b) == 1; }

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mWidgets) {
        // With the flag already set, the child's own MarkDirty returns at once in MarkChildDirty,
        // so no sibling search is run for each node.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

bool WidgetContainer::MoveWidgetHelper(Widget* widget, WidgetList::iterator* next)
{
    auto node = FindWidget(widget);
    if (node == mWidgets.end())
        return false;
    // Same care for a running update pass as in UnlinkWidget. The widget keeps its parent and
    // manager, so the caller must insert it again.
    if (mUpdateIterator == node) {
        ++mUpdateIterator;
        mUpdateIteratorModified = true;
    }
    *next = mWidgets.erase(node);
    return true;
}

void WidgetContainer::BringToFront(Widget* widget)
{
    WidgetList::iterator next;
    if (!MoveWidgetHelper(widget, &next))
        return;
    // The front is only that of its own mZOrder: a widget with 0 still stays beneath a sibling
    // with 1.
    InsertWidgetHelper(mWidgets.end(), widget);
    widget->OrderInManagerChanged();
}

void WidgetContainer::SendToBack(Widget* widget)
{
    WidgetList::iterator next;
    if (!MoveWidgetHelper(widget, &next))
        return;
    InsertWidgetHelper(mWidgets.begin(), widget);
    widget->OrderInManagerChanged();
}

void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    // Checked before the widget is taken out, so a bad reference leaves the list untouched. A
    // widget cannot be its own reference, as it would no longer be found after removal.
    if (widget == reference || !HasWidget(reference))
        return;
    WidgetList::iterator next;
    if (!MoveWidgetHelper(widget, &next))
        return;
    // The reference is only a starting point; a widget whose mZOrder does not fit there is carried
    // on to where it does.
    InsertWidgetHelper(FindWidget(reference), widget);
    widget->OrderInManagerChanged();
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    if (widget == reference || !HasWidget(reference))
        return;
    WidgetList::iterator next;
    if (!MoveWidgetHelper(widget, &next))
        return;
    // Starts at the node after the reference, so among equal mZOrder values the widget lands
    // directly above it.
    InsertWidgetHelper(std::next(FindWidget(reference)), widget);
    widget->OrderInManagerChanged();
}

Point WidgetContainer::GetAbsPos() const
{
    if (mParent == nullptr)
        return Point(mX, mY);
    // Adds the offsets up to the root: a child at (5, 5) in a dialog at (100, 50) under a root at
    // (0, 0) gives (105, 55).
    Point p = mParent->GetAbsPos();
    return Point(p.mX + mX, p.mY + mY);
}

// A redraw request travels up to the root; the root decides which siblings
// are redrawn with the child.
void WidgetContainer::MarkChildDirty(WidgetContainer* child)
{
    // Besides saving work, this ends the recursion between siblings that overlap each other.
    if (child->mDirty)
        return;
    MarkDirty();
    child->mDirty = true;
    if (mParent != nullptr)
        return;
    // What lies below shows through such a child, so it has to be redrawn first.
    if (child->mHasAlpha) {
        MarkChildDirtyWithBelow(child);
        return;
    }
    auto node = FindWidget(child);
    if (node == mWidgets.end())
        return;
    // Drawing the child paints over whatever overlaps it from above, so those siblings must be
    // drawn again after it.
    for (auto it = std::next(node); it != mWidgets.end(); ++it) {
        Widget* above = *it;
        if (above->mVisible && above->Intersects(child))
            MarkChildDirty(above);
    }
}

void WidgetContainer::MarkDirty()
{
    if (mParent != nullptr)
        mParent->MarkChildDirty(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkChildDirtyWithBelow(WidgetContainer* child)
{
    MarkDirtyWithBelow();
    // Set before the walks below, so that a sibling's request leading back to this child stops in
    // MarkChildDirty.
    child->mDirty = true;
    if (mParent != nullptr)
        return;
    auto node = FindWidget(child);
    if (node == mWidgets.end())
        return;
    // Below: redraw what shows through, ending at the first opaque widget
    // that covers the child's whole on-screen area.
    const Rect area = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    for (auto it = node; it != mWidgets.begin();) {
        --it;
        Widget* below = *it;
        if (!below->mVisible)
            continue;
        // Two opposite corners are enough to test a rectangle. The -1 gives the last pixel inside,
        // since Contains excludes the far edges: an area at 0 with width 10 ends at 9.
        if (!below->mHasTransparencies && !below->mHasAlpha &&
            below->Contains(area.mX, area.mY) &&
            below->Contains(area.mX + area.mWidth - 1, area.mY + area.mHeight - 1)) {
            below->MarkDirty();
            break;
        }
        if (below->Intersects(child))
            MarkChildDirty(below);
    }
    for (auto it = std::next(node); it != mWidgets.end(); ++it) {
        Widget* above = *it;
        if (above->mVisible && above->Intersects(child))
            MarkChildDirty(above);
    }
}

void WidgetContainer::MarkDirtyWithBelow()
{
    if (mParent != nullptr)
        mParent->MarkChildDirtyWithBelow(this);
    else
        mDirty = true;
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets) {
        // Each child gets its manager before its own handler runs, which passes it on to the next
        // level.
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    // Iterates over a copy because the handlers can change the real list.
    const WidgetList children = mWidgets;
    for (Widget* child : children) {
        manager->DisableWidget(child);
        child->RemovedFromManager(manager);
        child->mWidgetManager = nullptr;
    }
}

void WidgetContainer::Update() { ++mUpdateCnt; }

void WidgetContainer::UpdateAll(ModalFlags* flags)
{
    AutoModalFlags autoFlags(flags, mWidgetFlagsMod);
    const int f = flags->GetFlags();
    if (f & WIDGETFLAGS_MARK_DIRTY)
        MarkDirty();
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr)
        return;
    // A node met again after a move in the same pass does not update twice.
    if ((f & WIDGETFLAGS_UPDATE) && mLastWMUpdateCount != manager->mUpdateCnt) {
        // Stamped before the call, so that Update running into this node again does not repeat it.
        mLastWMUpdateCount = manager->mUpdateCnt;
        Update();
    }
    // The position is a member rather than a local so that removing or moving a child during its
    // own update can correct it.
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        // Raised at the base modal widget and not lowered in this loop, so siblings after it are
        // also treated as over it.
        if (child == manager->mBaseModalWidget)
            flags->mIsOver = true;
        child->UpdateAll(flags);
        // The child is not touched after its update, since it may have been removed or deleted by
        // then.
        if (!mUpdateIteratorModified)
            ++mUpdateIterator;
    }
    // If this pass ran inside another pass over the same list, the iterator now stands at the end;
    // the flag keeps the outer loop from stepping past it.
    mUpdateIteratorModified = true;
}

void WidgetContainer::UpdateF(float) {}

void WidgetContainer::UpdateFAll(ModalFlags* flags, float fraction)
{
    AutoModalFlags autoFlags(flags, mWidgetFlagsMod);
    // Unlike UpdateAll, there is no guard against a second call in the same pass, and nodes
    // without a manager are updated too.
    if (flags->GetFlags() & WIDGETFLAGS_UPDATE)
        UpdateF(fraction);
    const Widget* baseModal = mWidgetManager != nullptr ? mWidgetManager->mBaseModalWidget : nullptr;
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        if (child == baseModal)
            flags->mIsOver = true;
        child->UpdateFAll(flags, fraction);
        if (!mUpdateIteratorModified)
            ++mUpdateIterator;
    }
    mUpdateIteratorModified = true;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(ModalFlags* flags, Graphics* g)
{
    WidgetManager* manager = mWidgetManager;
    // The manager is asked to flush deferred overlays before a node of higher priority than the
    // lowest of them is drawn.
    if (manager != nullptr && mPriority > manager->mMinDeferredOverlayPriority)
        manager->FlushDeferredOverlayWidgets(mPriority);
    AutoModalFlags autoFlags(flags, mWidgetFlagsMod);
    const int f = flags->GetFlags();
    // Starts at (0, 0) because the parent has already translated g to this node's origin. It is
    // applied before PushState, so it still holds for the children.
    if (mClip && (f & WIDGETFLAGS_CLIP))
        g->IntersectClipRect(0, 0, mWidth, mHeight);
    if (mWidgets.empty()) {
        if (f & WIDGETFLAGS_DRAW)
            Draw(g);
        return;
    }
    if (f & WIDGETFLAGS_DRAW) {
        // Keeps state changes made by Draw from reaching the children. The leaf case above needs
        // no such step, as nothing is drawn there after it.
        g->PushState();
        Draw(g);
        g->PopState();
    }
    const Widget* baseModal = manager != nullptr ? manager->mBaseModalWidget : nullptr;
    for (Widget* child : mWidgets) {
        if (!child->mVisible)
            continue;
        if (child == baseModal)
            flags->mIsOver = true;
        // Each child draws with its own copy, so its translation does not add up with that of the
        // next sibling.
        Graphics childGraphics(*g);
        childGraphics.Translate(child->mX, child->mY);
        child->DrawAll(flags, &childGraphics);
        child->mDirty = false;
    }
}

void WidgetContainer::SysColorChangedAll()
{
    SysColorChanged();
    // The node itself is told first, then its subtree, hidden children included.
    for (Widget* child : mWidgets)
        child->SysColorChangedAll();
}

void WidgetContainer::SysColorChanged() {}

}  // namespace Orvo
