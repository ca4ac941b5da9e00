/*
 * Keeps a column of text lines of equal height, where line i has its top at y + i * lineHeight +
 * scroll; drawing, hit testing and scrolling share that formula. ReadOwnProperties must run first,
 * since the font gives lineHeight, and without it nothing is drawn and no line is found under the
 * pointer. Pointer moves set the hovered index, a press makes it the selection through Select and
 * reports it to the listener.
 */
#include "game/ui/list_box.hpp"

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/text.hpp"

void sListBox::ReadOwnProperties()
{
    itemColor = Orvo::Color(255, 255, 255, 0);
    hoverColor = Orvo::Color(255, 0, 0, 0);
    selectedColor = Orvo::Color(0, 255, 0, 0);
    // The defaults above stand for colour keys that are absent. An unknown font leaves the loop,
    // so properties listed after it are not read.
    for (const ObjectProperty& property : properties) {
        if (ApplyRectKey(*this, property))
            continue;
        if (property.name == "_colorItem") {
            itemColor = PropertyColor(property.value);
        } else if (property.name == "_colorItemSel") {
            hoverColor = PropertyColor(property.value);
        } else if (property.name == "_colorItemPres") {
            selectedColor = PropertyColor(property.value);
        } else if (property.name == "_strFontName") {
            font = FontByResourceName(property.value, nullptr);
            if (font == nullptr)
                return;
            lineHeight = font->GetHeight();
        }
    }
}

void sListBox::DrawItem(Orvo::Graphics* g, int index, const Orvo::Color& color)
{
    g->SetColor(color);
    g->WriteWordWrapped(Orvo::Rect(x, y + index * lineHeight + scroll, width, lineHeight), items[size_t(index)],
                        lineHeight, 0);
}

void sListBox::Draw(Orvo::Graphics* g)
{
    if (!IsVisible() || font == nullptr)
        return;
    g->IntersectClipRect(x, y, width, height);
    g->SetFont(font);
    // Each line is drawn plain first, then the marked ones again on top with a frame; the clip
    // rectangle cuts off what is scrolled out of the box.
    for (int i = 0; i < int(items.size()); ++i)
        DrawItem(g, i, itemColor);
    const auto mark = [&](int index, const Orvo::Color& color) {
        DrawItem(g, index, color);
        g->DrawRect(x, y + index * lineHeight + scroll, width - 2, lineHeight - 2);
    };
    if (selected >= 0)
        mark(selected, selectedColor);
    if (hover >= 0 && hover != selected)
        mark(hover, hoverColor);
    g->ClearClipRect();
}

void sListBox::MouseMove(int px, int py)
{
    if (IsVisible() && PointInRect(x, y, width, height, px, py)) {
        UpdateHover(py);
        ObtainFocus();
    } else {
        hover = -1;
    }
}

// The press position is not looked at: MouseMove has already set hover and clears it when the
// pointer leaves, so a press outside does nothing even while the box still holds the focus.
bool sListBox::MouseDown(int px, int py, int clickCount)
{
    (void)px, (void)py, (void)clickCount;
    if (hover < 0)
        return false;
    Select(hover);
    if (selected >= 0 && listener != nullptr)
        listener->OnListSelect(name, items[size_t(selected)]);
    return true;
}

bool sListBox::MouseUp(int px, int py, int clickCount)
{
    (void)px, (void)py, (void)clickCount;
    return false;
}

void sListBox::MouseWheel(int px, int py, int delta)
{
    (void)px, (void)py;
    if (delta > 0)
        ScrollUp(delta);
    else if (delta < 0)
        ScrollDown(-delta);
}

// With y 100, height 50, lineHeight 20 and scroll 0, item 2 spans 140 to 160 and gives 10;
// EnsureVisible then sets scroll to -10 and the item ends at 150, just inside.
int sListBox::ItemOverflow(int index)
{
    const int top = index * lineHeight + scroll + y;
    if (top < y)
        return top - y;
    if (top + lineHeight > y + height)
        return top + lineHeight - y - height;
    return 0;
}

int sListBox::EnsureVisible(int index)
{
    const int d = ItemOverflow(index);
    if (d != 0)
        scroll -= d;
    return d;
}

int sListBox::ScrollUp(int pixels)
{
    if (items.empty())
        return 0;
    const int d = ItemOverflow(0);
    if (d < 0)
        scroll += pixels;
    return d;
}

int sListBox::ScrollDown(int pixels)
{
    if (items.empty())
        return 0;
    const int d = ItemOverflow(int(items.size()) - 1);
    if (d > 0)
        scroll -= pixels;
    return d;
}

void sListBox::UpdateHover(int py)
{
    // Without a font the lines have no height and no item lies under the
    // pointer.
    if (lineHeight <= 0) {
        hover = -1;
        return;
    }
    // With y 100, scroll -10 and lineHeight 20, a py of 135 gives 45 / 20, item 2.
    const int i = (py - scroll - y) / lineHeight;  // truncates toward zero
    hover = (i >= 0 && i < int(items.size())) ? i : -1;
}

void sListBox::HoverItem(int index)
{
    hover = index;
    if (index >= 0)
        EnsureVisible(index);
}

void sListBox::SetAlpha(int alpha)
{
    itemColor = Orvo::Color(itemColor, alpha);
    hoverColor = Orvo::Color(hoverColor, alpha);
    selectedColor = Orvo::Color(selectedColor, alpha);
}

void sListBox::Select(int index)
{
    if (index < 0 || index >= int(items.size()))
        return;
    selected = index;
    EnsureVisible(index);
}

void sListBox::AddItem(const std::string& text)
{
    if (text.empty())
        return;
    items.push_back(text);
    Select(int(items.size()) - 1);
}

// The last remaining item becomes the selected one whichever was removed: taking item 0 out of
// three selects index 1. Select ignores indices outside the list, so an emptied list resets both
// indices here.
void sListBox::RemoveItem(int index)
{
    if (index < 0 || index >= int(items.size()))
        return;
    items.erase(items.begin() + index);
    if (!items.empty()) {
        Select(int(items.size()) - 1);
    } else {
        selected = -1;
        hover = -1;
    }
}

int sListBox::FindItem(const std::string& text)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text)
            return int(i);
    }
    return -1;
}

void sListBox::SelectByText(const std::string& text) { Select(FindItem(text)); }

void sListBox::RemoveItemByText(const std::string& text) { RemoveItem(FindItem(text)); }

std::string sListBox::GetSelectedText()
{
    if (selected < 0 || selected >= int(items.size()))
        return std::string();
    return items[size_t(selected)];
}

int sListBox::Clear()
{
    items.clear();
    selected = -1;
    hover = -1;
    return -1;
}
