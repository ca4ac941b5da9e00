// A list of text lines, each with a number attached, in a sunken box: one
// line can be selected with a click or the arrow keys, a double click on a
// line is reported to a listener, and scroll bars appear when the lines are
// taller than the box or wider than it (the horizontal extent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/rect.hpp"
#include "framework/widgets/widget.hpp"

namespace Orvo {

class Font;

// What a list box reports about its lines; every operation is empty.
class ListBoxListener {
public:
    virtual ~ListBoxListener() = default;
    // A click or a key selected another line.
    virtual void ListBoxSelectionChanged(int id, int index) { (void)id; (void)index; }
    // A line was double-clicked; it is the selection by then.
    virtual void ListBoxDoubleClicked(int id, int index) { (void)id; (void)index; }
};

// The average character width of a font: the mean advance of the 52 Latin
// letters, rounded. Dialog layouts and list extents are measured in it.
int AverageCharWidth(Font* font);

class ListBoxWidget : public Widget {
public:
    // Indices of the colour table.
    enum {
        COLOR_BKG = 0,
        COLOR_TEXT = 1,
        COLOR_SELECT_BKG = 2,
        COLOR_SELECT_TEXT = 3,
        COLOR_FACE = 4,  // scroll bar buttons and thumb
        COLOR_TRACK = 5,
        NUM_COLORS = 6,
    };
    // The width of the sunken edge and of a scroll bar, in pixels.
    static constexpr int kEdge = 2;
    static constexpr int kScrollBarSize = 16;
    // Lines a wheel notch scrolls.
    static constexpr int kWheelLines = 3;

    ListBoxWidget(int id, ListBoxListener* listener);
    // Deletes the owned font.
    ~ListBoxWidget() override;

    // Keeps a duplicate of the font; without one a system font is made on
    // first use.
    void SetFont(Font* font);
    Font* GetFont();

    // Appends a line; returns its index.
    int AddItem(const std::string& text, int64_t data);
    void ClearItems();
    int GetItemCount() const { return int(mItems.size()); }
    // Empty text and 0 for an index out of range.
    const std::string& GetItemText(int index) const;
    int64_t GetItemData(int index) const;

    // -1 when no line is selected.
    int GetSelection() const { return mSelection; }
    // Selects a line (-1 or an index out of range: none) and scrolls it
    // into view. Does not report to the listener.
    void SetSelection(int index);

    // The width in pixels the lines may need; wider than the box gives a
    // horizontal scroll bar.
    void SetHorizontalExtent(int pixels);
    int GetHorizontalExtent() const { return mHorizontalExtent; }
    // Sets the extent to the widest line plus the average character width.
    void FitHorizontalExtent();

    int GetTopIndex() const { return mTopIndex; }
    void SetTopIndex(int index);
    int GetScrollX() const { return mScrollX; }
    void SetScrollX(int pixels);

    int GetItemHeight();
    // Lines that fit whole into the box (at least 1).
    int GetVisibleRows();
    bool HasVerticalScrollBar();
    bool HasHorizontalScrollBar();
    // The area the lines are drawn in, in widget coordinates.
    Rect GetClientRect();
    // Where a line lies now, in widget coordinates (it may lie outside the
    // client area when scrolled away).
    Rect GetItemRect(int index);
    // The line at a point in widget coordinates, -1 for none.
    int ItemAt(int x, int y);

    void Draw(Graphics* g) override;
    using Widget::Resize;
    void Resize(int x, int y, int width, int height) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int delta) override;
    // Up, Down, Page Up, Page Down, Home and End move the selection.
    void KeyDown(int key) override;
    void GotFocus() override;
    void LostFocus() override;

    int mId;
    ListBoxListener* mListener;

private:
    struct Item {
        std::string text;
        int64_t data = 0;
    };
    // Where the client area and the scroll bars lie for the current size,
    // lines and extent.
    struct Layout {
        Rect client;
        bool vertical = false;
        bool horizontal = false;
        Rect verticalBar;
        Rect horizontalBar;
    };
    // One scroll bar along its axis: the arrow buttons at both ends, the
    // track between them and the thumb on it.
    struct Bar {
        int start = 0;
        int length = 0;
        int arrow = 0;
        int thumbStart = 0;
        int thumbLength = 0;
        int position = 0;
        int maxPosition = 0;
        int page = 0;
        int line = 1;
    };
    enum BarPart { PART_NONE, PART_LINE_BACK, PART_LINE_FORWARD, PART_PAGE_BACK, PART_PAGE_FORWARD, PART_THUMB };
    enum DragKind { DRAG_NONE, DRAG_VERTICAL_THUMB, DRAG_HORIZONTAL_THUMB, DRAG_LINES };

    Layout ComputeLayout();
    Bar VerticalBar(const Layout& layout);
    Bar HorizontalBar(const Layout& layout);
    static BarPart PartAt(const Bar& bar, int along);
    static int ThumbPosition(const Bar& bar, int thumbStart);
    void ScrollBar(bool vertical, BarPart part);
    int MaxTopIndex();
    int MaxScrollX();
    void ClampScroll();
    void EnsureVisible(int index);
    // Selects and reports when the selection changed.
    void SelectByUser(int index);
    void DrawBar(Graphics* g, const Rect& rect, const Bar& bar, bool vertical);
    void DrawRaisedBox(Graphics* g, int x, int y, int w, int h);

    std::vector<Item> mItems;
    Font* mFont = nullptr;  // owned
    int mSelection = -1;
    int mTopIndex = 0;
    int mScrollX = 0;
    int mHorizontalExtent = 0;
    DragKind mDrag = DRAG_NONE;
    int mDragOffset = 0;  // pointer position within the thumb
};

}  // namespace Orvo
