// Sprite quads: every world sprite is two textured triangles with a colour
// and a second (added) colour per corner, drawn through the current
// Graphics; plus the rotated sprite and the debug outline helpers.
#pragma once

#include <cstdint>

#include "framework/graphics/d3d_vertices.hpp"
#include "game/world/math_helpers.hpp"

namespace Orvo {
class Image;
}

// The vertex of a world sprite quad: screen x, y; u, v from 0 to 1 over the
// whole image; the packed colour and the second (added) colour. It is the
// layout the framework's quad draw takes.
using SpriteVertex = Orvo::TexturedColorVertex;
// The same with the second image's texture coordinates (u2, v2).
using DualSpriteVertex = Orvo::TexturedDualVertex;

// A quad's screen points: top-left, top-right, bottom-right, bottom-left;
// its colours are in the same order and stay with their corners whatever
// the flips (only the texture coordinates move).

// Cel `row` of a vertically stacked strip (the whole width).
void DrawSpriteQuad(const vec2 quad[4], const uint32_t colors[4], const uint32_t secondColors[4],
                    Orvo::Image* image, bool flipX, bool flipY, bool additive, int row);
// The texture rectangle given in pixels of the whole image.
void DrawSpriteQuadPart(const vec2 quad[4], const uint32_t colors[4], const uint32_t secondColors[4],
                        Orvo::Image* image, bool flipX, bool flipY, bool additive, float left, int top,
                        float right, float bottom);
// Cel row 0 of the first image and the given rectangle (0 to 1) of the
// second, combined by mode.
void DrawSpriteQuadDual(const vec2 quad[4], const uint32_t colors[4], const uint32_t secondColors[4],
                        Orvo::Image* image, bool flipX, bool flipY, bool additive, Orvo::Image* second,
                        float secondLeft, float secondTop, float secondRight, float secondBottom, int mode);
// Cel row 0, additive, one colour at every corner: the rectangle (offset,
// size) about the pivot turned by angle degrees (counter-clockwise on the
// screen), mapped to the screen with the parallax.
void DrawRotatedSprite(Orvo::Image* image, const vec2& size, const vec2& offset, const vec2& pivot, float angle,
                       const vec2& parallax, uint32_t color, uint32_t secondColor);
// Debug outline and line in a packed colour.
void DrawRectOutline(uint32_t color, float x0, float y0, float x1, float y1);
void DrawColoredLine(uint32_t color, float x0, float y0, float x1, float y1);

// The six vertices of a quad (exposed for the tests and the benchmark).
void BuildSpriteQuad(SpriteVertex out[6], const vec2 quad[4], const uint32_t colors[4],
                     const uint32_t secondColors[4], bool flipX, bool flipY, float u0, float v0, float u1, float v1);
