/*
 * Shows lines of text with at most one selected, and scroll bars that appear when the content does
 * not fit. The layout is not stored: ComputeLayout derives the client area and the bars from the
 * widget's size, the lines and the horizontal extent whenever drawing, hit tests or scroll limits
 * need them. The vertical offset counts whole lines and the horizontal one pixels; a change of
 * size, font or extent must be followed by ClampScroll to keep both in range. Mouse and keys
 * select through SelectByUser, which tells the listener, while SetSelection called directly is
 * silent.
 */
#include "framework/widgets/list_box_widget.hpp"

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

// The smallest thumb that can still be grabbed.
constexpr int kMinThumb = 8;
// Text starts this far right of the client area's left edge.
constexpr int kTextIndent = 2;

const int kListColors[ListBoxWidget::NUM_COLORS][3] = {
    {255, 255, 255}, {0, 0, 0}, {10, 36, 106}, {255, 255, 255}, {212, 212, 212}, {236, 236, 236},
};

// The right and bottom edges are outside, so touching rectangles never share a point: with x 2 and
// width 10, 11 is inside and 12 is not.
bool Inside(const Rect& r, int x, int y)
{
    return x >= r.mX && y >= r.mY && x < r.mX + r.mWidth && y < r.mY + r.mHeight;
}

// GetItemText returns a reference, so a bad index needs a string that outlives the call.
const std::string kNoText;

}  // namespace

// The sample has 52 letters, so width / 26 is twice the average and the rest halves it with
// rounding: 312 gives 12 and then 6, 338 gives 13 and then 7.
int AverageCharWidth(Font* font)
{
    if (font == nullptr)
        return 0;
    const int width = font->TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return (width / 26 + 1) / 2;
}

ListBoxWidget::ListBoxWidget(int id, ListBoxListener* listener) : mId(id), mListener(listener)
{
    SetColorsRGB(kListColors, NUM_COLORS);
    mWantsFocus = true;
}

ListBoxWidget::~ListBoxWidget() { delete mFont; }

void ListBoxWidget::SetFont(Font* font)
{
    delete mFont;
    mFont = font != nullptr ? font->Clone() : nullptr;
    // Another line height changes how many rows fit, and with that the largest top index.
    ClampScroll();
    MarkDirty();
}

Font* ListBoxWidget::GetFont()
{
    if (mFont == nullptr)
        mFont = MakeWidgetFont("Tahoma", 8, kAnsiCharSet);
    return mFont;
}

// ---------------------------------------------------------------- lines

int ListBoxWidget::AddItem(const std::string& text, int64_t data)
{
    // A new line can only raise the scroll limits, so the offsets need no clamping here.
    mItems.push_back(Item{text, data});
    MarkDirty();
    return int(mItems.size()) - 1;
}

void ListBoxWidget::ClearItems()
{
    mItems.clear();
    // Selection and top index refer to lines that are now gone.
    mSelection = -1;
    mTopIndex = 0;
    MarkDirty();
}

const std::string& ListBoxWidget::GetItemText(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return kNoText;
    return mItems[size_t(index)].text;
}

int64_t ListBoxWidget::GetItemData(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return 0;
    return mItems[size_t(index)].data;
}

void ListBoxWidget::SetSelection(int index)
{
    if (index < 0 || index >= GetItemCount())
        index = -1;
    if (index != mSelection) {
        mSelection = index;
        MarkDirty();
    }
    // Runs even when the selection did not change, so choosing the same line again brings it back
    // into view. For -1 it does nothing.
    EnsureVisible(index);
}

// Compares the stored selection before and after, so clicking the selected line again, or an index
// that SetSelection turns into the same value, is not reported.
void ListBoxWidget::SelectByUser(int index)
{
    const int before = mSelection;
    SetSelection(index);
    if (mSelection != before && mListener != nullptr)
        mListener->ListBoxSelectionChanged(mId, mSelection);
}

void ListBoxWidget::SetHorizontalExtent(int pixels)
{
    mHorizontalExtent = std::max(0, pixels);
    ClampScroll();
    MarkDirty();
}

// Measures the lines present now, so it must be called again after lines are added. A widest line
// of 200 and an average character of 6 give an extent of 206.
void ListBoxWidget::FitHorizontalExtent()
{
    Font* font = GetFont();
    int widest = 0;
    for (const Item& item : mItems)
        widest = std::max(widest, font->TextWidth(item.text));
    SetHorizontalExtent(widest + AverageCharWidth(font));
}

// ---------------------------------------------------------------- layout

int ListBoxWidget::GetItemHeight() { return std::max(1, GetFont()->GetHeight()); }

