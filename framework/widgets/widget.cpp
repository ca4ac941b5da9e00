/*
 * Default behaviour for a node of the widget tree. Changes to visibility, colours, bounds or the
 * disabled state store the new value and request a redraw through the container's dirty marking;
 * those that can affect the pointer or focus also tell the manager. Most event handlers are empty,
 * so a subclass overrides just what it needs, and the click-code forms of MouseDown and MouseUp
 * unpack the code for the button-and-count forms. The text and number helpers draw through the
 * Graphics passed in. A widget also works outside a manager, since mWidgetManager is checked for
 * null before use.
 */
#include "framework/widgets/widget.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "framework/widgets/widget_host.hpp"
#include "framework/widgets/widget_manager.hpp"

namespace Orvo {

namespace {

const Color kOpaqueBlack(0, 0, 0, 255);

// Sets the colour-code flag of a Graphics for one call.
class AutoColorCodes {
public:
    // The old value is saved before the flag is raised, so nested uses restore the state their
    // caller had.
    explicit AutoColorCodes(Graphics* g) : mGraphics(g), mOld(g->colorCodes) { g->colorCodes = true; }
    ~AutoColorCodes() { mGraphics->colorCodes = mOld; }
    AutoColorCodes(const AutoColorCodes&) = delete;
    AutoColorCodes& operator=(const AutoColorCodes&) = delete;

private:
    Graphics* mGraphics;
    bool mOld;
};

}  // namespace

Widget::Widget() = default;

Widget::~Widget()
{
    // RemoveWidget also detaches the subtree from the manager. The subclass part is already
    // destroyed here, so virtual calls on this object reach the versions of Widget or its bases.
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
    for (Widget* child : mWidgets)
        child->mParent = nullptr;
}

void Widget::OrderInManagerChanged() {}

void Widget::SetVisible(bool visible)
{
    if (mVisible == visible)
        return;
    mVisible = visible;
    // Hiding uncovers what lies beneath, so the siblings below must be redrawn too.
    if (visible)
        MarkDirty();
    else
        MarkDirtyWithBelow();
    if (mWidgetManager != nullptr)
        mWidgetManager->RefreshMouseOver();
}

void Widget::SetColorsRGBA(const int (*colors)[4], int count)
{
    // Clearing first drops entries past count that a longer earlier table left behind.
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColorsRGB(const int (*colors)[3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    // Gaps are filled with opaque black: setting index 3 in an empty table makes four entries, of
    // which 0 to 2 are black.
    if (size_t(index) >= mColors.size())
        mColors.resize(size_t(index) + 1, kOpaqueBlack);
    mColors[size_t(index)] = color;
    MarkDirty();
}

// The reference points into mColors or at the caller's default, so it must not be kept across a
// table change or beyond the life of that default.
const Color& Widget::GetColor(int index, const Color& defaultColor) const
{
    if (index >= 0 && size_t(index) < mColors.size())
        return mColors[size_t(index)];
    return defaultColor;
}

const Color& Widget::GetColor(int index) const { return GetColor(index, kOpaqueBlack); }

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    mDisabled = disabled;
    if (disabled && mWidgetManager != nullptr)
        mWidgetManager->DisableWidget(this);
    MarkDirty();
    // Enabling under the pointer lets the widget take the pointer at once.
    if (!disabled && mWidgetManager != nullptr &&
        Contains(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY))
        mWidgetManager->HandleMousePosition(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
}

void Widget::ShowHandCursor(bool show)
{
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursor(show ? CURSOR_HAND : CURSOR_POINTER);
}

void Widget::Resize(const Rect& rect) { Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Widget::Resize(int x, int y, int width, int height)
{
    if (mX == x && mY == y && mWidth == width && mHeight == height)
        return;
    // Must run before the fields change, because the marking reads the current rectangle to find
    // the siblings it overlaps.
    MarkDirtyWithBelow();  // the old area
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();  // the new area
    if (mWidgetManager != nullptr)
        mWidgetManager->RefreshMouseOver();
}

// Goes through the virtual Resize, so a subclass that lays itself out there also sees moves.
void Widget::Move(int x, int y) { Resize(x, y, mWidth, mHeight); }

bool Widget::WantsFocus() { return mWantsFocus; }

void Widget::DrawOverlay(Graphics* g, int) { DrawOverlay(g); }

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { mHasFocus = true; }

void Widget::LostFocus() { mHasFocus = false; }

void Widget::KeyChar(char) {}

void Widget::KeyDown(int key)
{
    if (key != KEYCODE_TAB || mWidgetManager == nullptr)
        return;
    // A missing neighbour leaves the focus where it is.
    Widget* target = mWidgetManager->mKeyDown[KEYCODE_SHIFT] ? mTabPrev : mTabNext;
    if (target != nullptr)
        mWidgetManager->SetFocus(target);
}

void Widget::KeyUp(int) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int, int) {}

void Widget::MouseDown(int, int, int, int) {}

void Widget::MouseDown(int x, int y, int clickCode)
{
    // CLICK_MIDDLE is 3, so it is tested first; otherwise it would pass as a left click with count
    // 3. A right double click, -2, becomes button 1 with count 2.
    if (clickCode == CLICK_MIDDLE)
        MouseDown(x, y, 2, 1);
    else if (clickCode < 0)
        MouseDown(x, y, 1, -clickCode);
    else
        MouseDown(x, y, 0, clickCode);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUp(int x, int y, int clickCode)
{
    MouseUp(x, y);
    if (clickCode == CLICK_MIDDLE)
        MouseUp(x, y, 2, 1);
    else if (clickCode < 0)
        MouseUp(x, y, 1, -clickCode);
    else
        MouseUp(x, y, 0, clickCode);
}

void Widget::MouseUp(int, int) {}

void Widget::MouseDrag(int, int) {}

void Widget::MouseWheel(int) {}

bool Widget::IsPointVisible(int, int) { return true; }

Rect Widget::WriteCenteredLineShadowed(Graphics* g, int y, const std::string& text, const Color& textColor,
                                       const Color& shadowColor, const Point& offset)
{
    Font* font = g->GetFont();
    if (font == nullptr)
        return Rect(mWidth / 2, y, 0, 0);
    const int textWidth = font->TextWidth(text);
    const int x = (mWidth - textWidth) / 2;
    // The shadow goes first so that the text covers it where they overlap.
    g->SetColor(shadowColor);
    g->DrawString(text, x + offset.mX, y + offset.mY);
    g->SetColor(textColor);
    g->DrawString(text, x, y);
    // The rectangle spans both text and shadow. With text 100 wide at x 50 and an offset of (-2,
    // 3), it starts at 48, is 102 wide and is 3 taller than the font.
    return Rect(x + std::min(offset.mX, 0), y + std::min(offset.mY, 0) - font->GetAscent(),
                textWidth + std::abs(offset.mX), font->GetHeight() + std::abs(offset.mY));
}

Rect Widget::WriteCenteredLine(Graphics* g, int y, const std::string& text)
{
    Font* font = g->GetFont();
    if (font == nullptr)
        return Rect(mWidth / 2, y, 0, 0);
    const int textWidth = font->TextWidth(text);
    const int x = (mWidth - textWidth) / 2;
    g->DrawString(text, x, y);
    return Rect(x, y - font->GetAscent(), textWidth, font->GetHeight());
}

int Widget::WriteString(Graphics* g, const std::string& text, int x, int y, int width, int justification,
                        bool draw, int offset, int length)
{
    AutoColorCodes codes(g);
    return g->WriteString(text, x, y, width, justification, draw, offset, length, -1);
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                             int justification)
{
    AutoColorCodes codes(g);
    return g->WriteWordWrapped(rect, text, lineSpacing, justification);
}

int Widget::GetWordWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing)
{
    return g->GetWordWrappedHeight(width, text, lineSpacing);
}

int Widget::GetNumDigits(int number)
{
    int digits = 1;
    // The 64-bit power can pass the largest int without overflowing. 99 stops at power 100 with 2
    // digits, 100 gives 3, and zero or a negative number gives 1.
    for (int64_t power = 10; power <= number; power *= 10)
        ++digits;
    return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* numberStrip, int spacing)
{
    // A negative number has no digits in the strip.
    if (numberStrip == nullptr || number < 0)
        return;
    const int digitWidth = numberStrip->GetWidth() / 10;
    const int stripHeight = numberStrip->GetHeight();
    int64_t divisor = 1;
    // The divisor starts one power above the top digit because the loop below divides before use.
    // For 305 it is 1000, then 100, 10 and 1 pick out 3, 0 and 5.
    for (int i = GetNumDigits(number); i > 0; --i)
        divisor *= 10;
    int offset = 0;
    while (divisor > 1) {
        divisor /= 10;
        const int digit = int((number / divisor) % 10);
        g->PushState();
        // Only one digit cell stays visible, and the strip is shifted left until the wanted digit
        // lies in it. The state is restored per digit, since intersecting the next cell with this
        // one would leave nothing to draw.
        g->IntersectClipRect(x + offset, y, digitWidth, stripHeight);
        g->DrawImage(numberStrip, x + offset - digitWidth * digit, y);
        g->PopState();
        offset += digitWidth + spacing;
    }
}

bool Widget::Contains(int x, int y)
{
    // The right and bottom edges are outside: with mX 5 and mWidth 10, x from 5 to 14 is a hit.
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::GetInsetRect()
{
    // Nothing is clamped, so insets larger than the widget give a negative width or height.
    return Rect(mX + mMouseInsets.mLeft, mY + mMouseInsets.mTop,
                mWidth - mMouseInsets.mLeft - mMouseInsets.mRight,
                mHeight - mMouseInsets.mTop - mMouseInsets.mBottom);
}

}  // namespace Orvo
