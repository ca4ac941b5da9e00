/*
 * Holds one line of text with two positions in it, the caret and the anchor; the selection is what
 * lies between them, and it is empty when they are equal. Keys and mouse events change these
 * through a few shared helpers, which then scroll the caret into view and mark the widget dirty.
 * Edits made by keys end in Changed, which tells the listener, while SetText and SetMaxChars
 * report nothing. Pixel positions come from measuring the text up to a character, both for drawing
 * and for finding the character under the mouse.
 */
#include "framework/widgets/edit_line_widget.hpp"

#include <algorithm>

#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/bevel.hpp"
#include "framework/widgets/widget_host.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/window/keys.hpp"

namespace Orvo {

namespace {

constexpr char kBackspace = 8;
constexpr char kReturn = 13;
constexpr char kEscape = 27;
constexpr char kSelectAll = 1;  // Ctrl+A

const int kEditColors[EditLineWidget::NUM_COLORS][3] = {
    {255, 255, 255}, {0, 0, 0}, {10, 36, 106}, {255, 255, 255}, {0, 0, 0},
};

}  // namespace

EditLineWidget::EditLineWidget(int id, EditLineListener* listener) : mId(id), mListener(listener)
{
    SetColorsRGB(kEditColors, NUM_COLORS);
    mWantsFocus = true;
}

EditLineWidget::~EditLineWidget() { delete mFont; }

void EditLineWidget::SetFont(Font* font)
{
    delete mFont;
    mFont = font != nullptr ? font->Clone() : nullptr;
    // Text widths change with the font, so the old scroll offset may no longer show the caret.
    ScrollToCaret();
    MarkDirty();
}

Font* EditLineWidget::GetFont()
{
    if (mFont == nullptr)
        mFont = MakeWidgetFont("Tahoma", 8, kAnsiCharSet);
    return mFont;
}

// ---------------------------------------------------------------- text

void EditLineWidget::SetText(const std::string& text)
{
    // SetMaxChars keeps the limit at zero or above, so the cast cannot turn a negative number into
    // a huge count.
    mText = text.substr(0, size_t(mMaxChars));
    mCaret = mAnchor = int(mText.size());
    mScrollX = 0;
    ScrollToCaret();
    MarkDirty();
}

void EditLineWidget::SetMaxChars(int maxChars)
{
    mMaxChars = std::max(0, maxChars);
    if (int(mText.size()) > mMaxChars) {
        mText.resize(size_t(mMaxChars));
        // Both ends must stay within the shortened text: with a limit of 5, anchor 3 and caret 9
        // become 3 and 5.
        mCaret = std::min(mCaret, mMaxChars);
        mAnchor = std::min(mAnchor, mMaxChars);
        ScrollToCaret();
        MarkDirty();
    }
}

void EditLineWidget::SelectAll() { SetSelection(0, int(mText.size())); }

// The ends may come in either order and out of range: for a text of 5 characters, anchor 9 and
// caret 2 become 5 and 2, which selects positions 2 to 5.
void EditLineWidget::SetSelection(int anchor, int caret)
{
    const int size = int(mText.size());
    mAnchor = std::clamp(anchor, 0, size);
    mCaret = std::clamp(caret, 0, size);
    ScrollToCaret();
    MarkDirty();
}

int EditLineWidget::GetSelectionStart() const { return std::min(mAnchor, mCaret); }

int EditLineWidget::GetSelectionEnd() const { return std::max(mAnchor, mCaret); }

// Leaves caret and anchor together at the start of the gap. It neither scrolls nor reports, so a
// caller that gets true goes on to Changed.
bool EditLineWidget::DeleteSelection()
{
    if (!HasSelection())
        return false;
    const int start = GetSelectionStart();
    mText.erase(size_t(start), size_t(GetSelectionEnd() - start));
    mCaret = mAnchor = start;
    return true;
}

// Positions are clamped, so the arrow keys can ask for one step past either end. With extend the
// anchor stays put and the selection stretches to the new caret.
void EditLineWidget::MoveCaret(int position, bool extend)
{
    mCaret = std::clamp(position, 0, int(mText.size()));
    if (!extend)
        mAnchor = mCaret;
    ScrollToCaret();
    MarkDirty();
}

// The listener is called last, when text, caret and scroll offset already agree.
void EditLineWidget::Changed()
{
    ScrollToCaret();
    MarkDirty();
    if (mListener != nullptr)
        mListener->EditLineTextChanged(mId);
}

// ---------------------------------------------------------------- geometry

int EditLineWidget::TextAreaWidth() const { return std::max(1, mWidth - 2 * (kEdge + kTextIndent)); }

// Widget x of the left side of a character position: edge 2 plus indent 2 puts position 0 at x 4
// when nothing is scrolled.
int EditLineWidget::TextX(int position)
{
    return kEdge + kTextIndent - mScrollX + GetFont()->TextWidth(mText.substr(0, size_t(position)));
}

void EditLineWidget::ScrollToCaret()
{
    // An empty field has nothing to scroll, so no font is made just for this.
    if (mFont == nullptr && mText.empty())
        return;
    const int caretX = GetFont()->TextWidth(mText.substr(0, size_t(mCaret)));
    const int area = TextAreaWidth();
    // The caret is one pixel wide and must fit too: with an area of 100 and the caret at 150, the
    // offset becomes 51 and the caret takes the last column, 99.
    if (caretX - mScrollX > area - 1)
        mScrollX = caretX - area + 1;
    if (caretX < mScrollX)
        mScrollX = caretX;
    // No empty room is left behind the end of the text while it is longer
    // than the field.
    const int textWidth = GetFont()->TextWidth(mText);
    mScrollX = std::clamp(mScrollX, 0, std::max(0, textWidth - area + 1));
}

int EditLineWidget::PositionAt(int x)
{
    Font* font = GetFont();
    const int local = x - (kEdge + kTextIndent) + mScrollX;
    int previous = 0;
    // With characters 6 pixels wide, the prefix widths are 6 and 12 and the limits 3 and 9: local
    // 2 gives position 0, local 3 gives 1, and anything from 9 on gives the end.
    for (size_t i = 1; i <= mText.size(); ++i) {
        const int width = font->TextWidth(mText.substr(0, i));
        // The caret goes before a character when the point lies on its left
        // half.
        if (local < (previous + width + 1) / 2)
            return int(i) - 1;
        previous = width;
    }
    return int(mText.size());
}

// ---------------------------------------------------------------- input

bool EditLineWidget::ShiftHeld() const
{
    // Without a manager there is no key state to ask, and Shift counts as not held.
    return mWidgetManager != nullptr && mWidgetManager->mKeyDown[KEYCODE_SHIFT];
}

void EditLineWidget::KeyChar(char c)
{
    switch (c) {
    case kBackspace:
        // Backspace removes either the selection or the character before the caret, not both. At
        // the start of the text it returns without reporting a change.
        if (!DeleteSelection()) {
            if (mCaret == 0)
                return;
            mText.erase(size_t(mCaret) - 1, 1);
            mAnchor = --mCaret;
        }
        Changed();
        return;
    case kReturn:
        if (mListener != nullptr)
            mListener->EditLineReturn(mId);
        return;
    case kEscape:
        if (mListener != nullptr)
            mListener->EditLineEscape(mId);
        return;
    case kSelectAll:
        SelectAll();
        return;
    default:
        break;
    }
    // A plain char may be signed, and letters above 127 would then be negative and be dropped as
    // control characters.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127)
        return;
    // The selection goes before the limit is tested, so a full field still accepts a character
    // that replaces something.
    const bool replaced = DeleteSelection();
    if (int(mText.size()) >= mMaxChars) {
        if (replaced)
            Changed();
        return;
    }
    mText.insert(size_t(mCaret), 1, c);
    mAnchor = ++mCaret;
    Changed();
}

void EditLineWidget::KeyDown(int key)
{
    const bool extend = ShiftHeld();
    switch (key) {
    case Platform::Vk::Left:
        // Without Shift an arrow key first collapses the selection to its own side: with 2 to 5
        // selected, Left goes to 2 and Right to 5.
        if (HasSelection() && !extend)
            MoveCaret(GetSelectionStart(), false);
        else
            MoveCaret(mCaret - 1, extend);
        return;
    case Platform::Vk::Right:
        if (HasSelection() && !extend)
            MoveCaret(GetSelectionEnd(), false);
        else
            MoveCaret(mCaret + 1, extend);
        return;
    case Platform::Vk::Home:
        MoveCaret(0, extend);
        return;
    case Platform::Vk::End:
        MoveCaret(int(mText.size()), extend);
        return;
    case Platform::Vk::Delete:
        if (!DeleteSelection()) {
            if (mCaret >= int(mText.size()))
                return;
            mText.erase(size_t(mCaret), 1);
        }
        Changed();
        return;
    default:
        Widget::KeyDown(key);
        return;
    }
}

void EditLineWidget::MouseDown(int x, int, int button, int clickCount)
{
    if (button != 0)
        return;
    // Returns before dragging starts, so moving the mouse before the release does not shrink the
    // full selection.
    if (clickCount == 2) {
        SelectAll();
        return;
    }
    // Without Shift this also sets the anchor, from which a following drag extends the selection.
    MoveCaret(PositionAt(x), ShiftHeld());
    mDragging = true;
}

void EditLineWidget::MouseUp(int, int, int, int) { mDragging = false; }

void EditLineWidget::MouseDrag(int x, int)
{
    if (mDragging)
        MoveCaret(PositionAt(x), true);
}

void EditLineWidget::GotFocus()
{
    Widget::GotFocus();
    MarkDirty();
}

void EditLineWidget::LostFocus()
{
    Widget::LostFocus();
    MarkDirty();
}

// ---------------------------------------------------------------- drawing

void EditLineWidget::Draw(Graphics* g)
{
    Font* font = GetFont();
    g->PushState();
    // Typed text is drawn as it is, without reading colour codes in it.
    g->colorCodes = false;

    // The sunken edge.
    DrawBevel(g, 0, 0, mWidth, mHeight, kSunkenBevel);

    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(kEdge, kEdge, mWidth - 2 * kEdge, mHeight - 2 * kEdge);
    // Scrolled text may begin left of the field and run past its right side; the clip keeps it off
    // the edge.
    g->IntersectClipRect(kEdge, kEdge, mWidth - 2 * kEdge, mHeight - 2 * kEdge);
    g->SetFont(font);

    const int top = (mHeight - font->GetHeight()) / 2;
    const int baseline = top + font->GetAscent();
    const int start = GetSelectionStart();
    const int end = GetSelectionEnd();
    const int startX = TextX(start);
    const int endX = TextX(end);
    // The text before, inside and after the selection, each in its colour.
    g->SetColor(GetColor(COLOR_TEXT));
    g->DrawString(mText.substr(0, size_t(start)), TextX(0), baseline);
    if (end > start) {
        g->SetColor(GetColor(COLOR_SELECT_BKG));
        g->FillRect(startX, top, endX - startX, font->GetHeight());
        g->SetColor(GetColor(COLOR_SELECT_TEXT));
        g->DrawString(mText.substr(size_t(start), size_t(end - start)), startX, baseline);
    }
    g->SetColor(GetColor(COLOR_TEXT));
    g->DrawString(mText.substr(size_t(end)), endX, baseline);

    if (mHasFocus) {
        g->SetColor(GetColor(COLOR_CARET));
        // One pixel wide, the column that ScrollToCaret keeps free for it.
        g->FillRect(TextX(mCaret), top, 1, font->GetHeight());
    }
    g->PopState();
}

}  // namespace Orvo