ListBoxWidget::Layout ListBoxWidget::ComputeLayout()
{
    Layout layout;
    const int innerWidth = std::max(0, mWidth - 2 * kEdge);
    const int innerHeight = std::max(0, mHeight - 2 * kEdge);
    // 64 bits, because many lines times their height can exceed an int.
    const int64_t linesHeight = int64_t(GetItemCount()) * GetItemHeight();
    // Each bar takes room from the other direction, so a bar can make the
    // other one necessary; bars only ever appear, so three rounds settle it.
    for (int round = 0; round < 3; ++round) {
        const int width = innerWidth - (layout.vertical ? kScrollBarSize : 0);
        const int height = innerHeight - (layout.horizontal ? kScrollBarSize : 0);
        layout.vertical = layout.vertical || linesHeight > height;
        layout.horizontal = layout.horizontal || mHorizontalExtent > width;
    }
    // A widget smaller than its bars gets an empty client area, not a negative one.
    const int width = std::max(0, innerWidth - (layout.vertical ? kScrollBarSize : 0));
    const int height = std::max(0, innerHeight - (layout.horizontal ? kScrollBarSize : 0));
    layout.client = Rect(kEdge, kEdge, width, height);
    // Each bar ends where the client area ends, which leaves a corner between them when both are
    // shown; Draw fills it.
    if (layout.vertical)
        layout.verticalBar = Rect(kEdge + width, kEdge, std::min(kScrollBarSize, innerWidth), height);
    if (layout.horizontal)
        layout.horizontalBar = Rect(kEdge, kEdge + height, width, std::min(kScrollBarSize, innerHeight));
    return layout;
}

Rect ListBoxWidget::GetClientRect() { return ComputeLayout().client; }

bool ListBoxWidget::HasVerticalScrollBar() { return ComputeLayout().vertical; }

bool ListBoxWidget::HasHorizontalScrollBar() { return ComputeLayout().horizontal; }

// Counts whole rows only: a client height of 100 with lines of 13 gives 7, although part of an
// eighth is drawn. The minimum of one keeps paging from standing still in a tiny list.
int ListBoxWidget::GetVisibleRows() { return std::max(1, GetClientRect().mHeight / GetItemHeight()); }

// The last position still shows a full page: 20 lines with 7 rows give 13. When everything fits it
// is 0.
int ListBoxWidget::MaxTopIndex() { return std::max(0, GetItemCount() - GetVisibleRows()); }

int ListBoxWidget::MaxScrollX() { return std::max(0, mHorizontalExtent - GetClientRect().mWidth); }

// Both limits are at least zero, as std::clamp needs a lower bound no greater than the upper. It
// does not mark the widget dirty.
void ListBoxWidget::ClampScroll()
{
    mTopIndex = std::clamp(mTopIndex, 0, MaxTopIndex());
    mScrollX = std::clamp(mScrollX, 0, MaxScrollX());
}

void ListBoxWidget::SetTopIndex(int index)
{
    // Clamped before the comparison, so scrolling on at either end causes no redraw.
    index = std::clamp(index, 0, MaxTopIndex());
    if (index == mTopIndex)
        return;
    mTopIndex = index;
    MarkDirty();
}

void ListBoxWidget::SetScrollX(int pixels)
{
    pixels = std::clamp(pixels, 0, MaxScrollX());
    if (pixels == mScrollX)
        return;
    mScrollX = pixels;
    MarkDirty();
}

void ListBoxWidget::EnsureVisible(int index)
{
    if (index < 0)
        return;
    const int rows = GetVisibleRows();
    if (index < mTopIndex)
        SetTopIndex(index);
    else if (index >= mTopIndex + rows)
        SetTopIndex(index - rows + 1);
}

// The index is not checked and the result is not clipped, so a line scrolled out of view gets a
// rectangle outside the client area.
Rect ListBoxWidget::GetItemRect(int index)
{
    const Rect client = GetClientRect();
    const int height = GetItemHeight();
    return Rect(client.mX, client.mY + (index - mTopIndex) * height, client.mWidth, height);
}

int ListBoxWidget::ItemAt(int x, int y)
{
    const Rect client = GetClientRect();
    if (!Inside(client, x, y))
        return -1;
    // A partly shown bottom line counts as hit; the empty space below the last line gives -1.
    const int index = mTopIndex + (y - client.mY) / GetItemHeight();
    return index < GetItemCount() ? index : -1;
}

void ListBoxWidget::Resize(int x, int y, int width, int height)
{
    // The base class comes first, because the scroll limits are computed from the new size.
    Widget::Resize(x, y, width, height);
    ClampScroll();
}

