// The bar sObjectBar of the UI database (volume sliders, progress bars): a
// back image, the part of a fill image that the value shows and a knob at
// the fill's edge; the shown value moves toward its target by a step per
// update, and an interactive bar follows the pointer while dragged.
#pragma once

#include <algorithm>
#include <cstdint>

#include "framework/base/rect.hpp"
#include "game/ui/sprite.hpp"

class sObjectBar : public sSprite {
public:
    enum Direction : uint8_t {
        HOR_LEFT = 0,     // fills from the left
        HOR_RIGHT = 1,    // fills from the right
        VERT_TOP = 2,     // fills from the top
        VERT_BOTTOM = 3,  // fills from the bottom
    };

    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    // Refused while dragging.
    bool PassFocusTo(sObject* other) override;

    // The value of a point (by the direction, clamped to 0..1) becomes the
    // target and the shown value at once and is reported. A bar of no width
    // (or height, for the vertical directions) ignores the point.
    virtual void SetFromPoint(int px, int py);
    // The target, clamped to 0..1; the shown value follows by the step.
    virtual void SetValue(float v);
    // The shown value is exactly 1.
    virtual bool IsFull() { return value == 1.0f; }
    virtual float GetValue() { return value; }
    // The target and the shown value at once, not reported (a key's step).
    void JumpTo(float v) { target = value = std::clamp(v, 0.0f, 1.0f); }
    float Target() const { return target; }
    uint8_t GetDirection() const { return direction; }
    // Only an interactive bar follows the pointer and takes the key focus.
    bool IsInteractive() const { return interactive; }
    void SetInteractive(bool on) { interactive = on; }
    // Where the last draw put the fill (relative to the bar) and the knob.
    const Orvo::Rect& Fill() const { return fill; }
    int KnobX() const { return knobX; }
    int KnobY() const { return knobY; }
    int KnobWidth() const { return knobWidth; }
    int KnobHeight() const { return knobHeight; }
    const Orvo::Image* BackImage() const { return backImage; }

private:
    bool InBarOrKnob(int px, int py) const;

    uint8_t direction = HOR_LEFT;
    float value = 0;
    float step = 0;
    Orvo::Image* backImage = nullptr;  // owned by the UI database
    Orvo::Image* knobImage = nullptr;  // owned by the UI database
    float target = 0;
    Orvo::Rect fill;  // relative to the bar's position
    int knobX = 0;
    int knobY = 0;
    int knobWidth = 0;
    int knobHeight = 0;
    bool dragging = false;
    bool interactive = false;
};
