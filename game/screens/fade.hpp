// The fade overlay Orvo::CFade that carries out every change of screen: it
// darkens the window in steps of 5 per update, switches the screens at full
// black, clears again and gives the new screen the keyboard focus.
#pragma once

#include "framework/widgets/widget.hpp"

struct ScreensTestAccess;

namespace Orvo {

enum FadeState : int {
    FADE_CLEARING = 0,
    FADE_DARKENING = 1,
    FADE_IDLE = 3,
};

class CFade : public Widget {
public:
    CFade(int from, int to) : from(from), to(to) {}

    void Update() override;
    void Draw(Graphics* g) override;

    int State() const { return state; }
    // The screens of the change under way or last made.
    int From() const { return from; }
    int To() const { return to; }
    // Darkens towards a change from screen from to screen to.
    void StartChange(int from, int to);
    // Clears from full black onto screen to, as at the start.
    void StartClearing(int to);

private:
    friend struct ::ScreensTestAccess;

    int state = FADE_IDLE;
    int from = -1;
    int to = -1;
};

// The overlay's darkness, 0 clear to 255 black.
extern int gFadeAlpha;

// Starts a change from screen from (-1 none) to screen to; a new request
// overwrites a pending one.
void RequestScreenChange(int from, int to);
// The immediate switch: deletes the from screen, creates the to screen when
// its entry is empty (16 quits instead) and brings the overlay to the front.
void SwitchScreen(int from, int to);
// The overlay's state, idle when there is no overlay.
int GetFadeState();

}  // namespace Orvo
