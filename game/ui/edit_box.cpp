/*
 * Keeps one line of text and a caret that is stored twice: as the index of the character before it
 * and as a pixel offset from the box's left edge. Keys, typed characters and the pointer change
 * both values together, so drawing can place the caret without measuring anything. The widths come
 * from the font, so the properties have to be read before text is set or edited.
 */
#include "game/ui/edit_box.hpp"

#include <algorithm>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/text.hpp"

namespace {

enum EditKey : int {
    KEY_BACKSPACE = 8,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_RIGHT = 39,
    KEY_DELETE = 46,
};

}  // namespace

void sEditBox::ReadOwnProperties()
{
    color = Orvo::Color(255, 255, 255, 0);
    for (const ObjectProperty& property : properties) {
        if (ApplyRectKey(*this, property))
            continue;
        if (property.name == "_colorItem") {
            color = PropertyColor(property.value);
        } else if (property.name == "_strFontName") {
            font = FontByResourceName(property.value, nullptr);
            if (font == nullptr)
                return;
        } else if (property.name == "_intNumChar") {
            // A negative limit takes no characters at all.
            maxLength = std::max(PropertyInt(property.value), 0);
        }
    }
    // Taken after the loop because the rectangle's keys may stand anywhere in the list.
    caretHeight = height;
}

int sEditBox::CharWidth(char c) { return font != nullptr ? font->CharWidth(c) : 0; }

int sEditBox::TextWidth() { return font != nullptr ? font->TextWidth(text) : 0; }

void sEditBox::Draw(Orvo::Graphics* g)
{
    if (!IsVisible())
        return;
    if (!text.empty() && font != nullptr) {
        const int ascent = font->GetAscent();
        // With an ascent of 12 and a height of 20 this gives y + ((12 + 20 - 2 - 1) >> 1) = y +
        // 14.
        const int ty = y + ((ascent + height - ascent / 6 - 1) >> 1);
        g->SetFont(font);
        g->SetColor(color);
        g->DrawString(text, x, ty);
    }
    g->SetColor(color);
    g->FillRect(x + caretX, y + caretY, caretWidth, caretHeight);
}

void sEditBox::KeyDown(int keyCode)
{
    const int length = int(text.size());
    switch (keyCode) {
    case KEY_LEFT:
        MoveCaret(true);
        break;
    case KEY_RIGHT:
        MoveCaret(false);
        break;
    case KEY_DELETE:
        // The caret values depend only on the text before the caret, so removing the character
        // after it leaves them valid.
        if (caretIndex < length - 1)
            text.erase(size_t(caretIndex + 1), 1);
        break;
    case KEY_BACKSPACE:
        if (caretIndex >= 0) {
            // The caret steps back first, because MoveCaret needs the width of the character that
            // is about to go. In "abc" with the index at 2 it drops to 1, and the erase then takes
            // position 2, the c.
            MoveCaret(true);
            text.erase(size_t(caretIndex + 1), 1);
        }
        break;
    case KEY_END:
        CaretToEnd();
        break;
    case KEY_HOME:
        caretX = 0;
        caretIndex = -1;
        break;
    default:
        break;
    }
}

bool sEditBox::AcceptsChar(unsigned char c)
{
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

void sEditBox::KeyChar(char c)
{
    // The limit starts at 0, so a box takes no typing until a property or SetMaxLength raises it.
    if (int(text.size()) >= maxLength || !AcceptsChar(static_cast<unsigned char>(c)))
        return;
    text.insert(size_t(caretIndex + 1), 1, c);
    MoveCaret(false);
}

// Left subtracts the width before the index drops, right adds it after the index has risen, so
// both measure the character being crossed. At either end of the text nothing changes.
void sEditBox::MoveCaret(bool left)
{
    if (left) {
        if (caretIndex >= 0) {
            caretX -= CharWidth(text[size_t(caretIndex)]);
            --caretIndex;
        }
    } else if (caretIndex < int(text.size()) - 1) {
        ++caretIndex;
        caretX += CharWidth(text[size_t(caretIndex)]);
    }
}

void sEditBox::CaretToEnd()
{
    caretX = TextWidth();
    caretIndex = int(text.size()) - 1;
}

void sEditBox::SetText(const std::string& s)
{
    text = s;
    CaretToEnd();
}

void sEditBox::SetCaretFromX(int px)
{
    int d = px - x;
    if (d <= 0) {
        caretX = 0;
        caretIndex = -1;
        return;
    }
    if (d > TextWidth()) {
        CaretToEnd();
        return;
    }
    int before = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const int c = CharWidth(text[k]);
        // With two characters 10 wide, an offset of 13 passes the first and leaves 3. As 10 - 3 =
        // 7 is more than 5, the caret goes before the second, at 10; an offset of 16 leaves 6 and
        // puts it after, at 20.
        if (d - c > 0) {
            d -= c;
            before += c;
            continue;
        }
        if (c - d > (c >> 1)) {
            caretIndex = int(k) - 1;
            caretX = before;
        } else {
            caretIndex = int(k);
            caretX = before + c;
        }
        return;
    }
    // Reached when the single widths add up to less than TextWidth and the offset lies between the
    // two.
    CaretToEnd();
}

void sEditBox::MouseMove(int px, int py)
{
    if (IsVisible() && PointInRect(x, y, width, height, px, py)) {
        if (selecting)
            SetCaretFromX(px);
        ObtainFocus();
    } else {
        // Leaving the box ends the drag; coming back needs a new press before the caret follows
        // the pointer again.
        selecting = false;
    }
}

bool sEditBox::MouseDown(int px, int py, int clickCount)
{
    (void)clickCount;
    if (IsVisible() && PointInRect(x, y, width, height, px, py)) {
        selecting = true;
        SetCaretFromX(px);
    }
    return false;
}

bool sEditBox::MouseUp(int px, int py, int clickCount)
{
    (void)px, (void)py, (void)clickCount;
    selecting = false;
    return false;
}

bool sEditBox::PassFocusTo(sObject* other)
{
    if (selecting)
        return false;
    return sObject::PassFocusTo(other);
}
