// A widget: a tree node with visibility, enabling, focus, pointer state, a
// colour table, insets, tab neighbours and the input and text operations
// that screens, dialogs and controls override.
#pragma once

#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/widgets/widget_container.hpp"

namespace Orvo {

class Image;

// Key codes the base widget acts on.
constexpr int KEYCODE_TAB = 9;
constexpr int KEYCODE_SHIFT = 16;
constexpr int KEYCODE_CONTROL = 17;

// Click codes of the three-argument mouse operations.
constexpr int CLICK_LEFT = 1;
constexpr int CLICK_LEFT_DOUBLE = 2;
constexpr int CLICK_RIGHT = -1;
constexpr int CLICK_RIGHT_DOUBLE = -2;
constexpr int CLICK_MIDDLE = 3;

struct Insets {
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
};

class Widget : public WidgetContainer {
public:
    Widget();
    // A widget still in a tree leaves it first, so that no node or manager
    // keeps a pointer to it; its children are left without a parent.
    ~Widget() override;

    virtual void OrderInManagerChanged();
    virtual void SetVisible(bool visible);
    // Each entry is (r, g, b, a) or (r, g, b).
    virtual void SetColorsRGBA(const int (*colors)[4], int count);
    virtual void SetColorsRGB(const int (*colors)[3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual const Color& GetColor(int index, const Color& defaultColor) const;
    virtual const Color& GetColor(int index) const;
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool show);
    virtual void Resize(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool WantsFocus();
    virtual void DrawOverlay(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char c);
    // Tab moves the focus to the tab neighbour (Shift+Tab backward).
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    virtual void MouseDown(int x, int y, int button, int clickCount);
    // Converts a click code to (button, count): middle (2, 1), right
    // (1, -code), left (0, code).
    virtual void MouseDown(int x, int y, int clickCode);
    virtual void MouseUp(int x, int y, int button, int clickCount);
    // Calls the two-argument form, then the four-argument one.
    virtual void MouseUp(int x, int y, int clickCode);
    virtual void MouseUp(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int delta);
    virtual bool IsPointVisible(int x, int y);
    // Text centred in the widget's width with its baseline at y; the
    // rectangle covered is returned.
    virtual Rect WriteCenteredLineShadowed(Graphics* g, int y, const std::string& text, const Color& textColor,
                                           const Color& shadowColor, const Point& shadowOffset);
    virtual Rect WriteCenteredLine(Graphics* g, int y, const std::string& text);
    // Graphics text with colour codes switched on for the call.
    virtual int WriteString(Graphics* g, const std::string& text, int x, int y, int width, int justification,
                            bool draw, int offset, int length);
    virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                                 int justification);
    virtual int GetWordWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing);
    virtual int GetNumDigits(int number);
    // Draws the number from an image of the ten digits 0-9 side by side,
    // each digit followed by spacing pixels. Negative numbers draw nothing.
    virtual void WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* numberStrip, int spacing);
    // (x, y) in the parent's coordinates.
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();

    bool mVisible = true;
    bool mMouseVisible = true;  // the widget itself can be hit
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;  // a mouse button went down on it and is held
    bool mIsOver = false;  // the pointer is over it
    bool mHasTransparencies = false;  // drawing does not cover the rectangle
    std::vector<Color> mColors;
    Insets mMouseInsets;
    bool mShowHandCursor = false;
    bool mWantsFocus = false;  // a mouse press gives it the keyboard focus
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
};

}  // namespace Orvo
