// The screen change overlay and the application as tests and benchmarks
// reach them past their methods: a case stops a change under way (the
// overlay idle), starts one at a state the game never asks for, or puts the
// pad's bindings back to the defaults before reading them from the settings.
#pragma once

#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"

struct ScreensTestAccess {
    static void SetFadeState(Orvo::CFade& fade, int state) { fade.state = state; }
    static void SetFadeTo(Orvo::CFade& fade, int to) { fade.to = to; }
    static void SetPadButtons(Orvo::GameApp& app, const Orvo::PadBindings& buttons) { app.padButtons = buttons; }
};
