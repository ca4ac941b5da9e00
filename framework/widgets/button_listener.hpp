// The interface through which buttons report presses, releases and pointer
// movement by button id. Every operation does nothing unless overridden.
#pragma once

namespace Orvo {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;

    // A press with its click count (2 for a double click); passes the id on
    // to the one-argument form.
    virtual void ButtonPress(int id, int clickCount) { (void)clickCount; ButtonPress(id); }
    virtual void ButtonPress(int id) { (void)id; }
    // The button was released with the pointer over it.
    virtual void ButtonDepress(int id) { (void)id; }
    // Once per update while the button is held with the pointer over it.
    virtual void ButtonDownTick(int id) { (void)id; }
    virtual void ButtonMouseEnter(int id) { (void)id; }
    virtual void ButtonMouseLeave(int id) { (void)id; }
    virtual void ButtonMouseMove(int id, int x, int y) { (void)id; (void)x; (void)y; }
};

}  // namespace Orvo
