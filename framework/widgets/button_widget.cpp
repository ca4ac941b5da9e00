/*
 * Turns pointer events into listener calls and redraw requests, and paints the button from its
 * held, hovered and disabled flags and from mOverAlpha, the opacity of the hover picture. Enter
 * and leave set where a fade starts, Update moves it one step per call, and Draw picks the picture
 * for the resulting state. With neither a button image nor a down image the button is a bevelled
 * box; otherwise images are used, with substitutes for states that have none.
 */
#include "framework/widgets/button_widget.hpp"

#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "framework/widgets/button_listener.hpp"
#include "framework/widgets/widget_host.hpp"
#include "framework/widgets/widget_manager.hpp"

namespace Orvo {

namespace {

// Rows follow the COLOR_ enum. Both label colours start out black, so hovering over a plain text
// button needs no redraw until one of them is changed.
const int kButtonColors[ButtonWidget::NUM_COLORS][3] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

}  // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener)
{
    SetColorsRGB(kButtonColors, NUM_COLORS);
}

ButtonWidget::~ButtonWidget() { delete mFont; }

bool ButtonWidget::HaveButtonImage(const Image* image, const Rect& rect) const
{
    // A rectangle of zero width counts as unset, whatever its other fields hold.
    return image != nullptr || rect.mWidth != 0;
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int x, int y)
{
    if (rect.mWidth != 0)
        g->DrawImagePart(mButtonImage, x, y, rect);
    else
        g->DrawImage(image, x, y);
}

void ButtonWidget::SetFont(Font* font)
{
    // The caller keeps its own font. After null the button has none until Draw meets a non-empty
    // label and makes the default one.
    delete mFont;
    mFont = font != nullptr ? font->Clone() : nullptr;
}

// Reports the real held state: mInverted, which Draw applies, has no effect here.
bool ButtonWidget::IsButtonDown() { return mIsDown && mIsOver && !mDisabled; }

void ButtonWidget::Update()
{
    Widget::Update();
    if (mIsDown && mIsOver && mButtonListener != nullptr)
        mButtonListener->ButtonDownTick(mId);
    // With a step of 0.4 the opacity runs 0.4, 0.8, then 1.2 cut to 1.0; after that no more
    // redraws are requested.
    if (mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1.0) {
        mOverAlpha += mOverAlphaFadeInSpeed;
        if (mOverAlpha > 1.0)
            mOverAlpha = 1.0;
        MarkDirty();
    } else if (!mIsOver && !mIsDown && mOverAlpha > 0) {
        // The fade-out waits until the button is neither hovered nor held. Without a fade-out step
        // the hover picture disappears in one update.
        if (mOverAlphaSpeed > 0) {
            mOverAlpha -= mOverAlphaSpeed;
            if (mOverAlpha < 0)
                mOverAlpha = 0;
        } else {
            mOverAlpha = 0;
        }
        MarkDirty();
    }
}

void ButtonWidget::DrawLabel(Graphics* g, const Color& color, int x, int y)
{
    g->SetColor(color);
    g->DrawString(mLabel, x, y);
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    if (mFont == nullptr && !mLabel.empty())
        mFont = MakeWidgetFont("Arial Unicode MS", 10, kAnsiCharSet);

    // Moving the pointer off a held button shows it up again. The inversion comes last, so an
    // inverted button looks pressed at rest, and also when disabled.
    bool down = mIsDown && mIsOver && !mDisabled;
    down ^= mInverted;

    const int labelWidth = mFont != nullptr ? mFont->TextWidth(mLabel) : 0;
    const int ascent = mFont != nullptr ? mFont->GetAscent() : 0;
    int labelX = 0;
    // Left justification keeps labelX at 0. For a width of 100 and a label of 40, centred gives 30
    // and right gives 60.
    if (mLabelJustify == BUTTON_LABEL_CENTER)
        labelX = (mWidth - labelWidth) / 2;
    else if (mLabelJustify == BUTTON_LABEL_RIGHT)
        labelX = mWidth - labelWidth;
    // Baseline that centres the text by about five sixths of its ascent: height 20 and ascent 12
    // give (20 + 12 - 2 - 1) / 2 = 14.
    const int labelY = (mHeight + ascent - ascent / 6 - 1) / 2;
    g->SetFont(mFont);

    // mOverImage is not tested, so a button that has only a hover image is still drawn as a box.
    if (mButtonImage == nullptr && mDownImage == nullptr) {
        if (!mFrameNoDraw) {
            g->SetColor(GetColor(COLOR_BKG));
            g->FillRect(0, 0, mWidth, mHeight);
        }
        if (down) {
            if (!mFrameNoDraw) {
                g->SetColor(GetColor(COLOR_DARK_OUTLINE));
                // The top and left lines stop one pixel short, leaving the shared corners to the
                // bottom and right lines. The raised look below swaps dark and light and moves the
                // medium line to the lower right.
                g->FillRect(0, 0, mWidth - 1, 1);
                g->FillRect(0, 0, 1, mHeight - 1);
                g->SetColor(GetColor(COLOR_LIGHT_OUTLINE));
                g->FillRect(0, mHeight - 1, mWidth, 1);
                g->FillRect(mWidth - 1, 0, 1, mHeight);
                g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
                g->FillRect(1, 1, mWidth - 3, 1);
                g->FillRect(1, 1, 1, mHeight - 3);
            }
            DrawLabel(g, GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL), mLabelOffsetX + labelX + 1,
                      mLabelOffsetY + labelY + 1);
        } else {
            if (!mFrameNoDraw) {
                g->SetColor(GetColor(COLOR_LIGHT_OUTLINE));
                g->FillRect(0, 0, mWidth - 1, 1);
                g->FillRect(0, 0, 1, mHeight - 1);
                g->SetColor(GetColor(COLOR_DARK_OUTLINE));
                g->FillRect(0, mHeight - 1, mWidth, 1);
                g->FillRect(mWidth - 1, 0, 1, mHeight);
                g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
                g->FillRect(1, mHeight - 2, mWidth - 2, 1);
                g->FillRect(mWidth - 2, 1, 1, mHeight - 2);
            }
            DrawLabel(g, GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL), mLabelOffsetX + labelX,
                      mLabelOffsetY + labelY);
        }
        return;
    }

    if (mColorizeImages) {
        g->SetTintImages(true);
        g->SetColor(mImageColor);
    }
    if (!down) {
        if (mDisabled && HaveButtonImage(mDisabledImage, mDisabledRect)) {
            DrawButtonImage(g, mDisabledImage, mDisabledRect, 0, 0);
        } else if (mOverAlpha > 0 && HaveButtonImage(mOverImage, mOverRect)) {
            // The normal image is needed underneath only while the hover image is partly
            // transparent.
            if (HaveButtonImage(mButtonImage, mNormalRect) && mOverAlpha < 1.0)
                DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
            g->SetTintImages(true);
            // The white tint carries the opacity: 0.5 becomes alpha 127. It replaces mImageColor,
            // so the hover image is not colorized in this branch.
            g->SetColor(Color(255, 255, 255, int(mOverAlpha * 255)));
            DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
            g->SetTintImages(false);
        } else if ((mIsOver || mIsDown) && HaveButtonImage(mOverImage, mOverRect)) {
            // Reached with mOverAlpha at 0, where a button without a fade-in step stays while
            // hovered. A button held with the pointer outside also lands here.
            DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
        } else if (HaveButtonImage(mButtonImage, mNormalRect)) {
            DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
        }
        DrawLabel(g, GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL), mLabelOffsetX + labelX,
                  mLabelOffsetY + labelY);
    } else {
        // Without a down image the hover or normal image is shifted by one pixel right and down to
        // suggest the press; the label shifts in every case.
        if (HaveButtonImage(mDownImage, mDownRect))
            DrawButtonImage(g, mDownImage, mDownRect, 0, 0);
        else if (HaveButtonImage(mOverImage, mOverRect))
            DrawButtonImage(g, mOverImage, mOverRect, 1, 1);
        else
            DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1);
        DrawLabel(g, GetColor(COLOR_LABEL_HILITE), mLabelOffsetX + labelX + 1, mLabelOffsetY + labelY + 1);
    }
    if (mColorizeImages)
        g->SetTintImages(false);
}

