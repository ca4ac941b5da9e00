/*
 * Paints a dialog's button in one of three ways: as the base class's box button when it has no
 * component image, as the whole image when mNormalRect has no width, or else from the image part
 * that fits its state. The label is then centred on top. While the button is pressed the drawing
 * origin is shifted, and shifted back at the end.
 */
#include "framework/widgets/dialog_button.hpp"

#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "framework/widgets/widget_host.hpp"

namespace Orvo {

namespace {

const int kDialogButtonColors[ButtonWidget::NUM_COLORS][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

}  // namespace

DialogButton::DialogButton(int id, ButtonListener* listener) : ButtonWidget(id, listener)
{
    mShowHandCursor = true;
    SetColorsRGB(kDialogButtonColors, NUM_COLORS);
}

void DialogButton::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    // Nothing is made for a button without a label; the label block below is then skipped for want
    // of a font.
    if (mFont == nullptr && !mLabel.empty())
        mFont = MakeWidgetFont("Arial Unicode MS", 12, kDefaultCharSet);

    const bool down = IsButtonDown();
    const Rect dest(0, 0, mWidth, mHeight);
    if (mNormalRect.mWidth != 0) {
        // A disabled picture is optional: when its rectangle has no size, the button is drawn by
        // the states below.
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawImageBoxPart(dest, mDisabledRect, mComponentImage);
        } else if (down) {
            g->DrawImageBoxPart(dest, mDownRect, mComponentImage);
        } else if (mOverAlpha > 0) {
            // During a fade the hover picture is blended over the normal one: 0.5 gives alpha 127.
            // At full strength the normal picture is left out.
            if (mOverAlpha < 1.0)
                g->DrawImageBoxPart(dest, mNormalRect, mComponentImage);
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, int(mOverAlpha * 255)));
            g->DrawImageBoxPart(dest, mOverRect, mComponentImage);
            g->SetTintImages(false);
        } else if (mIsOver) {
            g->DrawImageBoxPart(dest, mOverRect, mComponentImage);
        } else {
            g->DrawImageBoxPart(dest, mNormalRect, mComponentImage);
        }
        // Shifted after the picture is drawn, so only the label moves; in the other branch the
        // image moves too.
        if (down)
            g->Translate(mTranslateX, mTranslateY);
    } else {
        if (down)
            g->Translate(mTranslateX, mTranslateY);
        g->DrawImageBox(dest, mComponentImage);
    }

    if (mFont != nullptr) {
        g->SetFont(mFont);
        g->SetColor(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
        const int ascent = mFont->GetAscent();
        const int x = (mWidth - mFont->TextWidth(mLabel)) / 2 + mTextOffsetX;
        // Gives the baseline: ascent 12, height 24 and no padding or offset make (12 + 24 - 2 - 0
        // - 1) / 2 = 16.
        const int y = mTextOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetTopPadding() - 1) / 2;
        g->DrawString(mLabel, x, y);
    }
    if (down)
        g->Translate(-mTranslateX, -mTranslateY);
}

}  // namespace Orvo
