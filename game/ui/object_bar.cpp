/*
 * Turns a value between 0 and 1 into a fill rectangle and a knob, and pointer positions back into
 * that value. Update moves the shown value toward the target and recomputes the fill, relative to
 * the bar's corner; Draw cuts the fill image to it and places the knob at its moving edge. Draw
 * also stores the knob position that the hit test reads, so a press is judged against the last
 * drawn knob. A drag writes value and target together, so the next Update has no distance left to
 * step through.
 */
#include "game/ui/object_bar.hpp"

#include <algorithm>

#include "framework/graphics/graphics.hpp"
#include "game/ui/object_factory.hpp"

void sObjectBar::ReadOwnProperties()
{
    // The fill starts at the bar's full size. A known type then zeroes the extent along its own
    // axis, and the other extent stays full because Update never writes it.
    fill = Orvo::Rect(x, y, width, height);
    for (const ObjectProperty& property : properties) {
        if (property.name == "_floatDelta") {
            // A step below 0 (or not a number) would move the value away
            // from its target without end; it reads as 0, no step.
            const float delta = PropertyFloat(property.value);
            step = delta > 0 ? delta : 0.0f;
        } else if (property.name == "_keyImgBackBar") {
            backImage = UseDtmImage(property.value);
        } else if (property.name == "_keyImgCenterBar") {
            knobImage = UseDtmImage(property.value);
        } else if (property.name == "_strTypeBar") {
            const std::string& type = property.value;
            if (type == "HOR_LEFT" || type == "HOR_RIGHT") {
                direction = type == "HOR_LEFT" ? HOR_LEFT : HOR_RIGHT;
                fill.mWidth = 0;
            } else if (type == "VERT_TOP" || type == "VERT_BOTTOM") {
                direction = type == "VERT_TOP" ? VERT_TOP : VERT_BOTTOM;
                fill.mHeight = 0;
            }
        }
    }
    // The bar starts empty; the fill's offset becomes 0 because the rectangle counts from the
    // bar's corner, not from the screen's.
    value = target = 0;
    fill.mX = fill.mY = 0;
    if (knobImage != nullptr) {
        knobWidth = knobImage->width;
        knobHeight = knobImage->height;
    }
}

void sObjectBar::Update(int)
{
    // With value 0.5, target 0.6 and step 0.04 the value goes 0.54, 0.58, then lands on 0.6
    // exactly, which lets IsFull compare with 1 directly. A step of 0 leaves the value where it
    // is.
    if (target > value + step)
        value += step;
    else if (target > value)
        value = target;
    if (target < value - step)
        value -= step;
    else if (target < value)
        value = target;

    // The products are truncated toward zero; the value lies in 0..1, so
    // they stay within the bar's size.
    switch (direction) {
    case HOR_LEFT:
        fill.mWidth = int(value * float(width));
        break;
    // A bar filling from the right moves its left edge as it grows: width 200 and value 0.25 give
    // a fill of 50 starting at 150.
    case HOR_RIGHT: {
        const int c = int(value * float(width));
        fill.mX = width - c;
        fill.mWidth = c;
        break;
    }
    case VERT_TOP:
        fill.mHeight = int(float(height) * value);
        break;
    case VERT_BOTTOM: {
        const int c = int(float(height) * value);
        fill.mY = height - c;
        fill.mHeight = c;
        break;
    }
    }
}

void sObjectBar::Draw(Orvo::Graphics* g)
{
    if (!IsVisible())
        return;
    if (backImage != nullptr)
        g->DrawImage(backImage, x, y);
    // These stay 0 without a fill image, and the knob's centring below reads them.
    int fillWidth = 0, fillHeight = 0;
    if (image != nullptr) {
        fillWidth = image->width;
        fillHeight = image->height;
        // Only the part of the fill rectangle that lies in the image.
        Orvo::Rect part = fill.Intersection(Orvo::Rect(0, 0, fillWidth, fillHeight));
        // The same rectangle serves as offset and as image part, so the picture is uncovered in
        // place rather than squeezed.
        if (part.mWidth > 0 && part.mHeight > 0)
            g->DrawImagePart(image, x + part.mX, y + part.mY, part);
    }
    if (knobImage == nullptr)
        return;
    // Without a fill image the knob sits as for a fill of no size.
    switch (direction) {
    case HOR_LEFT:
    case HOR_RIGHT:
        // The knob is centred on the fill's moving edge: x 100, fill width 50 and knob width 20
        // put it at 140. Across the bar it is centred on the fill image's height.
        knobX = x + (direction == HOR_LEFT ? fill.mWidth : fill.mX) - (knobWidth >> 1);
        knobY = y + fill.mY - ((knobHeight - fillHeight) >> 1);
        break;
    default:
        knobX = x + fill.mX - ((knobWidth - fillWidth) >> 1);
        knobY = y + (direction == VERT_TOP ? fill.mHeight : fill.mY) - (knobHeight >> 1);
        break;
    }
    g->DrawImage(knobImage, knobX, knobY);
}

bool sObjectBar::InBarOrKnob(int px, int py) const
{
    // The knob can stick out past the bar's ends, so its own rectangle counts as well.
    return PointInRect(x, y, width, height, px, py) ||
           (knobImage != nullptr && PointInRect(knobX, knobY, knobWidth, knobHeight, px, py));
}

void sObjectBar::MouseMove(int px, int py)
{
    if (!interactive)
        return;
    if (IsVisible() && InBarOrKnob(px, py))
        ObtainFocus();
    // A drag goes on when the pointer has left the bar; SetFromPoint clamps such points to the
    // ends.
    if (dragging)
        SetFromPoint(px, py);
}

bool sObjectBar::MouseDown(int px, int py, int)
{
    if (!interactive || !InBarOrKnob(px, py))
        return false;
    // The value jumps to the pressed point at once, without waiting for a move.
    dragging = true;
    SetFromPoint(px, py);
    return true;
}

bool sObjectBar::MouseUp(int, int, int)
{
    // The release ends a drag wherever the pointer is, and the value keeps its last point.
    if (!dragging)
        return false;
    dragging = false;
    return true;
}

bool sObjectBar::PassFocusTo(sObject* other)
{
    if (dragging)
        return false;
    return sSprite::PassFocusTo(other);
}

void sObjectBar::SetFromPoint(int px, int py)
{
    const bool horizontal = direction == HOR_LEFT || direction == HOR_RIGHT;
    const int size = horizontal ? width : height;
    if (size == 0)
        return;
    // Measured from the right or bottom edge, which suits the directions that fill from there; the
    // others take the complement. With x 100, width 200 and px 150 this is 150, so HOR_RIGHT gets
    // 0.75 and HOR_LEFT 0.25. Converting to double first keeps the sum from overflowing an int.
    const double fromEnd = horizontal ? double(x) + width - px : double(y) + height - py;
    double v = fromEnd / size;
    if (direction == HOR_LEFT || direction == VERT_TOP)
        v = 1.0 - v;
    const float clamped = float(std::clamp(v, 0.0, 1.0));
    // Both fields are set before the listener is called, so a listener that reads the bar sees the
    // new value.
    target = value = clamped;
    if (listener != nullptr)
        listener->OnBarChanged(name, clamped);
}

void sObjectBar::SetValue(float v) { target = std::clamp(v, 0.0f, 1.0f); }
