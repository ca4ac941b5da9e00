// Omni lights (round lights placed in a level) and the lighting of an
// object's corner colours by the lights of its world that reach it.
#pragma once

#include <cstdint>

#include "game/world/instance.hpp"

// A round light: its square instance rectangle is its reach, its position
// the centre and half its width the radius. Proto colours: baseColor RGB
// dims what it reaches, baseColor alpha is the falloff byte (exponent f / 8,
// 0 none), secondColor RGB is added to the second colours.
class cOmni : public cDynamic {
public:
    // Squares the rectangle about the position, then the instance set-up.
    void AfterLoad() override;
    cOmni* AsLight() override;
};

// What the lights of one corner add up to.
struct LightSum {
    int32_t count = 0;
    float r = 0.0f, g = 0.0f, b = 0.0f;  // each at most 1
};

// Adds a light colour at an intensity (each channel limited to 1).
void LightAccumulate(uint32_t color, LightSum& sum, float intensity);
// Dims the colour's channels by the sum scaled by the response colour k.
void LightDarken(uint32_t& color, const LightSum& sum, uint32_t k);
// Moves the colour's channels towards the sum by the response colour k.
void LightBrighten(uint32_t& color, const LightSum& sum, uint32_t k);
// Recomputes an object's corner and second colours from its proto colours
// and the world's lights that share a light channel with it. Objects whose
// proto type is below kTypePlain are left alone.
void ApplyLights(cInstance* object);
