/*
 * Lets the arrow keys walk over the controls of an object list and a press key operate the one in
 * focus. An arrow key becomes a direction, which either works inside the focused list box or bar
 * or moves the focus to the best control that way. The focus counts only while it is shown: a
 * moving pointer hides it, and the next arrow key brings it up afresh. Moving, pressing and
 * drawing all ask Current first, so they agree on which control is meant.
 */
#include "game/ui/key_focus.hpp"

#include <algorithm>
#include <cstdlib>

#include "framework/base/rect.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/ui/list_box.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object_bar.hpp"
#include "platform/window/keys.hpp"

namespace {

// A tenth of a bar's range a press of left or right.
constexpr float kBarStep = 0.1f;

// Buttons use their hit area, which may differ from the object's rectangle. Other sizes are taken
// as absolute, since TakesKeyFocus admits a bar of any width but 0.
Orvo::Rect ControlRect(const sObject* object)
{
    if (const auto* button = dynamic_cast<const sObjButton*>(object))
        return button->HitRect();
    return Orvo::Rect(object->x, object->y, std::abs(object->width), std::abs(object->height));
}

// Twice the centre, so that halves stay whole.
int CentreX2(const Orvo::Rect& r) { return 2 * r.mX + r.mWidth; }
// For a top of 10 and a height of 5 this is 25, where the centre itself would be 12.5.
int CentreY2(const Orvo::Rect& r) { return 2 * r.mY + r.mHeight; }

}  // namespace

// One key moves along one axis only, with up as -1 because y grows downwards. Any other key sets
// both to 0 and returns false.
bool ArrowDirection(int key, int& dx, int& dy)
{
    namespace Vk = Platform::Vk;
    dx = key == Vk::Left ? -1 : key == Vk::Right ? 1 : 0;
    dy = key == Vk::Up ? -1 : key == Vk::Down ? 1 : 0;
    return dx != 0 || dy != 0;
}

bool IsFocusPressKey(int key) { return key == Platform::Vk::Return || key == Platform::Vk::Space; }

bool IsBackKey(int key) { return key == Platform::Vk::Escape || key == Platform::Vk::BrowserBack; }

// Whether a control can be operated by keys now: it is asked again on each use, so a button that
// gets disabled or a list that becomes empty drops out without being told.
bool TakesKeyFocus(const sObject* object)
{
    if (object == nullptr || !object->IsVisible())
        return false;
    if (const auto* button = dynamic_cast<const sObjButton*>(object))
        return button->State() != sObjButton::STATE_DISABLED && button->HitRect().mWidth > 0 &&
               button->HitRect().mHeight > 0;
    if (const auto* bar = dynamic_cast<const sObjectBar*>(object))
        return bar->IsInteractive() && bar->width != 0;
    if (const auto* listBox = dynamic_cast<const sListBox*>(object))
        return !listBox->Items().empty() && listBox->LineHeight() > 0;
    return false;
}

// The objects in mAlso need only be visible, whatever their kind.
bool KeyFocus::Takes(const sObject* object) const
{
    return TakesKeyFocus(object) ||
           (object != nullptr && object->IsVisible() && std::find(mAlso.begin(), mAlso.end(), object) != mAlso.end());
}

void KeyFocus::FocusOn(sObject* object)
{
    if (auto* old = dynamic_cast<sListBox*>(const_cast<sObject*>(mFocus)); old != nullptr && old != object)
        old->HoverItem(-1);
    mFocus = object;
    if (auto* listBox = dynamic_cast<sListBox*>(object))
        listBox->HoverItem(std::max(listBox->Selected(), 0));
}

// The focused object counts only if it is found in the given list and still takes the focus;
// otherwise the result is null, and Move starts anew.
sObject* KeyFocus::Current(const ObjectList& list) const
{
    if (!mShown || mFocus == nullptr)
        return nullptr;
    for (const auto& object : list)
        if (object.get() == mFocus)
            return Takes(object.get()) ? object.get() : nullptr;
    return nullptr;
}

