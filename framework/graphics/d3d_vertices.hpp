// The input vertices of the textured-triangle draws that carry more than a
// position, texture coordinates and one colour: a second (specular) colour
// added to the result, and a second pair of texture coordinates for the
// second texture. u and v are fractions of the source image's width and
// height; u2 and v2 are coordinates in the second image's first texture
// piece, used as they are.
#pragma once

#include <cstdint>

namespace Orvo {

struct TexturedColorVertex {
    float x, y, u, v;
    uint32_t color;     // packed ARGB; 0 stands for the draw's colour
    uint32_t specular;  // packed ARGB, added to the result
};
static_assert(sizeof(TexturedColorVertex) == 24);

struct TexturedDualVertex {
    float x, y, u, v;
    uint32_t color;
    uint32_t specular;
    float u2, v2;
};
static_assert(sizeof(TexturedDualVertex) == 32);

}  // namespace Orvo
