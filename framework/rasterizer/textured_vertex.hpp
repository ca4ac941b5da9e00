// The vertex the image draws hand to the software triangle rasteriser.
#pragma once

#include <cstdint>

namespace Orvo {

// Position in destination pixels, texture coordinates from 0 to 1 across
// the whole texture image, and a packed ARGB colour (alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7) used only when the draw asks for vertex
// colours. 20 bytes; vertices of a strip lie contiguously.
struct TexturedVertex
{
    float x;
    float y;
    float u;
    float v;
    uint32_t color;
};

static_assert(sizeof(TexturedVertex) == 20);

}  // namespace Orvo
