// The geometry and sampling shared by the rotated blits of the software
// image and of the display-surface image: the scan of the destination rows
// with the span limits that keep every sample inside the source rectangle,
// and the bilinear taps of one destination pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "framework/base/rect.hpp"

namespace Orvo {

class Image;
class MemoryImage;

// One row of a rotated blit: count pixels from (x, y). The source position
// of the first pixel, in 16.16 fixed point from the source rectangle's
// top-left corner, is (u, v); each pixel to the right adds the scan's
// (du, dv). Within the span both stay inside the source rectangle with a
// whole pixel to spare, so the 2 x 2 neighbourhood never leaves it.
struct RotatedSpan {
    int x = 0;
    int y = 0;
    int count = 0;
    uint32_t u = 0;
    uint32_t v = 0;
};

// The inverse mapping of a rotated blit, row by row. A destination pixel
// stands for its integer coordinate (no half-pixel offset on either side).
class RotatedScan {
public:
    // Prepares the scan of the box (the turned rectangle cut by the clip)
    // for srcRect placed with its top-left corner at (x, y) and turned by
    // angle about (cx, cy), relative to that corner. False when nothing can
    // be drawn: an empty source rectangle, one too large for 16.16
    // coordinates, or values that are not numbers.
    bool Init(const DoubleRect& box, const Rect& srcRect, float x, float y, float cx, float cy, double angle);

    int RowCount() const { return rows; }
    int ColumnCount() const { return lastCol + 1; }
    // Row n's span; false when the row draws nothing.
    bool Row(int n, RotatedSpan& span) const;

    int32_t du = 0;
    int32_t dv = 0;

private:
    double cosA = 1;
    double sinA = 0;
    float x = 0, y = 0, cx = 0, cy = 0;
    int destX = 0, destY = 0;
    int lastCol = 0;
    int rows = 0;
    int64_t srcW = 0, srcH = 0;
};

// Calls fn(span) for every row of the scan that draws something.
template <typename Fn>
void ForEachRotatedSpan(const RotatedScan& scan, Fn&& fn) {
    RotatedSpan span;
    for (int n = 0; n < scan.RowCount(); ++n)
        if (scan.Row(n, span))
            fn(span);
}

// The four taps of a sample at (u, v): the pixel at the integer position,
// its right, lower and lower-right neighbours, as 32-bit ARGB.
struct ArgbTaps {
    const uint32_t* base;  // source rectangle's top-left pixel
    size_t pitch;          // in pixels
    void Get(uint32_t u, uint32_t v, uint32_t p[4]) const {
        const uint32_t* s = base + size_t(v >> 16) * pitch + (u >> 16);
        p[0] = s[0];
        p[1] = s[1];
        p[2] = s[pitch];
        p[3] = s[pitch + 1];
    }
};

// The same from the palette form: index bytes looked up in the palette.
struct PaletteTaps {
    const uint8_t* base;
    const uint32_t* palette;
    size_t pitch;
    void Get(uint32_t u, uint32_t v, uint32_t p[4]) const {
        const uint8_t* s = base + size_t(v >> 16) * pitch + (u >> 16);
        p[0] = palette[s[0]];
        p[1] = palette[s[1]];
        p[2] = palette[s[pitch]];
        p[3] = palette[s[pitch + 1]];
    }
};

// Calls fn(taps) with the tap source of srcRect in src: its palette form
// when it has one, else its 32-bit pixels. Rows are src->width apart.
template <typename Source, typename Fn>
void WithRotatedTaps(Source* src, const Rect& srcRect, Fn&& fn) {
    const size_t pitch = size_t(src->width);
    const size_t start = size_t(srcRect.mY) * pitch + size_t(srcRect.mX);
    if (src->palette && src->colorIndices)
        fn(PaletteTaps{src->colorIndices.get() + start, src->palette.get(), pitch});
    else
        fn(ArgbTaps{src->GetBits() + start, pitch});
}

// Cuts srcRect to the source image's area and moves the position and the
// centre with it, so that the pixels left land where they would have.
void ClipRotatedSource(int sourceWidth, int sourceHeight, Rect& srcRect, float& x, float& y, float& cx, float& cy);

// What both rotated blits set up before drawing into an image of destWidth x
// destHeight: the source's pixels, its rectangle cut to the image (the
// position and centre moved with it) and the scan of the turned rectangle
// cut by the clip, which never reaches outside the destination.
struct RotatedBlitSetup {
    MemoryImage* source = nullptr;
    Rect srcRect;
    RotatedScan scan;
};

// False when nothing is to be drawn: no pixel inside the clip, a source
// without pixels of its own, or a scan that cannot be made.
bool SetUpRotatedBlit(Image* source, int destWidth, int destHeight, float x, float y, const Rect& srcRect,
                      const Rect& clip, float centerX, float centerY, double angle, RotatedBlitSetup& setup);

// The weighted sums of one bilinear sample: per colour channel the sum of
// c_k * W_k over the four taps, and the coverage a = sum of W_k, where W_k
// is the tap's area weight times its alpha (0-254). Each sum is below 65536.
struct TapSums {
    uint32_t b, g, r, a;
};

#if defined(__SSE2__) && defined(__x86_64__)
// The taps as two registers: the upper pair and the lower pair, two pixels
// each in the low 64 bits.
struct TapPairs {
    __m128i top, bottom;
};

inline TapPairs LoadPairs(const ArgbTaps& t, uint32_t u, uint32_t v) {
    const uint32_t* s = t.base + size_t(v >> 16) * t.pitch + (u >> 16);
    return {_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + t.pitch))};
}

