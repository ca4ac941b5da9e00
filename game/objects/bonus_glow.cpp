/*
 * Computes one glow layer's pulse, colour and angle from its settings, its index n and a tick,
 * then draws the sprite with them. No state is kept between calls, so the animation follows
 * entirely from the t the caller passes.
 */
#include "game/objects/bonus_glow.hpp"

#include <algorithm>
#include <cmath>

#include "game/world/sprite_quad.hpp"

namespace {

constexpr float kPi = 3.14159265358979f;

int32_t GlowChannel(int32_t base, int32_t delta, float pulse)
{
    // Rounds and clamps while still a long, before narrowing: base 200, delta 100 and pulse 0.75
    // give 275, kept at 255.
    const long value = std::lround(float(base) + float(delta) * pulse);
    return int32_t(std::clamp(value, 0L, 255L));
}

}  // namespace

float BonusGlowPulse(const cBonusGlow& glow, int n, uint32_t t)
{
    const float phase = float(n) * kPi / 2.0f;
    const float turn = glow.colorPeriod > 0 ? kPi * float(t) / float(glow.colorPeriod) : 0.0f;
    return 0.5f + 0.5f * CosF(turn + phase);
}

uint32_t BonusGlowColor(const cBonusGlow& glow, int n, uint32_t t)
{
    const float pulse = BonusGlowPulse(glow, n, t);
    PackedColor packed;
    PackColorClamped(packed, GlowChannel(glow.baseRed, glow.deltaRed, pulse),
                     GlowChannel(glow.baseGreen, glow.deltaGreen, pulse),
                     GlowChannel(glow.baseBlue, glow.deltaBlue, pulse),
                     GlowChannel(glow.baseAlpha, glow.deltaAlpha, pulse));
    // Alpha takes the top byte, so alpha 128, red 255, green 64, blue 0 becomes 0x80FF4000.
    return uint32_t(packed.alpha) << 24 | uint32_t(packed.red) << 16 | uint32_t(packed.green) << 8 | packed.blue;
}

int32_t BonusGlowAngle(const cBonusGlow& glow, int n, uint32_t t)
{
    // The product needs 64 bits, as t x 360 outgrows 32 bits near tick 11.9 million. Period 1000
    // at tick 250 gives 90 degrees.
    const int32_t turn = glow.rotatePeriod > 0 ? int32_t(int64_t(t) * 360 / glow.rotatePeriod) : 0;
    return turn + n * 90;
}

void DrawBonusGlow(int n, const cBonusGlow& glow, const vec2& position, uint32_t t, const vec2& parallax)
{
    if (glow.image == nullptr)
        return;
    const vec2 size{glow.size, glow.size};
    const vec2 corner{-glow.size / 2.0f, -glow.size / 2.0f};
    DrawRotatedSprite(glow.image, size, corner, position, float(BonusGlowAngle(glow, n, t)), parallax,
                      BonusGlowColor(glow, n, t), 0u);
}