void KeyFocus::Move(ObjectList& list, int dx, int dy, const char* first)
{
    sObject* current = Current(list);
    // The first arrow key after the focus was hidden only shows it, without a step in the key's
    // direction. If no control takes the focus, it stays hidden.
    if (current == nullptr) {
        // Shown afresh: on the named control, else the first of the tree.
        sObject* start = first != nullptr ? FindObjectByName(first, list) : nullptr;
        if (!Takes(start)) {
            auto it = std::find_if(list.begin(), list.end(), [this](const auto& o) { return Takes(o.get()); });
            start = it != list.end() ? it->get() : nullptr;
        }
        FocusOn(start);
        mShown = start != nullptr;
        return;
    }
    if (auto* listBox = dynamic_cast<sListBox*>(current); listBox != nullptr && dx == 0) {
        // The pointer may have lit another line, or none, meanwhile.
        const int from = listBox->Hover() >= 0 ? listBox->Hover() : std::max(listBox->Selected(), 0);
        if (from + dy >= 0 && from + dy < int(listBox->Items().size())) {
            listBox->HoverItem(from + dy);
            return;
        }
        // Past its first or last line: on to the control that way.
    }
    // Left and right always change the bar, even at its ends, so the focus leaves a bar only by up
    // or down.
    if (auto* bar = dynamic_cast<sObjectBar*>(current); bar != nullptr && dy == 0 && dx != 0) {
        const bool forward = bar->GetDirection() == sObjectBar::HOR_LEFT || bar->GetDirection() == sObjectBar::VERT_TOP;
        // From the value it is heading for: the shown one may still be on
        // its way there.
        const float value = std::clamp(bar->Target() + (forward ? float(dx) : -float(dx)) * kBarStep, 0.0f, 1.0f);
        bar->JumpTo(value);
        if (bar->Listener() != nullptr)
            bar->Listener()->OnBarChanged(bar->name, value);
        return;
    }
    // The nearest control that way in the same row or column (overlapping
    // across the move), else the nearest of the rest, where the distance
    // across the move counts three times that along it.
    const Orvo::Rect from = ControlRect(current);
    const sObject* best = nullptr;
    bool bestInLine = false;
    long bestScore = 0;
    for (const auto& object : list) {
        if (object.get() == current || !Takes(object.get()))
            continue;
        const Orvo::Rect to = ControlRect(object.get());
        const long ax = CentreX2(to) - CentreX2(from), ay = CentreY2(to) - CentreY2(from);
        // Twice the distance between the centres along the move; controls level with the current
        // one or behind it are dropped.
        const long along = ax * dx + ay * dy;
        if (along <= 0)
            continue;
        // The comparisons are strict, so controls that merely touch at an edge are not in line.
        const bool inLine = dx != 0 ? to.mY < from.mY + from.mHeight && from.mY < to.mY + to.mHeight
                                    : to.mX < from.mX + from.mWidth && from.mX < to.mX + to.mWidth;
        // A control 240 along and 60 across scores 240 + 3 * 60 = 420.
        const long score = inLine ? along : along + 3 * std::labs(dx != 0 ? ay : ax);
        // Being in line outranks any score: one in line at 900 beats one out of line at 300. On
        // equal terms the earlier in the list stays.
        if (best == nullptr || (inLine && !bestInLine) || (inLine == bestInLine && score < bestScore)) {
            best = object.get();
            bestInLine = inLine;
            bestScore = score;
        }
    }
    // With nothing that way the focus stays where it is.
    if (best != nullptr)
        FocusOn(const_cast<sObject*>(best));
}

// Acts on the focused control and tells its listener. False means that nothing was done, as for a
// bar or an object of another kind from mAlso, so the caller can still use the key.
bool KeyFocus::Press(ObjectList& list)
{
    sObject* current = Current(list);
    // Tested before the plain button, since a checkbox may pass that cast too and would then not
    // be toggled. The state changes first, so the listener gets the new one.
    if (auto* box = dynamic_cast<sObjCheckbox*>(current)) {
        box->SetChecked(!box->IsChecked());
        if (box->Listener() != nullptr)
            box->Listener()->OnCheckbox(box->name, box->IsChecked());
        return true;
    }
    if (auto* button = dynamic_cast<sObjButton*>(current)) {
        button->NotifyListener();
        return true;
    }
    if (auto* listBox = dynamic_cast<sListBox*>(current)) {
        // The pointer may have cleared the lit line since the last arrow key, so there may be
        // nothing to select.
        if (listBox->Hover() < 0 || listBox->Hover() >= int(listBox->Items().size()))
            return false;
        listBox->Select(listBox->Hover());
        if (listBox->Listener() != nullptr)
            listBox->Listener()->OnListSelect(listBox->name, listBox->Items()[size_t(listBox->Selected())]);
        return true;
    }
    return false;
}

void KeyFocus::PointerAt(int x, int y)
{
    // The first report only records the position, and a resting pointer reported again changes
    // nothing; only a real move hides the focus.
    if (mPointerSeen && (x != mPointerX || y != mPointerY))
        mShown = false;
    mPointerSeen = true;
    mPointerX = x;
    mPointerY = y;
}

// Paints over what is already there, so the controls have to be drawn before it.
void KeyFocus::Draw(const ObjectList& list, Orvo::Graphics* g) const
{
    sObject* current = Current(list);
    if (current == nullptr)
        return;
    // A button under the focus lights as under the pointer.
    if (auto* button = dynamic_cast<sObjButton*>(current);
        button != nullptr && !dynamic_cast<sObjCheckbox*>(button) && button->State() == sObjButton::STATE_NORMAL)
        button->DrawLit(g);
    // A light frame with a dark line inside and out, seen on light buttons
    // and dark panels alike.
    const Orvo::Rect r = ControlRect(current);
    g->SetColor(Orvo::Color(40, 20, 0, 255));
    // All the outlines follow one rule: k pixels out from the control, with 2 * k - 1 added to its
    // size. Here k is 6, then 2, which encloses the light rings at 3 to 5.
    g->DrawRect(r.mX - 6, r.mY - 6, r.mWidth + 11, r.mHeight + 11);
    g->DrawRect(r.mX - 2, r.mY - 2, r.mWidth + 3, r.mHeight + 3);
    g->SetColor(Orvo::Color(255, 250, 170, 255));
    for (int k = 3; k <= 5; ++k)
        g->DrawRect(r.mX - k, r.mY - k, r.mWidth + 2 * k - 1, r.mHeight + 2 * k - 1);
}