template <typename Taps>
inline TapPairs LoadPairs(const Taps& t, uint32_t u, uint32_t v) {
    uint32_t p[4];
    t.Get(u, v, p);
    return {_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p[0])), _mm_cvtsi32_si128(int(p[1]))),
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p[2])), _mm_cvtsi32_si128(int(p[3])))};
}

// The area weights of the upper and the lower pair, each in its pixel's
// four lanes: (iu, fu) times iv, and times fv. They depend only on the
// fractions, so a row that steps by whole pixels reuses them.
struct PairWeights {
    __m128i top, bottom;
};

inline PairWeights AreaWeights(uint32_t u, uint32_t v) {
    const uint32_t fu = (u & 0xFFFE) + 1;
    const uint32_t fv = (v & 0xFFFE) + 1;
    __m128i hu = _mm_cvtsi32_si128(int((fu << 16) | (65536 - fu)));
    hu = _mm_unpacklo_epi16(hu, hu);
    hu = _mm_unpacklo_epi32(hu, hu);
    return {_mm_mulhi_epu16(hu, _mm_set1_epi16(short(65536 - fv))), _mm_mulhi_epu16(hu, _mm_set1_epi16(short(fv)))};
}

// The sums of TapSums in 16-bit lanes 0-3 (blue, green, red, coverage).
template <bool TintAlpha>
inline __m128i SumPairs(const TapPairs& pairs, const PairWeights& w, uint32_t tintAlpha) {
    const __m128i zero = _mm_setzero_si128();
    __m128i top = _mm_unpacklo_epi8(pairs.top, zero);
    __m128i bottom = _mm_unpacklo_epi8(pairs.bottom, zero);
    __m128i wt = _mm_mulhi_epu16(w.top, _mm_shufflehi_epi16(_mm_shufflelo_epi16(top, 0xFF), 0xFF));
    __m128i wb = _mm_mulhi_epu16(w.bottom, _mm_shufflehi_epi16(_mm_shufflelo_epi16(bottom, 0xFF), 0xFF));
    if constexpr (TintAlpha) {
        const __m128i ta = _mm_set1_epi16(short(tintAlpha));
        wt = _mm_srli_epi16(_mm_mullo_epi16(wt, ta), 8);
        wb = _mm_srli_epi16(_mm_mullo_epi16(wb, ta), 8);
    }
    // The alpha lane stands as 1, so its sum is the coverage.
    const __m128i rgb = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i one = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    top = _mm_or_si128(_mm_and_si128(top, rgb), one);
    bottom = _mm_or_si128(_mm_and_si128(bottom, rgb), one);
    const __m128i s = _mm_add_epi16(_mm_mullo_epi16(top, wt), _mm_mullo_epi16(bottom, wb));
    return _mm_add_epi16(s, _mm_srli_si128(s, 8));
}

inline TapSums UnpackSums(__m128i s) {
    const uint64_t q = uint64_t(_mm_cvtsi128_si64(s));
    return {uint32_t(q & 0xFFFF), uint32_t((q >> 16) & 0xFFFF), uint32_t((q >> 32) & 0xFFFF), uint32_t(q >> 48)};
}
#endif

// Bilinear sums at (u, v) from the taps. The fractions are forced odd, so
// never 0 and never a whole pixel: area weights w = (fraction products)
// >> 16, then W_k = (w_k * alpha_k) >> 16. With TintAlpha every W_k becomes
// (W_k * tintAlpha) >> 8 before the colours are weighted.
template <bool TintAlpha, typename Taps>
inline TapSums SumTaps(const Taps& taps, uint32_t u, uint32_t v, uint32_t tintAlpha) {
#if defined(__SSE2__) && defined(__x86_64__)
    return UnpackSums(SumPairs<TintAlpha>(LoadPairs(taps, u, v), AreaWeights(u, v), tintAlpha));
#else
    uint32_t p[4];
    taps.Get(u, v, p);
    const uint32_t fu = (u & 0xFFFE) + 1;
    const uint32_t fv = (v & 0xFFFE) + 1;
    const uint32_t iu = 65536 - fu;
    const uint32_t iv = 65536 - fv;
    const uint32_t area[4] = {(iu * iv) >> 16, (fu * iv) >> 16, (iu * fv) >> 16, (fu * fv) >> 16};
    TapSums s{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        uint32_t w = (area[k] * (p[k] >> 24)) >> 16;
        if constexpr (TintAlpha)
            w = (w * tintAlpha) >> 8;
        s.b += (p[k] & 0xFF) * w;
        s.g += ((p[k] >> 8) & 0xFF) * w;
        s.r += ((p[k] >> 16) & 0xFF) * w;
        s.a += w;
    }
    return s;
#endif
}

}  // namespace Orvo