void ButtonWidget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    Widget::SetDisabled(disabled);
    if (HaveButtonImage(mDisabledImage, mDisabledRect))
        MarkDirty();
}

bool ButtonWidget::OverChangeNeedsRedraw() const
{
    // A held button changes between pressed and raised as the pointer crosses its edge, so it
    // needs a redraw even without hover art.
    return mIsDown || HaveButtonImage(mOverImage, mOverRect) || GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_HILITE);
}

void ButtonWidget::MouseEnter()
{
    // Clears what is left of a fade-out; otherwise, with no fade-in step to raise it, the hover
    // image would stay half transparent.
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    if (OverChangeNeedsRedraw())
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    // Without a fade-in step the hover image was shown in full at opacity 0, so a fade-out has to
    // begin at 1.0 to avoid a jump.
    if (mOverAlphaSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mOverAlphaSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1.0;  // the fade-out starts from full
    if (OverChangeNeedsRedraw())
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int, int, int, int clickCount)
{
    if (mButtonListener != nullptr)
        mButtonListener->ButtonPress(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUp(int, int, int, int)
{
    // A release outside the button, or while the manager lacks focus, is not reported, so a press
    // can be cancelled by dragging away.
    if (mIsOver && mWidgetManager != nullptr && mWidgetManager->mHasFocus && mButtonListener != nullptr)
        mButtonListener->ButtonDepress(mId);
    MarkDirty();
}

}  // namespace Orvo
