// The edit box sEditBox of the UI database: a one-line text field with a
// caret, edited by keys, typed characters and the pointer.
#pragma once

#include <string>

#include "framework/base/color.hpp"
#include "game/ui/object.hpp"

namespace Orvo {
class Font;
}

struct UiTestAccess;

class sEditBox : public sUnkn {
public:
    // Reads the rectangle, colour, font and maximum length; a font name that
    // names no font ends the reading and leaves the caret without height.
    void ReadOwnProperties() override;
    void Draw(Orvo::Graphics* g) override;
    // Left, Right, Delete, Backspace, End and Home.
    void KeyDown(int keyCode) override;
    // Space, digits, letters and the bytes 192-255 (accented letters of the
    // Windows-1252 set) up to the maximum length.
    void KeyChar(char c) override;
    void MouseMove(int x, int y) override;
    // Places the caret; always false, so the press reaches the screen too.
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    // Refused while the pointer is selecting.
    bool PassFocusTo(sObject* other) override;

    // Before the character whose left half holds x, after the one whose
    // right half does.
    virtual void SetCaretFromX(int px);
    virtual void MoveCaret(bool left);
    virtual void SetText(const std::string& s);
    virtual std::string GetText() { return text; }
    virtual void CaretToEnd();

    static bool AcceptsChar(unsigned char c);

    int MaxLength() const { return maxLength; }
    void SetMaxLength(int length) { maxLength = length; }
    // The colour of the text and the caret keeps its hue and takes the alpha.
    void SetAlpha(int alpha) { color = Orvo::Color(color, alpha); }

private:
    friend struct UiTestAccess;

    std::string text;
    int caretX = 0;  // from the box's left edge
    int caretY = 0;
    int caretWidth = 3;
    int caretHeight = 0;
    Orvo::Color color;
    Orvo::Font* font = nullptr;  // not owned
    int maxLength = 0;
    int caretIndex = -1;  // the character before the caret; -1 at the start
    bool selecting = false;

    // A box without a font measures every character as 0 wide.
    int CharWidth(char c);
    int TextWidth();
};
