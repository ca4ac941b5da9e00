// A push button drawn from images (one image per state, or source
// rectangles of one image) or as a bevelled grey box with a text label. It
// reports presses, releases and pointer movement to a ButtonListener.
#pragma once

#include <string>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/widgets/widget.hpp"

namespace Orvo {

class ButtonListener;
class Font;
class Image;

class ButtonWidget : public Widget {
public:
    // Indices of the colour table.
    enum {
        COLOR_LABEL = 0,
        COLOR_LABEL_HILITE = 1,
        COLOR_DARK_OUTLINE = 2,
        COLOR_LIGHT_OUTLINE = 3,
        COLOR_MEDIUM_OUTLINE = 4,
        COLOR_BKG = 5,
        NUM_COLORS = 6,
    };
    // Label justification.
    enum { BUTTON_LABEL_CENTER = 0, BUTTON_LABEL_RIGHT = 1, BUTTON_LABEL_LEFT = 2 };

    ButtonWidget(int id, ButtonListener* listener);
    // Deletes the owned font.
    ~ButtonWidget() override;

    // Draws a state: the rectangle of the button image when the rectangle
    // has a width, else the whole image passed.
    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int x, int y);
    // Keeps a duplicate of the font.
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown();

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    // A state can be drawn: it has an image or a source rectangle.
    bool HaveButtonImage(const Image* image, const Rect& rect) const;

    int mId;
    std::string mLabel;
    int mLabelJustify = BUTTON_LABEL_CENTER;
    Font* mFont = nullptr;  // owned; made on the first draw of a label
    Image* mButtonImage = nullptr;  // not owned, like the three below
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;  // swaps the drawn up and down looks
    bool mBtnNoDraw = false;
    bool mFrameNoDraw = false;  // the box style omits face and bevel
    ButtonListener* mButtonListener;
    // Opacity of the over state and its per-update fade steps.
    double mOverAlpha = 0.0;
    double mOverAlphaSpeed = 0.0;  // fade-out
    double mOverAlphaFadeInSpeed = 0.0;
    int mLabelOffsetY = 0;
    int mLabelOffsetX = 0;
    Color mImageColor = Color::White;
    bool mColorizeImages = false;

protected:
    // The redraw rule of entering and leaving.
    bool OverChangeNeedsRedraw() const;
    void DrawLabel(Graphics* g, const Color& color, int x, int y);
};

}  // namespace Orvo
