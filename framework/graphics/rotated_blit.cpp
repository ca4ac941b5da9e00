// The rotated blit of the software image: every destination pixel of the
// turned rectangle's box is mapped back into the source in 16.16 fixed
// point and sampled bilinearly from its 2 x 2 neighbourhood, then blended
// normally (keeping a destination alpha) or added, untinted or tinted.
#include "framework/graphics/rotated_blit.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/pixel_rows.hpp"

namespace Orvo {

// ---------------------------------------------------------------- scan

bool RotatedScan::Init(const DoubleRect& box, const Rect& srcRect, float px, float py, float pcx, float pcy,
                       double angle) {
    // 16.16 coordinates inside the source rectangle are below 2^32.
    constexpr int kMaxSide = 65535;
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0 || srcRect.mWidth > kMaxSide || srcRect.mHeight > kMaxSide)
        return false;
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pcx) || !std::isfinite(pcy) ||
        !std::isfinite(angle) || !(box.mWidth > 0) || !(box.mHeight > 0))
        return false;
    cosA = std::cos(angle);
    sinA = std::sin(angle);
    du = int32_t(cosA * 65536.0);
    dv = int32_t(sinA * 65536.0);
    x = px;
    y = py;
    cx = pcx;
    cy = pcy;
    // The box lies inside the clip, so these are ordinary ints. Rows are
    // counted while n < height: a height of 6.3 gives 7 rows, while a width
    // of 6.3 gives the 6 columns 0 .. trunc(width - 1).
    destX = int(box.mX);
    destY = int(box.mY);
    lastCol = int(box.mWidth - 1);
    rows = int(std::ceil(box.mHeight));
    srcW = srcRect.mWidth;
    srcH = srcRect.mHeight;
    return true;
}

bool RotatedScan::Row(int n, RotatedSpan& span) const {
    const int rowY = destY + n;
    // The row's start in double arithmetic, with the two offsets rounded to
    // float.
    const float dx = float(double(destX) - double(cx) - double(x));
    const float dy = float(double(rowY) - double(cy) - double(y));
    const double uu = 65536.0 * (double(cx) + dx * cosA - dy * sinA);
    const double vv = 65536.0 * (double(cy) + dx * sinA + dy * cosA);
    // Positions this far out cannot reach the source within a row.
    constexpr double kFar = 4503599627370496.0;  // 2^52
    if (!(std::fabs(uu) < kFar) || !(std::fabs(vv) < kFar))
        return false;
    const int64_t u = int64_t(uu);
    const int64_t v = int64_t(vv);

    // Span limits: the columns whose samples keep their whole 2 x 2
    // neighbourhood inside the source rectangle. The margins are not
    // symmetric (a falling u stops at 0x7FFF, a falling v at 0, a rising
    // coordinate starts only once it exceeds 0x10000 - step); they decide
    // which edge pixels are drawn. Divisions truncate toward zero.
    int64_t first = 0;
    int64_t last = lastCol;
    const int64_t wEnd = srcW * 65536;
    const int64_t hEnd = srcH * 65536;
    // An unturned scan steps by exactly one pixel, a constant divisor the
    // compiler turns into shifts (with the same truncation).
    auto byDu = [&](int64_t n) { return du == 65536 ? n / 65536 : n / du; };
    if (du <= -1) {
        if (u < 0)
            return false;
        const int64_t q = (wEnd - u - 0x27FFF) / du;
        if (q >= 0)
            first = q;
        last = std::min(last, (0x7FFF - u) / du);
    } else if (du >= 1) {
        if ((u >> 16) >= srcW - 1)
            return false;
        const int64_t q = byDu(0x10000 - u);
        if (q > 0)
            first = q;
        last = std::min(last, byDu(wEnd - u - 0x17FFF));
    } else if (u < 0 || u >= wEnd - 0x10000) {
        return false;
    }
    if (dv <= -1) {
        if (v < 0)
            return false;
        first = std::max(first, (hEnd - v - 0x27FFF) / dv);
        last = std::min(last, -(v / dv));
    } else if (dv >= 1) {
        if ((v >> 16) >= srcH - 1)
            return false;
        first = std::max(first, (0x10000 - v) / dv);
        last = std::min(last, (hEnd - v - 0x17FFF) / dv);
    } else if (v < 0 || v >= hEnd - 0x10000) {
        return false;
    }
    if (first > last)
        return false;

    // The coordinates move linearly along the row, so checking both ends
    // proves every sample of the span inside the source.
    const int64_t u0 = u + first * du, u1 = u + last * du;
    const int64_t v0 = v + first * dv, v1 = v + last * dv;
    const int64_t uMax = wEnd - 0x10000, vMax = hEnd - 0x10000;
    if (std::min(u0, u1) < 0 || std::max(u0, u1) >= uMax || std::min(v0, v1) < 0 || std::max(v0, v1) >= vMax)
        return false;
    span.x = destX + int(first);
    span.y = rowY;
    span.count = int(last - first + 1);
    span.u = uint32_t(u0);
    span.v = uint32_t(v0);
    return true;
}

