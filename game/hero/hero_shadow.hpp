// The hero's ground shadow: the shadow image projected straight down from
// the feet onto the terrain segments below, one piece per segment, each
// fading with the height of the feet above it.
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

namespace Orvo {
class Image;
}
class cHero;
class cWorld;
class cCollisionGrid;
struct cCollisionSegment;

// The projection of one call: the caster line (as wide as the image, at
// the feet), swept down by the reach, and the rectangle it covers.
struct HeroShadow {
    float casterX0 = 0, casterY0 = 0, casterX1 = 0, casterY1 = 0;  // relative to the foot point
    vec2 foot;
    vec2 sweep;
    float left = 0, top = 0, right = 0, bottom = 0;
    Orvo::Image* image = nullptr;  // not owned
    cHero* hero = nullptr;
    float reach = 0;
    uint32_t secondColors[4] = {};
    uint32_t colors[4] = {};
};

// Draws the shadow of a foot point through the current Graphics, with image
// tinting on during the draw and off after it.
void DrawHeroShadow(cHero* hero, const float foot[2], float width, float reach, cWorld* world, Orvo::Image* image);
void InitHeroShadow(HeroShadow& shadow, const float foot[2], cHero* hero, float width, float reach,
                    Orvo::Image* image);
// Hands every segment under the rectangle once to DrawShadowOnSegment.
void DrawShadowOnGrid(const vec2& topLeft, const vec2& bottomRight, cCollisionGrid& grid, HeroShadow& shadow);
// The piece of the shadow on one segment, or nothing.
void DrawShadowOnSegment(HeroShadow& shadow, const cCollisionSegment& segment);
