// The push button sObjButton of the UI database with its strip of state
// cells (disabled, normal, hover, pressed) and caption, and the check box
// sObjCheckbox built on it.
#pragma once

#include <string>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "game/ui/object.hpp"

namespace Orvo {
class Font;
}

struct ObjectKeys;
struct UiTestAccess;

// The intermediate base of the buttons; no behaviour of its own.
class sButton : public sObject {};

class sObjButton : public sButton {
public:
    enum State : int {
        STATE_DISABLED = 0,
        STATE_NORMAL = 1,
        STATE_HOVER = 2,
        STATE_PRESSED = 3,
    };

    void ReadOwnProperties() override;
    // Stores the listener and lays out the state cells and the hit
    // rectangle.
    void SetListener(sListener* l) override;
    void Draw(Orvo::Graphics* g) override;
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    void CheckMouseLeave(int x, int y) override;
    virtual void SetFont(Orvo::Font* f) { font = f; }
    virtual void NotifyListener();

    bool InHitRect(int px, int py) const;
    // The pointer is outside while this control, visible and enabled, holds
    // its parent's focus.
    bool LeftWithFocus(int px, int py) const;

    int State() const { return state; }
    // Where a press counts, laid out by SetListener.
    const Orvo::Rect& HitRect() const { return hitRect; }
    const std::string& Caption() const { return caption; }
    void SetCaption(const std::string& text) { caption = text; }
    // The caption's colour keeps its hue and takes the alpha.
    void SetCaptionAlpha(int alpha);
    // Draws as under the pointer (for the key focus), then goes back to its
    // own state.
    void DrawLit(Orvo::Graphics* g);

private:
    friend struct ObjectKeys;
    friend struct UiTestAccess;

    Orvo::Image* image = nullptr;  // owned by the UI database
    std::string caption;
    std::string fontName;
    int captionDeltaX = 0;
    int captionDeltaY = 0;
    Orvo::Color captionColor;
    Orvo::Font* font = nullptr;  // not owned
    Orvo::Rect cells[4];
    Orvo::Rect hitRect;

protected:
    int state = STATE_NORMAL;
};

// A check box: state 1 unchecked, 2 checked (0 disabled); a press toggles
// it and reports at once.
class sObjCheckbox : public sObjButton {
public:
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    void CheckMouseLeave(int x, int y) override;
    virtual bool IsChecked() { return state != STATE_NORMAL; }
    virtual void SetChecked(bool checked) { state = checked ? STATE_HOVER : STATE_NORMAL; }

private:
    friend struct UiTestAccess;

    bool hover = false;
};