void ClipRotatedSource(int sourceWidth, int sourceHeight, Rect& srcRect, float& x, float& y, float& cx,
                       float& cy) {
    const Rect cut = srcRect.Intersection(Rect(0, 0, sourceWidth, sourceHeight));
    if (cut == srcRect)
        return;
    const int ox = cut.mX - srcRect.mX;
    const int oy = cut.mY - srcRect.mY;
    x += float(ox);
    y += float(oy);
    cx -= float(ox);
    cy -= float(oy);
    srcRect = cut;
}

bool SetUpRotatedBlit(Image* source, int destWidth, int destHeight, float x, float y, const Rect& srcRect,
                      const Rect& clip, float centerX, float centerY, double angle, RotatedBlitSetup& setup) {
    setup.srcRect = srcRect;
    ClipRotatedSource(source->width, source->height, setup.srcRect, x, y, centerX, centerY);
    // Nothing is drawn outside the destination, whatever the clip says.
    const Rect c = clip.Intersection(Rect(0, 0, destWidth, destHeight));
    DoubleRect box;
    if (!GetRotatedBlitBounds(c, setup.srcRect, x, y, centerX, centerY, angle, box))
        return false;
    setup.source = dynamic_cast<MemoryImage*>(source);
    return setup.source != nullptr && setup.scan.Init(box, setup.srcRect, x, y, centerX, centerY, angle);
}

// ---------------------------------------------------------------- blends

namespace {

uint32_t Clamp8(int v) {
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint32_t AddChannel(uint32_t d, int shift, uint32_t add) {
    return std::min(((d >> shift) & 0xFF) + add, 255u) << shift;
}

// The "over" blend of the colour (cr, cg, cb), premultiplied by its
// coverage a, onto a destination with straight alpha. Nearly opaque
// samples (a > 250) replace the pixel without dividing, which is why an
// opaque white sample comes out as 253.
inline uint32_t NormalOver(uint32_t d, uint32_t cr, uint32_t cg, uint32_t cb, uint32_t a) {
    if (a == 0)
        return d;
    if (a > 250)
        return 0xFF000000u | (cr << 16) | (cg << 8) | cb;
    const uint32_t ia = 256 - a;
    const uint32_t ad = d >> 24;
    const uint32_t aOut = 256 - (((256 - ad) * ia) >> 8);
    auto channel = [&](uint32_t c, int shift) {
        const uint32_t sum = c * 256 + ((((d >> shift) & 0xFF) * ad) >> 8) * ia;
        return ((aOut == 256 ? sum >> 8 : sum / aOut) & 0xFF) << shift;
    };
    return ((aOut - 1) << 24) | channel(cr, 16) | channel(cg, 8) | channel(cb, 0);
}

struct NormalUntinted {
    static constexpr bool kTintAlpha = false;
    uint32_t operator()(uint32_t d, const TapSums& s) const { return NormalOver(d, s.r >> 8, s.g >> 8, s.b >> 8, s.a); }
};

// The sums arrive weighted by the tint's alpha; red keeps its full sum
// into the product, green and blue drop its low byte first.
struct NormalTinted {
    static constexpr bool kTintAlpha = true;
    uint32_t tr, tg, tb;  // tint channel + 1
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        const uint32_t r = ((s.r * tr) >> 16) & 0xFF;
        const uint32_t g = (((s.g >> 8) * tg) >> 8) & 0xFF;
        const uint32_t b = (((s.b >> 8) * tb) >> 8) & 0xFF;
        return NormalOver(d, r, g, b, s.a);
    }
};

// Additive forms keep the destination's alpha byte.
struct AdditiveUntinted {
    static constexpr bool kTintAlpha = false;
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        if (s.a == 0)
            return d;
        return (d & 0xFF000000u) | AddChannel(d, 16, s.r >> 8) | AddChannel(d, 8, s.g >> 8) |
               AddChannel(d, 0, s.b >> 8);
    }
};

struct AdditiveTinted {
    static constexpr bool kTintAlpha = false;
    uint32_t kr, kg, kb;  // tint channel * tint alpha / 255
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        if (s.a == 0)
            return d;
        return (d & 0xFF000000u) | AddChannel(d, 16, ((s.r >> 8) * kr) >> 8) | AddChannel(d, 8, (s.g * kg) >> 16) |
               AddChannel(d, 0, (s.b * kb) >> 16);
    }
};

// The row kernel's step is at most this many pixels.
constexpr int kKernelStep = 8;

// The last pixels of an unturned row, fewer than a kernel step, through a
// padded copy: taps past the row's end are transparent and the spare
// destination pixels opaque, so the kernel can take a whole step. Returns
// how many of the m pixels it drew.
int DrawUnturnedTail(uint32_t* d, const uint32_t* s, size_t pitch, int m, uint32_t fu, uint32_t fv) {
    // Pixel k reads the taps k and k + 1 of both rows.
    constexpr int kRow = kKernelStep + 1;
    uint32_t taps[2 * kRow] = {};
    uint32_t out[kKernelStep];
    for (int k = 0; k < kKernelStep; ++k)
        out[k] = k < m ? d[k] : 0xFF000000u;
    for (int k = 0; k <= m; ++k) {
        taps[k] = s[k];
        taps[kRow + k] = s[pitch + k];
    }
    const int drawn = std::min(m, BilinearRowUnturned(out, taps, kRow, kKernelStep, fu, fv));
    std::copy(out, out + drawn, d);
    return drawn;
}