// ---------------------------------------------------------------- scroll bars

ListBoxWidget::Bar ListBoxWidget::VerticalBar(const Layout& layout)
{
    Bar bar;
    bar.start = layout.verticalBar.mY;
    bar.length = layout.verticalBar.mHeight;
    bar.position = mTopIndex;
    bar.maxPosition = MaxTopIndex();
    bar.page = GetVisibleRows();
    bar.line = 1;
    // In a short bar the arrows share the length: a bar of 20 gets at most 10 for each.
    bar.arrow = std::min(kScrollBarSize, bar.length / 2);
    const int track = bar.length - 2 * bar.arrow;
    const int total = GetItemCount();
    // The thumb takes the share of the track that the page has of all lines: a track of 68 with 7
    // of 20 lines visible gives 23.
    int thumb = total > 0 ? int(int64_t(track) * std::min(bar.page, total) / total) : track;
    // Raised to a size that can be grabbed, but never beyond the track; the inner min keeps the
    // bounds in order when the track is shorter than that.
    bar.thumbLength = std::clamp(thumb, std::min(kMinThumb, track), track);
    // Position 0 puts the thumb against the first arrow and maxPosition against the second. In
    // between, with track 68 and thumb 23, position 5 of 13 moves it 45 * 5 / 13 = 17 pixels.
    bar.thumbStart = bar.start + bar.arrow +
                     (bar.maxPosition > 0 ? int(int64_t(track - bar.thumbLength) * bar.position / bar.maxPosition) : 0);
    return bar;
}

ListBoxWidget::Bar ListBoxWidget::HorizontalBar(const Layout& layout)
{
    Bar bar;
    bar.start = layout.horizontalBar.mX;
    bar.length = layout.horizontalBar.mWidth;
    bar.position = mScrollX;
    bar.maxPosition = MaxScrollX();
    bar.page = std::max(1, layout.client.mWidth);
    // An arrow click moves by about one character, and by at least one pixel.
    bar.line = std::max(1, AverageCharWidth(GetFont()));
    bar.arrow = std::min(kScrollBarSize, bar.length / 2);
    const int track = bar.length - 2 * bar.arrow;
    // Keeps the division below valid when the extent is zero.
    const int total = std::max(mHorizontalExtent, 1);
    int thumb = int(int64_t(track) * std::min(bar.page, total) / total);
    bar.thumbLength = std::clamp(thumb, std::min(kMinThumb, track), track);
    bar.thumbStart = bar.start + bar.arrow +
                     (bar.maxPosition > 0 ? int(int64_t(track - bar.thumbLength) * bar.position / bar.maxPosition) : 0);
    return bar;
}

// The arrows are tested before the thumb, and what remains on either side of it pages. With start
// 2, length 100, arrows of 16 and a thumb of 23 at 35: 2 to 17 is the back arrow, 18 to 34 pages
// back, 35 to 57 is the thumb, 58 to 85 pages forward and 86 to 101 is the forward arrow.
ListBoxWidget::BarPart ListBoxWidget::PartAt(const Bar& bar, int along)
{
    if (along < bar.start || along >= bar.start + bar.length)
        return PART_NONE;
    if (along < bar.start + bar.arrow)
        return PART_LINE_BACK;
    if (along >= bar.start + bar.length - bar.arrow)
        return PART_LINE_FORWARD;
    if (along < bar.thumbStart)
        return PART_PAGE_BACK;
    if (along >= bar.thumbStart + bar.thumbLength)
        return PART_PAGE_FORWARD;
    return PART_THUMB;
}

// The inverse of the thumbStart computation: with a span of 45 and a maxPosition of 13, an offset
// of 17 gives (221 + 22) / 45 = 5, the position that put it there. Without room to move or
// anything to scroll the answer is 0.
int ListBoxWidget::ThumbPosition(const Bar& bar, int thumbStart)
{
    const int span = bar.length - 2 * bar.arrow - bar.thumbLength;
    if (span <= 0 || bar.maxPosition <= 0)
        return 0;
    const int64_t offset = std::clamp(thumbStart - (bar.start + bar.arrow), 0, span);
    // Rounded to the nearest position, so the thumb lands where it is let go.
    return int((offset * bar.maxPosition + span / 2) / span);
}

