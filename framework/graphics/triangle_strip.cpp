#include "framework/graphics/triangle_strip.hpp"

namespace Orvo {

// Forwards to the software triangle rasteriser's entry RasterizeTriangleStrip
// (framework/rasterizer/) with the same arguments. Until the rasteriser is
// linked in, a strip draws nothing, as the rasteriser itself does before its
// span table is filled.
void DrawTriangleStrip(const Rect&, const Color&, const TexturedVertex*, int, MemoryImage*, void*, int, int, bool,
                       bool) {}

}  // namespace Orvo
