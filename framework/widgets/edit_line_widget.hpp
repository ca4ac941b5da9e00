// A one-line text field in a sunken box: typing inserts at the caret or
// replaces the selection, Backspace and Delete remove, the arrow keys, Home
// and End move the caret (Shift extends the selection), a click places the
// caret and a drag selects. Enter and Escape are reported to a listener. The
// text is 8-bit and holds at most a set number of characters.
#pragma once

#include <string>

#include "framework/widgets/widget.hpp"

namespace Orvo {

class Font;

// What a text field reports; every operation is empty.
class EditLineListener {
public:
    virtual ~EditLineListener() = default;
    virtual void EditLineTextChanged(int id) { (void)id; }
    // Enter was typed.
    virtual void EditLineReturn(int id) { (void)id; }
    // Escape was typed.
    virtual void EditLineEscape(int id) { (void)id; }
};

class EditLineWidget : public Widget {
public:
    enum {
        COLOR_BKG = 0,
        COLOR_TEXT = 1,
        COLOR_SELECT_BKG = 2,
        COLOR_SELECT_TEXT = 3,
        COLOR_CARET = 4,
        NUM_COLORS = 5,
    };
    static constexpr int kEdge = 2;  // the sunken edge
    static constexpr int kTextIndent = 2;  // between the edge and the text
    static constexpr int kDefaultMaxChars = 500;

    EditLineWidget(int id, EditLineListener* listener);
    // Deletes the owned font.
    ~EditLineWidget() override;

    // Keeps a duplicate of the font; without one a system font is made on
    // first use.
    void SetFont(Font* font);
    Font* GetFont();

    // The text, cut to the character limit; the caret goes to its end and
    // nothing is selected. Not reported as a change.
    void SetText(const std::string& text);
    const std::string& GetText() const { return mText; }
    // Longer text is cut at once.
    void SetMaxChars(int maxChars);
    int GetMaxChars() const { return mMaxChars; }

    void SelectAll();
    void SetSelection(int anchor, int caret);
    int GetCaret() const { return mCaret; }
    int GetSelectionStart() const;
    int GetSelectionEnd() const;
    bool HasSelection() const { return mAnchor != mCaret; }
    int GetScrollX() const { return mScrollX; }
    // The caret position nearest to x (widget coordinates).
    int PositionAt(int x);

    void Draw(Graphics* g) override;
    // Backspace (8), Enter (13), Escape (27) and Ctrl+A (1) act; other
    // control characters are ignored; the rest are typed.
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    // A click places the caret (Shift extends the selection), a double
    // click selects everything.
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void GotFocus() override;
    void LostFocus() override;

    int mId;
    EditLineListener* mListener;

private:
    bool ShiftHeld() const;
    // Removes the selected text; false when nothing was selected.
    bool DeleteSelection();
    void MoveCaret(int position, bool extend);
    void Changed();
    // Scrolls so that the caret lies inside the text area.
    void ScrollToCaret();
    int TextAreaWidth() const;
    int TextX(int position);

    std::string mText;
    int mMaxChars = kDefaultMaxChars;
    int mCaret = 0;
    int mAnchor = 0;  // the other end of the selection
    int mScrollX = 0;
    bool mDragging = false;
    Font* mFont = nullptr;  // owned
};

}  // namespace Orvo
