/*
 * Holds what the objects of a tree share: their place under a parent, the focus among siblings,
 * the database images they use, and the loops that pass events to a whole list. PlaceInTree has to
 * come before any focus call, since the focus is a pointer kept in the parent. Pointer moves go to
 * the whole list and settle which child has the focus; presses, releases and the wheel then follow
 * that pointer from the root.
 */
#include "game/ui/object.hpp"

#include "game/ui/dtm_database.hpp"

// UseDtmImage notes a key once for each successful call, so an image taken twice is released
// twice.
sObject::~sObject()
{
    for (const std::string& key : mUsedImageKeys)
        ReleaseDtmImage(key);
}

void sObject::PlaceInTree(sObject* parentObject, ObjectList* owner)
{
    parent = parentObject;
    ownerList = owner;
}

bool sObject::TakeFocus()
{
    if (parent == nullptr)
        return false;
    parent->focusedChild = this;
    return true;
}

bool sObject::PassFocusTo(sObject* other)
{
    if (other == nullptr || other->parent != parent)
        return false;
    return other->TakeFocus();
}

Orvo::Image* sObject::UseDtmImage(const std::string& key)
{
    Orvo::Image* image = GetDtmImage(key);
    if (image != nullptr)
        mUsedImageKeys.push_back(key);
    return image;
}

// A sibling that holds the focus is asked to pass it on, and as PassFocusTo is virtual, a class
// can refuse; a free focus is simply taken.
bool sObject::ObtainFocus()
{
    if (parent == nullptr)
        return false;
    if (parent->focusedChild == this)
        return true;
    if (parent->focusedChild != nullptr)
        return parent->focusedChild->PassFocusTo(this);
    return TakeFocus();
}

sObject* FindObjectByName(const std::string& name, const ObjectList& list)
{
    for (const auto& object : list) {
        if (object != nullptr && object->name == name)
            return object.get();
    }
    return nullptr;
}

std::string GetPropertyValue(const std::string& name, const sObject* object)
{
    for (const ObjectProperty& property : object->properties) {
        if (property.name == name)
            return property.value;
    }
    return std::string();
}

// The loop fixes the order from the front, so a parent goes before its children, and a destructor
// must not use its parent.
void DestroyObjectList(ObjectList& list)
{
    for (auto& object : list)
        object.reset();
    list.clear();
}

// Both edges count: with rx 10 and width 5, x from 10 to 15 lies inside.
bool PointInRect(int rx, int ry, int width, int height, int x, int y)
{
    // Summed in 64 bits: a rectangle far out must not wrap.
    return rx <= x && int64_t(x) <= int64_t(rx) + width && ry <= y && int64_t(y) <= int64_t(ry) + height;
}

void AttachObjectList(ObjectList& list, sListener* listener)
{
    for (size_t i = 0; i < list.size(); ++i) {
        sObject* object = list[i].get();
        object->SetIndex(int(i));
        // Buttons lay out their cells and hit rectangle in this call, so properties must have been
        // read before the list is attached.
        object->SetListener(listener);
        object->TakeFocus();
    }
}

void UpdateObjectList(ObjectList& list, int updateCount)
{
    for (auto& object : list)
        object->Update(updateCount);
}

void DrawObjectList(ObjectList& list, Orvo::Graphics* g)
{
    for (auto& object : list)
        object->Draw(g);
}

void RouteMouseMove(ObjectList& list, int x, int y)
{
    // Where siblings overlap under the pointer, the later one asks last and normally ends up with
    // the focus, matching the drawing order.
    for (auto& object : list) {
        object->MouseMove(x, y);
        object->CheckMouseLeave(x, y);
    }
}

namespace {

// Only the root's own focused child is returned; a focus held deeper in the tree is not followed.
sObject* RootFocus(ObjectList& list) { return list.empty() ? nullptr : list[0]->FocusedChild(); }

}  // namespace

bool RouteMouseDown(ObjectList& list, int x, int y, int clickCount)
{
    sObject* focus = RootFocus(list);
    return focus != nullptr && focus->MouseDown(x, y, clickCount);
}

bool RouteMouseUp(ObjectList& list, int x, int y, int clickCount)
{
    sObject* focus = RootFocus(list);
    return focus != nullptr && focus->MouseUp(x, y, clickCount);
}

void RouteMouseWheel(ObjectList& list, int x, int y, int delta)
{
    if (sObject* focus = RootFocus(list))
        focus->MouseWheel(x, y, delta);
}

void RouteKeyDown(ObjectList& list, int keyCode)
{
    // Handlers must not add or remove objects of the list, which would invalidate this loop.
    for (auto& object : list)
        object->KeyDown(keyCode);
}

void RouteKeyUp(ObjectList& list, int keyCode)
{
    for (auto& object : list)
        object->KeyUp(keyCode);
}

void RouteKeyChar(ObjectList& list, char c)
{
    for (auto& object : list)
        object->KeyChar(c);
}
