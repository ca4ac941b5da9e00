// The glow layers drawn behind a pickup: a square image turning at its own
// rate, tinted by a colour that pulses between its base and base + delta.
#pragma once

#include <cstdint>

#include "game/world/bonus_type.hpp"
#include "game/world/math_helpers.hpp"

// The pulse of layer n at tick t, 0 to 1: 0.5 + 0.5 cos(pi t / period +
// n pi / 2), so one cycle lasts twice the colour period and layer 1 runs a
// quarter cycle ahead. A period of 0 or less does not pulse: the value
// stays that of t = 0.
float BonusGlowPulse(const cBonusGlow& glow, int n, uint32_t t);
// The layer's packed colour at tick t: each channel base + delta x pulse,
// rounded and kept in 0..255.
uint32_t BonusGlowColor(const cBonusGlow& glow, int n, uint32_t t);
// The turn of layer n at tick t in degrees: t x 360 / rotate period in
// integer division, plus n x 90. A period of 0 or less does not turn.
int32_t BonusGlowAngle(const cBonusGlow& glow, int n, uint32_t t);
// Draws layer n centred on the position as a square of its size, turned
// by its angle and tinted by its colour, shifted by the parallax of the
// layer it is drawn in; nothing without an image.
void DrawBonusGlow(int n, const cBonusGlow& glow, const vec2& position, uint32_t t, const vec2& parallax);
