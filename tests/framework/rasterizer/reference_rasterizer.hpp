// A slow reference of the span functions for differential tests: every step
// written out as the rules state it, per pixel and per channel, in 64-bit
// arithmetic with the 32-bit wraps made explicit. It shares no code with the
// rasteriser.
#pragma once

#include <cstdint>

#include "framework/rasterizer/span_types.hpp"

namespace Reference {

// Draws the triangle as the span function at the given table index must.
void DrawTriangle(int tableIndex, const SpanVertex* corners, void* destBits, int32_t pitch,
                  const SpanTexture* texture, const SpanColor* colour);

// The filtered sample at offset coordinates (U - 0x8000, V - 0x8000).
uint32_t SampleBilinear(const SpanTexture& texture, int64_t uCentred, int64_t vCentred);

int64_t FixedFloor(int64_t v);

}  // namespace Reference
