// Row kernels of the software drawing: one run of 32-bit ARGB pixels at a
// time, with SSE2 where the processor has it. Each gives exactly the result
// of the per-pixel functions of pixel_blend.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvo {

// On (the default), the 8-pixel kernels run on processors that have them;
// off, only the 4-pixel and per-pixel forms run. Tests check both.
void AllowWideRowKernels(bool allowed);

// Normal blend of each source pixel (its own alpha) over d; alpha 0 keeps d.
void BlendRow(uint32_t* d, const uint32_t* s, int n);
// The same with the source colour scaled by (cr, cg, cb) / 256 and its alpha
// by ca / 255.
void BlendRowTinted(uint32_t* d, const uint32_t* s, int n, uint32_t ca, uint32_t cr, uint32_t cg, uint32_t cb);
// The run-length blit's blend over a destination taken as opaque.
void BlendRowOverOpaque(uint32_t* d, const uint32_t* s, int n);
// The run-length blit's rule pixel by pixel: opaque source pixels are
// copied, transparent ones skipped, the others blended over d taken as
// opaque.
void CopyOrBlendRowOverOpaque(uint32_t* d, const uint32_t* s, int n);
// The same for h rows of n pixels, dPitch and sPitch pixels apart: one call
// for a whole small sprite.
void CopyOrBlendRectOverOpaque(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h);
// Normal blend of one colour with one alpha (1-255) over d.
void FillRowBlend(uint32_t* d, int n, uint32_t rgb, uint32_t sa);
// Additive: each colour channel of d becomes min(d + k, 255), k from the
// source pixel; d's alpha is kept. Untinted: k = s * sa / 256 (withAlpha) or
// s. Tinted with the premultiplied factors f: k = s * f * sa / 65536
// (withAlpha) or s * f / 256.
void AddRow(uint32_t* d, const uint32_t* s, int n, bool withAlpha);
// AddRow without alpha over h rows, dPitch and sPitch pixels apart: one
// call for a whole sprite.
void AddRect(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h);
void AddRowTinted(uint32_t* d, const uint32_t* s, int n, bool withAlpha, uint32_t fr, uint32_t fg, uint32_t fb);

// The rotated blit's row that steps by whole source pixels (untinted, normal
// blend): pixel i samples the 2 x 2 neighbourhood at s + i (rows pitch
// pixels apart) with the row's forced-odd fractions fu, fv, and is blended
// exactly as the general loop of the blit blends it. Draws from the start
// and returns how many pixels it drew; it stops before the last few pixels
// (fewer than 8), and early where a partly covered sample meets a
// destination pixel that is not opaque. The caller draws on from there;
// without vector support it draws nothing.
int BilinearRowUnturned(uint32_t* d, const uint32_t* s, size_t pitch, int n, uint32_t fu, uint32_t fv);

// The filtered stretch's last step for one destination row. Pixel i's
// channels (blue, green, red, alpha) come from 32-bit sums S whose upper 16
// bits, cut to 255, are the filtered value f; f is blended over d[i] as
// colour (d * (256 - a)) >> 8 + (f * a) >> 8 and alpha ad + (255 - ad) * a /
// 255, and alpha 0 keeps d[i]. Both draw from the start and return how many
// pixels they drew (none without vector support); the caller draws the rest.
// Sums of two rows of 16-bit accumulators, four per pixel: S = h0 * w0 + h1 *
// w1 (w0, w1 <= 256).
int BlendTwoAccumulatorRows(uint32_t* d, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1, int n);
// Sums given, four per pixel.
int BlendFilteredSums(uint32_t* d, const uint32_t* sums, int n);

// The tinted blend of premultiplied display words v (colour in bytes 2, 1,
// 0, alpha sa in byte 3) over 32-bit surface pixels d: per colour channel
// ((d * (256 - w) + v * k) >> 8) & 255 with w = (sa * ca) / 255 and k the
// tint's (kR, kG, kB), the top byte 0. With opaque and ca = 255 the source
// alone counts: (v * k) >> 8. Draws from the start and returns how many
// pixels it drew (none without vector support); the caller draws the rest.
int TintRowPremultiplied(uint32_t* d, const uint32_t* v, int n, uint32_t kR, uint32_t kG, uint32_t kB, uint32_t ca,
                         bool opaque);

// The untinted nearest stretch into a 32-bit surface: pixel i takes the
// premultiplied display word v = words[cols[i]] (colour in bytes 2, 1, 0,
// alpha sa in byte 3). sa 0 keeps d[i], sa 255 writes v, others write v +
// ((d * (256 - sa)) >> 8) per colour channel. Draws from the start and
// returns how many pixels it drew (none without vector support); the caller
// draws the rest.
int NearestRowPremultiplied(uint32_t* d, const uint32_t* words, const int* cols, int n);
// The same into a 16-bit surface of the channel masks m (red, green, blue):
// v = words[cols[i]] holds the premultiplied colour in the surface's layout
// in its low 16 bits and sa in bits 24-31. sa 0 keeps d[i], others write
// the low 16 bits of v + sum over m of ((d & m) * (256 - sa) >> 8) & m.
// Draws from the start and returns how many pixels it drew (none without
// vector support); the caller draws the rest.
int NearestRowPremultiplied16(uint16_t* d, const uint32_t* words, const int* cols, int n, const uint32_t (&m)[3]);

}  // namespace Orvo
