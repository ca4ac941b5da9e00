// The list box sListBox of the UI database: a scrollable column of text
// items, one line of the font each, from which the player picks one by a
// click; the item under the pointer and the selected one are drawn in colours
// of their own.
#pragma once

#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "game/ui/object.hpp"

namespace Orvo {
class Font;
}

struct UiTestAccess;

class sListBox : public sUnkn {
public:
    // Reads the rectangle, the three colours and the font; a font name that
    // names no font ends the reading.
    void ReadOwnProperties() override;
    // Only when visible and with a font.
    void Draw(Orvo::Graphics* g) override;
    void MouseMove(int x, int y) override;
    // Selects the hovered item and reports it; false with no item hovered.
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    void MouseWheel(int x, int y, int delta) override;

    // An empty text is ignored; a new item becomes the selected one.
    virtual void AddItem(const std::string& text);
    virtual void RemoveItem(int index);
    virtual void RemoveItemByText(const std::string& text);
    // Move the items down (up) by the pixels while the first (last) item
    // overflows the box; both return the overflow they tested.
    virtual int ScrollUp(int pixels);
    virtual int ScrollDown(int pixels);
    // Indices outside the list are ignored; a selected item is scrolled into
    // view.
    virtual void Select(int index);
    virtual void SelectByText(const std::string& text);
    // "" with none selected.
    virtual std::string GetSelectedText();
    // The item at the vertical position becomes the hovered one (-1 for none).
    virtual void UpdateHover(int py);
    // Scrolls by the item's overflow; returns the overflow.
    virtual int EnsureVisible(int index);
    // How far the item runs out of the box: negative above, positive below,
    // 0 inside.
    virtual int ItemOverflow(int index);
    // The first item equal to the text, or -1.
    virtual int FindItem(const std::string& text);
    virtual int Clear();

    const std::vector<std::string>& Items() const { return items; }
    // -1 with none selected / hovered.
    int Selected() const { return selected; }
    int Hover() const { return hover; }
    int LineHeight() const { return lineHeight; }
    // The item lit as under the pointer (for the key focus), scrolled into
    // view; -1 lights none.
    void HoverItem(int index);
    // The three colours keep their hues and take the alpha.
    void SetAlpha(int alpha);

private:
    friend struct UiTestAccess;

    Orvo::Color itemColor;
    Orvo::Color hoverColor;
    Orvo::Color selectedColor;
    Orvo::Font* font = nullptr;  // not owned
    std::vector<std::string> items;
    int selected = -1;
    int hover = -1;
    int lineHeight = 0;
    int scroll = 0;  // negative when scrolled down

    void DrawItem(Orvo::Graphics* g, int index, const Orvo::Color& color);
};
