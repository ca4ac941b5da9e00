/*
 * Draws a control from a strip of cells picked by its state number and turns pointer events into
 * reports to the listener. SetListener cuts the strip and lays out the hit rectangle, so it must
 * run once image, position and size are set, and again if they change. For a button, a move inside
 * takes the parent's focus and gives hover, a press gives pressed, and the release reports. The
 * check box keeps its checked mark in that same state number, so it tracks the pointer in a
 * separate flag.
 */
#include "game/ui/obj_button.hpp"

#include <cstdlib>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/ui/sprite.hpp"
#include "game/ui/text.hpp"

void sObjButton::ReadOwnProperties() { font = FontByResourceName(fontName, font); }

void sObjButton::SetListener(sListener* l)
{
    sObject::SetListener(l);
    if (image != nullptr) {
        const int w = image->width, h = image->height;
        auto cell = [&](int k, int cellWidth) { return Orvo::Rect(k * cellWidth, 0, cellWidth, h); };
        const Orvo::Rect empty;
        // Strips with fewer than four columns have no disabled cell. A strip 120 wide with 3
        // columns puts normal at 0, hover at 40 and pressed at 80; with 2, hover and pressed share
        // the cell at 60.
        switch (image->celColumns) {
        case 4:
            for (int k = 0; k < 4; ++k)
                cells[k] = cell(k, w >> 2);
            break;
        case 3:
            cells[0] = empty;
            for (int k = 0; k < 3; ++k)
                cells[k + 1] = cell(k, w / 3);
            break;
        case 2:
            cells[0] = empty;
            cells[1] = cell(0, w >> 1);
            cells[2] = cells[3] = cell(1, w >> 1);
            break;
        default:
            cells[0] = empty;
            cells[1] = cells[2] = cells[3] = cell(0, w);
            break;
        }
    }
    // The signs are dropped because PointInRect finds no point in a rectangle of negative size.
    hitRect = Orvo::Rect(x, y, std::abs(width), std::abs(height));
}

bool sObjButton::InHitRect(int px, int py) const
{
    return PointInRect(hitRect.mX, hitRect.mY, hitRect.mWidth, hitRect.mHeight, px, py);
}

void sObjButton::SetCaptionAlpha(int alpha) { captionColor = Orvo::Color(captionColor, alpha); }

void sObjButton::DrawLit(Orvo::Graphics* g)
{
    const int own = state;
    state = STATE_HOVER;
    Draw(g);
    state = own;
}

void sObjButton::Draw(Orvo::Graphics* g)
{
    if (!IsVisible())
        return;
    // An empty cell (state 0 of most strips) draws nothing.
    if (image != nullptr && state >= STATE_DISABLED && state <= STATE_PRESSED && cells[state].mWidth > 0 &&
        cells[state].mHeight > 0)
        g->DrawImageStretched(image, StretchDestination(x, y, width, height, g), cells[state]);
    if (caption.empty() || font == nullptr)
        return;
    const int ascent = font->GetAscent();
    // The caption is centred on the hit rectangle: with width 100 and a text 60 wide it starts 20
    // in, and with height 40 and ascent 18 its y is (18 + 40 - 3 - 1) >> 1 = 27 down. A pressed
    // button shifts it by one pixel each way.
    const int tx = hitRect.mX + ((hitRect.mWidth - font->TextWidth(caption)) >> 1);
    const int ty = hitRect.mY + ((ascent + hitRect.mHeight - ascent / 6 - 1) >> 1);
    const int pressed = state == STATE_PRESSED ? 1 : 0;
    g->SetFont(font);
    g->SetColor(captionColor);
    g->DrawString(caption, tx + captionDeltaX + pressed, ty + captionDeltaY + pressed);
}

void sObjButton::MouseMove(int px, int py)
{
    if (!IsVisible() || state == STATE_DISABLED)
        return;
    // Leaving also drops the pressed state, so a release outside reports nothing.
    if (!InHitRect(px, py)) {
        state = STATE_NORMAL;
        return;
    }
    // A pressed button stays pressed while the pointer moves inside it; going back to hover here
    // would make MouseUp ignore the release.
    if (ObtainFocus() && state != STATE_PRESSED)
        state = STATE_HOVER;
}

bool sObjButton::MouseDown(int, int, int clickCount)
{
    if (state != STATE_HOVER || clickCount < 0)
        return false;
    state = STATE_PRESSED;
    return true;
}

bool sObjButton::MouseUp(int, int, int)
{
    if (state != STATE_PRESSED)
        return false;
    // The state is set before the report, so a listener that asks for it already finds hover.
    state = STATE_HOVER;
    NotifyListener();
    return true;
}

bool sObjButton::LeftWithFocus(int px, int py) const
{
    return IsVisible() && state != STATE_DISABLED && Parent() != nullptr && Parent()->FocusedChild() == this &&
           !InHitRect(px, py);
}

// MouseMove has reset the state by now, but the parent would still send presses here until its
// focus is cleared.
void sObjButton::CheckMouseLeave(int px, int py)
{
    if (!LeftWithFocus(px, py))
        return;
    Parent()->ClearFocusedChild();
    state = STATE_NORMAL;
}

void sObjButton::NotifyListener()
{
    if (listener != nullptr)
        listener->OnButton(name);
}

void sObjCheckbox::MouseMove(int px, int py)
{
    if (!IsVisible() || state == STATE_DISABLED)
        return;
    if (!InHitRect(px, py)) {
        hover = false;
        return;
    }
    if (ObtainFocus())
        hover = true;
}

bool sObjCheckbox::MouseDown(int, int, int clickCount)
{
    if (!hover || clickCount < 0)
        return false;
    // State 1 becomes 2 and is reported as true, 2 becomes 1 and is reported as false. Nothing is
    // left for the release to do.
    state = state == STATE_NORMAL ? STATE_HOVER : STATE_NORMAL;
    if (listener != nullptr)
        listener->OnCheckbox(name, state != STATE_NORMAL);
    return true;
}

bool sObjCheckbox::MouseUp(int, int, int) { return false; }

void sObjCheckbox::CheckMouseLeave(int px, int py)
{
    // Leaving gives up the focus and the hover, never the checked state.
    if (!LeftWithFocus(px, py))
        return;
    Parent()->ClearFocusedChild();
    hover = false;
}
