// The one call through which the software image hands textured or coloured
// triangle strips to the software triangle rasteriser.
#pragma once

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/image.hpp"

namespace Orvo {

class MemoryImage;

// Hands the strip to the software triangle rasteriser, which draws the
// triangles (v0, v1, v2), (v1, v3, v2), (v2, v3, v4), ... of the
// strip into the destination pixels, clipped to clip (inside the
// destination). formatCode is one of the pixel-format codes of
// memory_image.hpp.
void DrawTriangleStrip(const Rect& clip, const Color& color, const TexturedVertex* vertices, int count,
                       MemoryImage* texture, void* destBits, int pitch, int formatCode, bool bilinear,
                       bool vertexColors);

}  // namespace Orvo