// A row that steps by whole source pixels (an unturned sub-pixel blit) has
// the same four area weights at every pixel; the row kernel draws as much
// of it as it can, and the general per-pixel sample the rest.
void DrawUnturnedRow(uint32_t* d, const ArgbTaps& taps, uint32_t u, uint32_t v, int count,
                     const NormalUntinted& blend) {
    const uint32_t* s = taps.base + size_t(v >> 16) * taps.pitch + (u >> 16);
    const uint32_t fu = (u & 0xFFFE) + 1;
    const uint32_t fv = (v & 0xFFFE) + 1;
    auto general = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            d[i] = blend(d[i], SumTaps<false>(taps, u + uint32_t(i) * 65536, v, 0));
    };
    int i = 0;
    for (;;) {
        i += BilinearRowUnturned(d + i, s + i, taps.pitch, count - i, fu, fv);
        if (count - i < kKernelStep)
            break;
        // The kernel left a step to the general blend (a partly covered
        // sample over a destination pixel that is not opaque).
        general(i, i + kKernelStep);
        i += kKernelStep;
    }
    if (i < count)
        i += DrawUnturnedTail(d + i, s + i, taps.pitch, count - i, fu, fv);
    general(i, count);
}

template <typename Taps, typename Blend>
void DrawRotatedRows(const RotatedScan& scan, const Taps& taps, const Blend& blend, uint32_t tintAlpha,
                     uint32_t* dest, size_t pitch) {
    const uint32_t du = uint32_t(scan.du);
    const uint32_t dv = uint32_t(scan.dv);
    ForEachRotatedSpan(scan, [&](const RotatedSpan& span) {
        uint32_t* d = dest + size_t(span.y) * pitch + size_t(span.x);
        uint32_t u = span.u;
        uint32_t v = span.v;
        if constexpr (std::is_same_v<Blend, NormalUntinted> && std::is_same_v<Taps, ArgbTaps>) {
            if (du == 65536 && dv == 0) {
                DrawUnturnedRow(d, taps, u, v, span.count, blend);
                return;
            }
        }
#if defined(__SSE2__) && defined(__x86_64__)
        if constexpr (std::is_same_v<Blend, NormalUntinted>) {
            // Nearly opaque samples, the common case inside a sprite, are
            // packed straight from the sums.
            const __m128i alpha = _mm_set_epi16(0, 0, 0, 0, 255, 0, 0, 0);
            for (int i = 0; i < span.count; ++i, u += du, v += dv) {
                const __m128i sums = SumPairs<false>(LoadPairs(taps, u, v), AreaWeights(u, v), 0);
                const uint32_t a = uint32_t(_mm_extract_epi16(sums, 3));
                if (a > 250)
                    d[i] = uint32_t(_mm_cvtsi128_si32(
                        _mm_packus_epi16(_mm_or_si128(_mm_srli_epi16(sums, 8), alpha), _mm_setzero_si128())));
                else if (a != 0)
                    d[i] = blend(d[i], UnpackSums(sums));
            }
            return;
        }
#endif
        for (int i = 0; i < span.count; ++i, u += du, v += dv) {
            d[i] = blend(d[i], SumTaps<Blend::kTintAlpha>(taps, u, v, tintAlpha));
        }
    });
}

}  // namespace

void MemoryImage::BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, int drawMode, double angle, float centerX, float centerY) {
    source->drawn = true;
    RotatedBlitSetup setup;
    if (SetUpRotatedBlit(source, width, height, x, y, srcRect, clip, centerX, centerY, angle, setup)) {
        const RotatedScan& scan = setup.scan;
        uint32_t* dest = GetBits();
        const size_t pitch = size_t(width);
        const uint32_t ta = Clamp8(color.GetAlpha());
        WithRotatedTaps(setup.source, setup.srcRect, [&](const auto& taps) {
            if (drawMode == DRAWMODE_NORMAL) {
                if (color.EqualsWhite())
                    DrawRotatedRows(scan, taps, NormalUntinted{}, 0, dest, pitch);
                else
                    DrawRotatedRows(scan, taps,
                                    NormalTinted{Clamp8(color.GetRed()) + 1, Clamp8(color.GetGreen()) + 1,
                                                 Clamp8(color.GetBlue()) + 1},
                                    ta, dest, pitch);
            } else if (color.EqualsWhite()) {
                DrawRotatedRows(scan, taps, AdditiveUntinted{}, 0, dest, pitch);
            } else {
                DrawRotatedRows(scan, taps,
                                AdditiveTinted{Clamp8(color.GetRed()) * ta / 255, Clamp8(color.GetGreen()) * ta / 255,
                                               Clamp8(color.GetBlue()) * ta / 255},
                                0, dest, pitch);
            }
        });
        BitsChanged();
    }
}

}  // namespace Orvo
