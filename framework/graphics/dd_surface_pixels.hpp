// Pixel arithmetic shared by the surface fill, line and blit routines of
// DDImage: 16-bit spread forms that weigh three channels with one
// multiplication, and row addressing of a locked surface.
#pragma once

#include <cstdint>

#include "platform/draw/surface.hpp"

namespace Orvo {

// Green moved into the upper half-word, leaving room between the channels.
constexpr uint32_t kSpread565 = 0x07E0F81F;
constexpr uint32_t kSpread555 = 0x03E07C1F;

inline uint32_t Spread(uint32_t p, uint32_t s) { return (p | (p << 16)) & s; }
inline uint32_t Fold(uint32_t p) { return p | (p >> 16); }

// The spread mask of a 16-bit layout whose green is 0x07E0 or 0x03E0, else 0.
inline uint32_t SpreadMaskFor(const Platform::PixelFormat& f) {
    if (f.bitCount != 16)
        return 0;
    if (f.greenMask == 0x07E0)
        return kSpread565;
    if (f.greenMask == 0x03E0)
        return kSpread555;
    return 0;
}

// Coordinates that turn into ints without overflow; anything else (far out
// or not a number) is not a line that can be drawn.
inline bool UsableLine(double x1, double y1, double x2, double y2) {
    for (double v : {x1, y1, x2, y2})
        if (!(v > -1e9 && v < 1e9))
            return false;
    return true;
}

template <typename Pixel>
inline Pixel* SurfaceRow(const Platform::SurfaceLock& lock, int y) {
    return reinterpret_cast<Pixel*>(lock.pixels + ptrdiff_t(y) * lock.pitch);
}

// Runs fn with a zero pixel of the locked surface's width (uint16_t for 16
// bits, uint32_t for 32), so one generic routine serves both depths; false,
// without calling fn, for any other depth.
template <typename Fn>
inline bool WithSurfacePixel(const Platform::SurfaceLock& lock, Fn&& fn) {
    if (lock.format.bitCount == 16)
        fn(uint16_t{0});
    else if (lock.format.bitCount == 32)
        fn(uint32_t{0});
    else
        return false;
    return true;
}

}  // namespace Orvo
