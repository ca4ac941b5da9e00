/*
 * Steps a state machine once per update, with the global gFadeAlpha carrying the darkness between
 * states. A request raises the overlay and darkens; Update switches screens at 255, then clears
 * and sends the overlay to the back.
 */
#include "game/screens/fade.hpp"

#include "framework/graphics/graphics.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/game_app.hpp"

namespace Orvo {

int gFadeAlpha = 255;

void CFade::Update()
{
    Widget::Update();
    if (state == FADE_DARKENING) {
        // From 0, the 51st update finds 250 + 5 not below 255, so it sets full black and switches
        // in that same update.
        if (gFadeAlpha + 5 < 255) {
            gFadeAlpha += 5;
        } else {
            gFadeAlpha = 255;
            // The switch may end the application (screen 16) and its
            // overlay state with it.
            state = FADE_CLEARING;
            SwitchScreen(from, to);
        }
        MarkDirty();
    } else if (state == FADE_CLEARING) {
        if (gFadeAlpha - 5 > 0) {
            gFadeAlpha -= 5;
        } else {
            state = FADE_IDLE;
            gFadeAlpha = 0;
            if (mWidgetManager != nullptr) {
                mWidgetManager->SendToBack(this);
                if (CBaseMenu* screen = gGameApp != nullptr ? gGameApp->Screen(to) : nullptr)
                    mWidgetManager->SetFocus(screen);
            }
        }
        MarkDirty();
    }
}

void CFade::StartChange(int from, int to)
{
    this->from = from;
    this->to = to;
    // gFadeAlpha keeps its value, so a request made while clearing darkens from the level reached.
    state = FADE_DARKENING;
}

void CFade::StartClearing(int to)
{
    from = -1;
    this->to = to;
    // Clearing starts from the current gFadeAlpha; the caller sets 255 for full black.
    state = FADE_CLEARING;
}

void CFade::Draw(Graphics* g)
{
    if (state == FADE_IDLE || gGameApp == nullptr)
        return;
    g->SetColor(Color(0, 0, 0, gFadeAlpha));
    g->FillRect(0, 0, gGameApp->width, gGameApp->height);
}

int GetFadeState()
{
    return gGameApp != nullptr && gGameApp->Fade() != nullptr ? gGameApp->Fade()->State() : FADE_IDLE;
}

void RequestScreenChange(int from, int to)
{
    CFade* fade = gGameApp != nullptr ? gGameApp->Fade() : nullptr;
    if (fade == nullptr)
        return;
    // A finished clearing left the overlay at the back, where screens would cover it.
    if (gGameApp->widgetManager != nullptr)
        gGameApp->widgetManager->BringToFront(fade);
    fade->StartChange(from, to);
}

}  // namespace Orvo
