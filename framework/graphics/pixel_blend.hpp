// The per-pixel arithmetic of the software drawing, shared by the drawing
// loops of the software image. Every function gives exactly the per-channel
// truncating result; red and blue are computed together in one word where
// the two 16-bit lanes cannot carry into each other.
#pragma once

#include <cstdint>

namespace Orvo {

// x / 255 for 0 <= x <= 65280, without a division.
inline uint32_t Div255(uint32_t x) {
    return (x * 32897u) >> 23;
}

// Result alpha and source weight of the normal blend for a destination
// alpha da and a source alpha sa:
//   A = da + (255 - da) * sa / 255,  w = sa * 255 / A.
struct BlendTables {
    uint8_t alpha[256][256];   // [da][sa]
    uint8_t weight[256][256];  // [da][sa]
};
const BlendTables& GetBlendTables();

// (s * w + d * (256 - w)) / 256 per colour channel of two 0x00RRGGBB words.
inline uint32_t MixRgb(uint32_t s, uint32_t d, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((s & 0xFF00FF) * w + (d & 0xFF00FF) * iw) >> 8) & 0xFF00FF;
    const uint32_t g = (((s & 0xFF00) * w + (d & 0xFF00) * iw) >> 8) & 0xFF00;
    return rb | g;
}

// The normal blend of the colour s (its alpha byte ignored) with source
// alpha sa (1-255) over the destination pixel d.
inline uint32_t BlendNormal(uint32_t d, uint32_t s, uint32_t sa, const BlendTables& t) {
    const uint32_t da = d >> 24;
    if (da == 255)
        return 0xFF000000u | MixRgb(s, d, sa);
    const uint32_t a = t.alpha[da][sa];
    const uint32_t w = t.weight[da][sa];
    return (a << 24) | MixRgb(s, d, w);
}

// The run-length blit's blend over a destination taken as opaque: red and
// green as (s * sa + d * (256 - sa)) / 256, blue as
// (s * sa) / 256 + (d * (256 - sa)) / 256, alpha 255.
inline uint32_t BlendOverOpaque(uint32_t d, uint32_t s, uint32_t sa) {
    const uint32_t ia = 256 - sa;
    const uint32_t red = (((s & 0xFF0000) * sa + (d & 0xFF0000) * ia) >> 8) & 0xFF0000;
    const uint32_t green = (((s & 0xFF00) * sa + (d & 0xFF00) * ia) >> 8) & 0xFF00;
    const uint32_t blue = (((s & 0xFF) * sa) >> 8) + (((d & 0xFF) * ia) >> 8);
    return 0xFF000000u | red | green | blue;
}

// The run-length blit's rule for one pixel: an opaque source pixel is
// copied, a transparent one skipped, the others blended over d taken as
// opaque.
inline void CopyOrBlendOverOpaque(uint32_t& d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 255)
        d = s;
    else if (a != 0)
        d = BlendOverOpaque(d, s, a);
}

// Each colour channel of d plus its k, cut at 255; d's alpha is kept.
inline uint32_t AddPixel(uint32_t d, uint32_t kr, uint32_t kg, uint32_t kb) {
    const auto sat = [](uint32_t v) { return v > 255 ? 255 : v; };
    return (d & 0xFF000000u) | (sat(((d >> 16) & 0xFF) + kr) << 16) | (sat(((d >> 8) & 0xFF) + kg) << 8) |
           sat((d & 0xFF) + kb);
}

// Each channel of s times its own factor / 256.
inline uint32_t ScaleRgb3(uint32_t s, uint32_t fr, uint32_t fg, uint32_t fb) {
    return (((((s >> 16) & 0xFF) * fr) >> 8) << 16) | (((((s >> 8) & 0xFF) * fg) >> 8) << 8) |
           (((s & 0xFF) * fb) >> 8);
}

}  // namespace Orvo