// Steps may overshoot, as the setters clamp them. The thumb and points off the bar do nothing
// here.
void ListBoxWidget::ScrollBar(bool vertical, BarPart part)
{
    const Layout layout = ComputeLayout();
    const Bar bar = vertical ? VerticalBar(layout) : HorizontalBar(layout);
    int step = 0;
    switch (part) {
    case PART_LINE_BACK: step = -bar.line; break;
    case PART_LINE_FORWARD: step = bar.line; break;
    case PART_PAGE_BACK: step = -bar.page; break;
    case PART_PAGE_FORWARD: step = bar.page; break;
    default: return;
    }
    if (vertical)
        SetTopIndex(mTopIndex + step);
    else
        SetScrollX(mScrollX + step);
}

// ---------------------------------------------------------------- input

void ListBoxWidget::MouseDown(int x, int y, int button, int clickCount)
{
    if (button != 0)
        return;
    const Layout layout = ComputeLayout();
    if (layout.vertical && Inside(layout.verticalBar, x, y)) {
        const Bar bar = VerticalBar(layout);
        const BarPart part = PartAt(bar, y);
        if (part == PART_THUMB) {
            mDrag = DRAG_VERTICAL_THUMB;
            // Remembers where the thumb was grabbed, so it does not jump: pressed at 40 with its
            // start at 35, the offset is 5, and dragging to 50 asks for a start of 45.
            mDragOffset = y - bar.thumbStart;
        } else {
            ScrollBar(true, part);
        }
        return;
    }
    if (layout.horizontal && Inside(layout.horizontalBar, x, y)) {
        const Bar bar = HorizontalBar(layout);
        const BarPart part = PartAt(bar, x);
        if (part == PART_THUMB) {
            mDrag = DRAG_HORIZONTAL_THUMB;
            mDragOffset = x - bar.thumbStart;
        } else {
            ScrollBar(false, part);
        }
        return;
    }
    if (!Inside(layout.client, x, y))
        return;
    // Set before a line is looked up, so a drag that begins in the empty space below the lines
    // starts selecting once it reaches one.
    mDrag = DRAG_LINES;
    const int index = ItemAt(x, y);
    if (index < 0)
        return;
    SelectByUser(index);
    if (clickCount == 2 && mListener != nullptr)
        mListener->ListBoxDoubleClicked(mId, index);
}

void ListBoxWidget::MouseUp(int, int, int, int) { mDrag = DRAG_NONE; }

void ListBoxWidget::MouseDrag(int x, int y)
{
    const Layout layout = ComputeLayout();
    switch (mDrag) {
    case DRAG_VERTICAL_THUMB:
        SetTopIndex(ThumbPosition(VerticalBar(layout), y - mDragOffset));
        break;
    case DRAG_HORIZONTAL_THUMB:
        SetScrollX(ThumbPosition(HorizontalBar(layout), x - mDragOffset));
        break;
    case DRAG_LINES: {
        // The selection follows the pointer over the lines.
        const Rect& c = layout.client;
        // An empty area would give std::clamp an upper bound below the lower one.
        if (c.mWidth <= 0 || c.mHeight <= 0)
            break;
        // A pointer outside the area picks the nearest shown line. If that is a partly shown
        // bottom row, selecting it scrolls by one, so further movement below the list goes on
        // scrolling.
        const int index = ItemAt(std::clamp(x, c.mX, c.mX + c.mWidth - 1), std::clamp(y, c.mY, c.mY + c.mHeight - 1));
        if (index >= 0)
            SelectByUser(index);
        break;
    }
    default:
        break;
    }
}

// A positive delta scrolls towards the first line; the selection stays as it is.
void ListBoxWidget::MouseWheel(int delta) { SetTopIndex(mTopIndex - delta * kWheelLines); }

void ListBoxWidget::KeyDown(int key)
{
    const int count = GetItemCount();
    // One less than the visible rows: with 7 rows, a page key moves the selection by 6.
    const int page = std::max(1, GetVisibleRows() - 1);
    int target = mSelection;
    switch (key) {
    case Platform::Vk::Up: target = mSelection < 0 ? 0 : mSelection - 1; break;
    case Platform::Vk::Down: target = mSelection + 1; break;
    case Platform::Vk::Prior: target = mSelection < 0 ? 0 : mSelection - page; break;
    case Platform::Vk::Next: target = mSelection + page; break;
    case Platform::Vk::Home: target = 0; break;
    case Platform::Vk::End: target = count - 1; break;
    default:
        Widget::KeyDown(key);
        return;
    }
    // With no lines the upper bound below would be -1. Keys not handled here have already gone to
    // the base class.
    if (count == 0)
        return;
    SelectByUser(std::clamp(target, 0, count - 1));
}

void ListBoxWidget::GotFocus()
{
    Widget::GotFocus();
    MarkDirty();
}

void ListBoxWidget::LostFocus()
{
    Widget::LostFocus();
    MarkDirty();
}

// ---------------------------------------------------------------- drawing

void ListBoxWidget::DrawRaisedBox(Graphics* g, int x, int y, int w, int h)
{
    // In a very short bar the arrows can shrink to nothing.
    if (w <= 0 || h <= 0)
        return;
    const Color face = GetColor(COLOR_FACE);
    g->SetColor(face);
    g->FillRect(x, y, w, h);
    DrawBevel(g, x, y, w, h, BevelColors{kBevelLight, kBevelDark, face, kBevelShadow});
}

void ListBoxWidget::DrawBar(Graphics* g, const Rect& rect, const Bar& bar, bool vertical)
{
    g->SetColor(GetColor(COLOR_TRACK));
    g->FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);

    // Arrow buttons with a small triangle pointing away from the track.
    const int across = vertical ? rect.mWidth : rect.mHeight;
    for (int end = 0; end < 2; ++end) {
        const int at = end == 0 ? bar.start : bar.start + bar.length - bar.arrow;
        const int bx = vertical ? rect.mX : at;
        const int by = vertical ? at : rect.mY;
        const int bw = vertical ? across : bar.arrow;
        const int bh = vertical ? bar.arrow : across;
        DrawRaisedBox(g, bx, by, bw, bh);
        g->SetColor(Color::Black);
        const int cx = bx + bw / 2;
        const int cy = by + bh / 2;
        // Four strips of 1, 3, 5 and 7 pixels form the triangle. At the first end they run from -2
        // to 1 with the tip first, at the second from 1 down to -2, so the tip points the other
        // way.
        for (int i = 0; i < 4; ++i) {
            const int offset = end == 0 ? i - 2 : 1 - i;
            if (vertical)
                g->FillRect(cx - i, cy + offset, 2 * i + 1, 1);
            else
                g->FillRect(cx + offset, cy - i, 1, 2 * i + 1);
        }
    }
    // A bar can be shown with nothing to scroll, as when a single line is taller than the client
    // area; it then has no thumb.
    if (bar.maxPosition > 0 && bar.thumbLength > 0) {
        if (vertical)
            DrawRaisedBox(g, rect.mX, bar.thumbStart, rect.mWidth, bar.thumbLength);
        else
            DrawRaisedBox(g, bar.thumbStart, rect.mY, bar.thumbLength, rect.mHeight);
    }
}

void ListBoxWidget::Draw(Graphics* g)
{
    Font* font = GetFont();
    const Layout layout = ComputeLayout();
    g->PushState();
    // Line texts are shown as they are, never read as colour codes.
    g->colorCodes = false;

    // The sunken edge.
    DrawBevel(g, 0, 0, mWidth, mHeight, kSunkenBevel);

    const Rect& client = layout.client;
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(client.mX, client.mY, client.mWidth, client.mHeight);

    g->PushState();
    // The clip belongs to the inner state, which is popped before the bars outside the client area
    // are drawn.
    g->IntersectClipRect(client.mX, client.mY, client.mWidth, client.mHeight);
    g->SetFont(font);
    const int itemHeight = GetItemHeight();
    // Stops at the first line that starts below the area; one that is only partly inside is still
    // drawn and cut by the clip.
    for (int i = mTopIndex; i < GetItemCount() && (i - mTopIndex) * itemHeight < client.mHeight; ++i) {
        const int y = client.mY + (i - mTopIndex) * itemHeight;
        if (i == mSelection) {
            g->SetColor(GetColor(COLOR_SELECT_BKG));
            // The highlight spans the client width and does not move with mScrollX, unlike the
            // text.
            g->FillRect(client.mX, y, client.mWidth, itemHeight);
            g->SetColor(GetColor(COLOR_SELECT_TEXT));
        } else {
            g->SetColor(GetColor(COLOR_TEXT));
        }
        g->DrawString(mItems[size_t(i)].text, client.mX + kTextIndent - mScrollX, y + font->GetAscent());
    }
    g->PopState();

    if (layout.vertical)
        DrawBar(g, layout.verticalBar, VerticalBar(layout), true);
    if (layout.horizontal)
        DrawBar(g, layout.horizontalBar, HorizontalBar(layout), false);
    // Neither bar covers the corner where they would meet.
    if (layout.vertical && layout.horizontal) {
        g->SetColor(GetColor(COLOR_FACE));
        g->FillRect(layout.verticalBar.mX, layout.horizontalBar.mY, layout.verticalBar.mWidth,
                    layout.horizontalBar.mHeight);
    }
    g->PopState();
}

}  // namespace Orvo
