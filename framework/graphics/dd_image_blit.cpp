// Blits of a software image into a DDImage's locked surface: alpha-blended
// (with or without a tint), additive and mirrored. They read the source's
// premultiplied display-format words and its run-length tables, so runs of
// transparent pixels are skipped and opaque runs copied; the blend only
// multiplies the destination. 16-bit layouts with green in 0x07E0 or 0x03E0
// weigh three channels with one multiplication through the spread form.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_surface_pixels.hpp"
#include "framework/graphics/pixel_rows.hpp"
#include "platform/system/debug_output.hpp"

namespace Orvo {

namespace {

namespace Code = Platform::SurfaceCode;

// Keeps the blit inside both images (the drawing context clips already; this
// only guards the memory). Mirrored blits write source column sr.mX at the
// right end of the destination.
bool ClipBlit(int& x, int& y, Rect& sr, int srcW, int srcH, int dstW, int dstH, bool mirror) {
    // Without mirroring, source and destination columns run the same way, so losing source columns
    // on the left moves the destination start right by as much. Mirrored, those columns sit at the
    // destination's right end, and x stays where it is.
    auto cutLeftOfSource = [&](int n) {  // drops the first n source columns
        sr.mX += n;
        sr.mWidth -= n;
        if (!mirror)
            x += n;
    };
    // The mirrored case is the reverse of the one above: the last source columns lie at the left
    // end of the destination, so dropping them moves x, while an unmirrored blit just gets
    // narrower.
    auto cutRightOfSource = [&](int n) {  // drops the last n source columns
        sr.mWidth -= n;
        if (mirror)
            x += n;
    };
    if (sr.mX < 0) {
        const int n = -sr.mX;
        sr.mX = 0;
        sr.mWidth -= n;
        if (!mirror)
            x += n;
    }
    if (sr.mX + sr.mWidth > srcW)
        cutRightOfSource(sr.mX + sr.mWidth - srcW);
    // For a mirrored blit with x = -3, sr.mX = 0 and width 10, destination column 0 shows source
    // column 6. Cutting the width to 7 keeps columns 0 to 6, and sr.mX must not move.
    if (x < 0) {
        const int n = -x;
        if (mirror) {
            sr.mWidth -= n;  // the left destination columns show the last source columns
            x = 0;
        } else {
            cutLeftOfSource(n);
        }
    }
    // With x = 95, width 10 and a destination 100 wide, n is 5. Unmirrored, the last five source
    // columns go. Mirrored, the first five go, because they would land in columns 100 to 104; x +
    // width - 1 = 99 then shows source column 5, as it did before the cut.
    if (x + sr.mWidth > dstW) {
        const int n = x + sr.mWidth - dstW;
        if (mirror) {
            sr.mX += n;
            sr.mWidth -= n;
        } else {
            sr.mWidth -= n;
        }
    }
    // Mirroring is horizontal only, so rows need no second case. A source top of -4 with y = 10
    // and height 20 becomes row 0 drawn at y = 14 with height 16.
    if (sr.mY < 0) {
        y -= sr.mY;
        sr.mHeight += sr.mY;
        sr.mY = 0;
    }
    if (sr.mY + sr.mHeight > srcH)
        sr.mHeight = srcH - sr.mY;
    if (y < 0) {
        sr.mY -= y;
        sr.mHeight += y;
        y = 0;
    }
    if (y + sr.mHeight > dstH)
        sr.mHeight = dstH - y;
    // The cuts above may drive width or height to zero or below when the rectangles do not meet.
    // Callers must not draw after a false result, since x, y and sr are then meaningless.
    return sr.mWidth > 0 && sr.mHeight > 0;
}

// The source's display-format words, one per pixel or one per palette
// entry read through the colour indices, and its run-length bytes.
struct SourceForms {
    // A native word holds the pixel's alpha in its top byte and the premultiplied display colour
    // below it, in the low 16 bits for a 16-bit surface. The blends rely on both parts travelling
    // together.
    const uint32_t* native = nullptr;
    // Indexed by pixel even for a paletted source. The loops may enter a run in its middle after
    // clipping, so the entry at each pixel has to be usable as a run start.
    const uint8_t* rl = nullptr;
    const uint8_t* indices = nullptr;
    int width = 0;
    uint32_t Word(size_t i) const { return indices ? native[indices[i]] : native[i]; }
};

// Folds the colour's own alpha into its channels, so that one factor per channel scales the
// premultiplied source. The colour (200, 200, 200) with alpha 128 gives 200 * 128 / 255 = 100 for
// each factor and ca = 128. Inverse then yields 256 - 128 = 128 for an opaque source pixel.
struct Tint {
    explicit Tint(const Color& c)
        : kR(uint32_t(c.GetRed() * c.GetAlpha() / 255)), kG(uint32_t(c.GetGreen() * c.GetAlpha() / 255)),
          kB(uint32_t(c.GetBlue() * c.GetAlpha() / 255)), ca(uint32_t(c.GetAlpha())) {}
    bool Grey() const { return kR == kG && kG == kB; }
    // Destination weight for a source pixel of alpha sa.
    uint32_t Inverse(uint32_t sa) const { return 256 - (sa * ca) / 255; }
    // Each factor is at most ca, since a channel is at most 255. That bounds the source's share of
    // a blended sum.
    uint32_t kR, kG, kB, ca;
};

#if defined(__SSE2__)
// Four 32-bit pixels at a time; each gives exactly the per-channel result of
// the scalar formula it stands for, with a scalar tail.

// d + ((d * (256 - sa)) >> 8) per colour channel, sa from each source word,
// the source word added whole (the untinted partial blend).
inline int WhiteRun32Sse(uint32_t* d, const uint32_t* v, int k) {
    // Returns how many pixels were done, a multiple of four; the caller must finish the remaining
    // ones with the scalar formula.
    const __m128i zero = _mm_setzero_si128();
    const __m128i c256 = _mm_set1_epi32(256);
    // Clears the weight in the alpha lane of both pixels, so the destination's top byte adds
    // nothing and the result carries the source's alpha byte, as in White32::Partial.
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    int j = 0;
    for (; j + 4 <= k; j += 4) {
        const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j));
        const __m128i dd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        // The weight runs from 1 to 256, so the signed packing on the next line cannot saturate
        // it.
        const __m128i ia = _mm_sub_epi32(c256, _mm_srli_epi32(vv, 24));
        const __m128i ia16 = _mm_packs_epi32(ia, ia);
        // Doubling twice turns one weight per pixel into four equal 16-bit lanes, one for each
        // byte of the pixel: two pixels in w01 and two in w23.
        const __m128i pairs = _mm_unpacklo_epi16(ia16, ia16);
        const __m128i w01 = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), colourLanes);
        const __m128i w23 = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), colourLanes);
        // The largest product is 255 * 256 = 65280, which still fits an unsigned 16-bit lane. With
        // source alpha 128 a destination byte of 200 gives 200 * 128 >> 8 = 100.
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dd, zero), w01), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dd, zero), w23), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_add_epi32(vv, _mm_packus_epi16(lo, hi)));
    }
    return j;
}

// v + (field * ((256 - sa) >> 3)) / 32 per channel of a 16-bit layout with
// green in 0x07E0 or 0x03E0 (the untinted partial blend; per channel it is
// exactly the spread form), eight pixels at a time.
inline int SpreadRun16Sse(uint16_t* d, const uint32_t* v, int k, bool is565) {
    const __m128i c256 = _mm_set1_epi16(256);
    const __m128i five = _mm_set1_epi16(31);
    // Green has six bits in one layout and five in the other, while its shift of 5 is the same in
    // both; only this mask and the red shift depend on the layout.
    const __m128i greenMax = _mm_set1_epi16(is565 ? 63 : 31);
    const int redShift = is565 ? 11 : 10;
    int j = 0;
    for (; j + 8 <= k; j += 8) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j + 4));
        // Low halves of the words (sign-extended so that packing keeps them).
        const __m128i v16 = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(v0, 16), 16),
                                            _mm_srai_epi32(_mm_slli_epi32(v1, 16), 16));
        const __m128i sa = _mm_packs_epi32(_mm_srli_epi32(v0, 24), _mm_srli_epi32(v1, 24));
        // The weight is cut to 0..32 as in SpreadWhite::Partial. Alpha 128 gives 16, or half the
        // destination; alpha 249 and above gives 0. Products reach at most 63 * 32 = 2016, far
        // inside a lane.
        const __m128i f = _mm_srli_epi16(_mm_sub_epi16(c256, sa), 3);
        const __m128i dd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        const __m128i r = _mm_and_si128(_mm_srli_epi16(dd, redShift), five);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(dd, 5), greenMax);
        const __m128i b = _mm_and_si128(dd, five);
        const __m128i rs = _mm_srli_epi16(_mm_mullo_epi16(r, f), 5);
        const __m128i gs = _mm_srli_epi16(_mm_mullo_epi16(g, f), 5);
        const __m128i bs = _mm_srli_epi16(_mm_mullo_epi16(b, f), 5);
        const __m128i t = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(rs, redShift), _mm_slli_epi16(gs, 5)), bs);
        // The whole 16-bit words are added, not separate fields, and wrap at 2^16 just as the
        // scalar form does with its & 0xFFFF.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_add_epi16(v16, t));
    }
    return j;
}
// ((field_d * inv + field_v * k) / 256) & max per channel of a 5-6-5 or
// 5-5-5 layout (the tinted blend; every sum stays below 2^15), eight pixels
// at a time; inv as in TintRowPremultiplied.
inline int TintRun16Sse(uint16_t* d, const uint32_t* v, int k, const uint32_t (&kc)[3], uint32_t ca, bool opaque,
                        bool is565) {
    const __m128i five = _mm_set1_epi16(31);
    const __m128i greenMax = _mm_set1_epi16(is565 ? 63 : 31);
    const int redShift = is565 ? 11 : 10;
    const __m128i kR = _mm_set1_epi16(short(kc[0])), kG = _mm_set1_epi16(short(kc[1])),
                  kB = _mm_set1_epi16(short(kc[2]));
    const __m128i ca16 = _mm_set1_epi16(short(ca));
    const __m128i one16 = _mm_set1_epi16(1);
    const __m128i c256 = _mm_set1_epi16(256);
    // An opaque source under full tint alpha must ignore the destination completely. Computing the
    // weight would give 256 - 255 = 1 rather than 0 and let a trace of the old pixel through.
    const bool sourceOnly = opaque && ca == 255;
    int j = 0;
    for (; j + 8 <= k; j += 8) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j + 4));
        const __m128i v16 = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(v0, 16), 16),
                                            _mm_srai_epi32(_mm_slli_epi32(v1, 16), 16));
        const __m128i vr = _mm_and_si128(_mm_srli_epi16(v16, redShift), five);
        const __m128i vg = _mm_and_si128(_mm_srli_epi16(v16, 5), greenMax);
        const __m128i vb = _mm_and_si128(v16, five);
        __m128i r = _mm_mullo_epi16(vr, kR), g = _mm_mullo_epi16(vg, kG), b = _mm_mullo_epi16(vb, kB);
        if (!sourceOnly) {
            const __m128i sa = _mm_packs_epi32(_mm_srli_epi32(v0, 24), _mm_srli_epi32(v1, 24));
            const __m128i x = _mm_mullo_epi16(sa, ca16);
            // Exact division by 255 without a divide: (x + 1 + (x >> 8)) >> 8. For the largest
            // product, 255 * 255 = 65025, it gives 65280 >> 8 = 255, and no step overflows 16
            // bits. It must match Tint::Inverse, or the vector part of a run would differ from its
            // scalar tail.
            const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one16), _mm_srli_epi16(x, 8)), 8);
            const __m128i inv = _mm_sub_epi16(c256, q);
            const __m128i dd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
            r = _mm_add_epi16(r, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(dd, redShift), five), inv));
            g = _mm_add_epi16(g, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(dd, 5), greenMax), inv));
            b = _mm_add_epi16(b, _mm_mullo_epi16(_mm_and_si128(dd, five), inv));
        }
        // The shift leaves each result at its field's scale, and the mask keeps it inside the
        // field before the three are put together.
        r = _mm_and_si128(_mm_srli_epi16(r, 8), five);
        g = _mm_and_si128(_mm_srli_epi16(g, 8), greenMax);
        b = _mm_and_si128(_mm_srli_epi16(b, 8), five);
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, redShift), _mm_slli_epi16(g, 5)), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), out);
    }
    return j;
}
#endif

// ---- blends of the alpha path: Opaque for source alpha 255, Partial for
// the rest (alpha 0 is skipped by the runs).

struct SpreadWhite {
    // Tells AlphaRunsOf that a run of alpha 255 needs no arithmetic and may go through CopyWords.
    // It has to agree with Opaque, which here returns the source word without its alpha byte.
    static constexpr bool kOpaqueIsCopy = true;
    uint32_t s;
#if defined(__SSE2__)
    int PartialRun16(uint16_t* d, const uint32_t* v, int k) const { return SpreadRun16Sse(d, v, k, s == kSpread565); }
#endif
    uint32_t Opaque(uint32_t, uint32_t v) const { return v & 0xFFFF; }
    // Green is moved to the upper half of the word, leaving free bits above each field for the
    // product. The weight is reduced to 0..32 so that it fits there: with alpha 128 it is 16, and
    // a field of 20 becomes 20 * 16 >> 5 = 10.
    uint32_t Partial(uint32_t d, uint32_t v, uint32_t sa) const {
        return (v + Fold(((Spread(d, s) * ((256 - sa) >> 3)) >> 5) & s)) & 0xFFFF;
    }
};

// For 16-bit layouts that have no spread mask. Each channel is weighed in place with the full
// 0..256 weight, so this form does not round exactly like SpreadWhite. The final cut removes the
// alpha byte that came in with v.
struct Masked16White {
    static constexpr bool kOpaqueIsCopy = true;
    uint32_t m[3];
    uint32_t Opaque(uint32_t, uint32_t v) const { return v & 0xFFFF; }
    uint32_t Partial(uint32_t d, uint32_t v, uint32_t sa) const {
        uint32_t out = v;
        for (uint32_t mask : m)
            out += (((d & mask) * (256 - sa)) >> 8) & mask;
        return out & 0xFFFF;
    }
};

struct White32 {
    static constexpr bool kOpaqueIsCopy = true;
#if defined(__SSE2__)
    int PartialRun(uint32_t* d, const uint32_t* v, int k) const { return WhiteRun32Sse(d, v, k); }
#endif
    uint32_t Opaque(uint32_t, uint32_t v) const { return v; }
    // Red and blue share one multiplication because eight free bits lie above each of them; green
    // needs its own. The weight of at most 256 keeps 0x00FF00FF * ia within 32 bits. The source's
    // alpha byte stays in the result.
    uint32_t Partial(uint32_t d, uint32_t v, uint32_t sa) const {
        const uint32_t ia = 256 - sa;
        return v + ((((d & 0x00FF00FF) * ia) >> 8) & 0x00FF00FF) + ((((d & 0x0000FF00) * ia) >> 8) & 0x0000FF00);
    }
};

// Both weights are cut to five-bit steps so that the three fields can be scaled together. A grey
// factor of 128 becomes k3 = 16, half of the source field.
struct SpreadGrey {
    static constexpr bool kOpaqueIsCopy = false;
    uint32_t s;
    Tint t;
    uint32_t k3;  // k >> 3
    uint32_t Mix(uint32_t d, uint32_t v, uint32_t inv) const {
        return Fold(((Spread(v & 0xFFFF, s) * k3 + Spread(d, s) * (inv >> 3)) >> 5) & s) & 0xFFFF;
    }
    // At full tint alpha the destination weight is 1, and 1 >> 3 is 0, so Mix would give the same
    // value. The shortcut merely spares spreading the destination.
    uint32_t Opaque(uint32_t d, uint32_t v) const {
        if (t.ca == 255)
            return Fold(((Spread(v & 0xFFFF, s) * k3) >> 5) & s) & 0xFFFF;
        return Mix(d, v, t.Inverse(255));
    }
    uint32_t Partial(uint32_t d, uint32_t v, uint32_t sa) const { return Mix(d, v, t.Inverse(sa)); }
};

struct Grey32 {
    static constexpr bool kOpaqueIsCopy = false;
    Tint t;
    uint32_t k;
#if defined(__SSE2__)
    // Per channel it equals the scalar form only while red and blue cannot
    // carry into each other, which full colour alpha guarantees.
    int OpaqueRun(uint32_t* d, const uint32_t* v, int n) const {
        // Returning 0 means that no pixel was drawn, which leaves the whole run to the scalar loop
        // in AlphaRunsOf.
        return t.ca == 255 ? TintRowPremultiplied(d, v, n, k, k, k, t.ca, true) : 0;
    }
    int PartialRun(uint32_t* d, const uint32_t* v, int n) const {
        return t.ca == 255 ? TintRowPremultiplied(d, v, n, k, k, k, t.ca, false) : 0;
    }
#endif
    uint32_t Mix(uint32_t d, uint32_t v, uint32_t inv) const {
        return (((((d & 0x00FF00FF) * inv) + ((v & 0x00FF00FF) * k)) >> 8) & 0x00FF00FF) +
               (((((d & 0x0000FF00) * inv) + ((v & 0x0000FF00) * k)) >> 8) & 0x0000FF00);
    }
    // Here the shortcut changes the result. With k = 127, a source byte of 2 and a destination
    // byte of 255, the source alone gives 254 >> 8 = 0, whereas Mix with its weight of 1 would
    // give (255 + 254) >> 8 = 1.
    uint32_t Opaque(uint32_t d, uint32_t v) const {
        if (t.ca == 255)
            return ((((v & 0x00FF00FF) * k) >> 8) & 0x00FF00FF) + ((((v & 0x0000FF00) * k) >> 8) & 0x0000FF00);
        return Mix(d, v, t.Inverse(255));
    }
    uint32_t Partial(uint32_t d, uint32_t v, uint32_t sa) const { return Mix(d, v, t.Inverse(sa)); }
};

// The general tinted blend: fields are scaled where they stand, so any layout whose masks it is
// given works, at the price of one step per channel. The vector versions are taken only for
// layouts their fixed masks fit, and report 0 pixels otherwise.
struct PerChannel {
    static constexpr bool kOpaqueIsCopy = false;
    uint32_t m[3];
    uint32_t k[3];
    Tint t;
#if defined(__SSE2__)
    // Only for the 32-bit layout (masks 0xFF0000, 0xFF00, 0xFF).
    int OpaqueRun(uint32_t* d, const uint32_t* v, int n) const {
        return m[2] == 0xFF ? TintRowPremultiplied(d, v, n, k[0], k[1], k[2], t.ca, true) : 0;
    }
    int PartialRun(uint32_t* d, const uint32_t* v, int n) const {
        return m[2] == 0xFF ? TintRowPremultiplied(d, v, n, k[0], k[1], k[2], t.ca, false) : 0;
    }
    // Only for 5-6-5 and 5-5-5.
    bool Is565Or555() const { return m[2] == 0x1F && (m[1] == 0x07E0 || m[1] == 0x03E0); }
    int OpaqueRun16(uint16_t* d, const uint32_t* v, int n) const {
        return Is565Or555() ? TintRun16Sse(d, v, n, k, t.ca, true, m[1] == 0x07E0) : 0;
    }
    int PartialRun16(uint16_t* d, const uint32_t* v, int n) const {
        return Is565Or555() ? TintRun16Sse(d, v, n, k, t.ca, false, m[1] == 0x07E0) : 0;
    }
#endif
    // After the shift, each channel's fraction bits lie in the field below it. The mask must be
    // applied before adding, or they would disturb that neighbour.
    uint32_t Mix(uint32_t d, uint32_t v, uint32_t inv) const {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i)
            out += ((((d & m[i]) * inv) + ((v & m[i]) * k[i])) >> 8) & m[i];
        return out;
    }
    uint32_t Opaque(uint32_t d, uint32_t v) const {
        if (t.ca != 255)
            return Mix(d, v, t.Inverse(255));
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i)
            out += (((v & m[i]) * k[i]) >> 8) & m[i];
        return out;
    }
    uint32_t Partial(uint32_t d, uint32_t v, uint32_t sa) const { return Mix(d, v, t.Inverse(sa)); }
};

// n display words to pixels: 32-bit words as they are, 16-bit ones cut.
template <typename Pixel>
inline void CopyWords(Pixel* __restrict dst, const uint32_t* __restrict src, int n) {
    if constexpr (sizeof(Pixel) == 4) {
        // A vector loop: the runs are short, where a block copy instruction
        // costs more to start than the copy itself.
        int j = 0;
#if defined(__SSE2__)
        for (; j + 4 <= n; j += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)));
#endif
        for (; j < n; ++j)
            dst[j] = src[j];
    } else {
        // Narrowing to 16 bits drops the alpha byte and keeps the display colour.
        for (int j = 0; j < n; ++j)
            dst[j] = Pixel(src[j]);
    }
}

// Walks each row run by run. The alpha of a run's first pixel decides how the entire run is drawn,
// so the run-length table must never put pixels of alpha 0, alpha 255 and partial alpha into one
// run. Partial runs may mix different partial alphas, since each pixel's own alpha is read there.
template <typename Pixel, bool Paletted, typename Blend>
void AlphaRunsOf(const Platform::SurfaceLock& lock, const SourceForms& s, int x, int y, const Rect& sr, bool mirror,
                 const Blend& blend) {
    const uint32_t* native = s.native;
    const uint8_t* indices = s.indices;
    auto word = [&](size_t i) -> uint32_t {
        if constexpr (Paletted)
            return native[indices[i]];
        else
            return native[i];
    };
    const int step = mirror ? -1 : 1;
    for (int row = 0; row < sr.mHeight; ++row) {
        size_t i = size_t(sr.mY + row) * size_t(s.width) + size_t(sr.mX);
        // A mirrored row starts at its rightmost destination pixel and steps left, while the
        // source index still moves forward.
        Pixel* dst = SurfaceRow<Pixel>(lock, y + row) + (mirror ? x + sr.mWidth - 1 : x);
        int n = sr.mWidth;
        while (n > 0) {
            // A table entry of 0 counts as 1 so that the loop moves on, and a run longer than what
            // is left of the clipped row is cut to n.
            const int k = std::min(std::max(int(s.rl[i]), 1), n);
            const uint32_t sa = word(i) >> 24;
            if (sa == 255) {
                // A straight copy needs the words in destination order and directly addressable,
                // which rules out mirrored and paletted sources. This branch advances dst, i and n
                // itself and therefore skips the common step at the end of the loop.
                if constexpr (Blend::kOpaqueIsCopy && !Paletted) {
                    if (!mirror) {
                        CopyWords<Pixel>(dst, native + i, k);
                        dst += k;
                        i += size_t(k);
                        n -= k;
                        continue;
                    }
                }
                int j = 0;
                // The requires test asks at compile time whether the blend has a vector routine;
                // without one j stays 0. The routine reports how many pixels it drew, and the loop
                // below continues from there, so dst has to move by the same count.
                if constexpr (sizeof(Pixel) == 4 && !Paletted && requires { blend.OpaqueRun(dst, native, k); }) {
                    if (!mirror) {
                        j = blend.OpaqueRun(dst, native + i, k);
                        dst += j;
                    }
                }
                if constexpr (sizeof(Pixel) == 2 && !Paletted && requires { blend.OpaqueRun16(dst, native, k); }) {
                    if (!mirror) {
                        j = blend.OpaqueRun16(dst, native + i, k);
                        dst += j;
                    }
                }
                for (; j < k; ++j, dst += step)
                    *dst = Pixel(blend.Opaque(*dst, word(i + size_t(j))));
            } else if (sa != 0) {
                if (!Paletted && !mirror) {
                    int j = 0;
                    if constexpr (sizeof(Pixel) == 4 && requires { blend.PartialRun(dst, native, k); })
                        j = blend.PartialRun(reinterpret_cast<uint32_t*>(dst), native + i, k);
                    if constexpr (sizeof(Pixel) == 2 && requires { blend.PartialRun16(dst, native, k); })
                        j = blend.PartialRun16(reinterpret_cast<uint16_t*>(dst), native + i, k);
                    // Unlike in the opaque case, dst has not moved by j here: dp is indexed from
                    // the start of the run, and dst advances by all of k afterwards.
                    Pixel* __restrict dp = dst;
                    const uint32_t* __restrict sp = native + i;
                    for (; j < k; ++j)
                        dp[j] = Pixel(blend.Partial(dp[j], sp[j], sp[j] >> 24));
                    dst += k;
                } else {
                    for (int j = 0; j < k; ++j, dst += step) {
                        const uint32_t v = word(i + size_t(j));
                        *dst = Pixel(blend.Partial(*dst, v, v >> 24));
                    }
                }
            } else {
                // Nothing is read or written for a transparent run, but dst must still move,
                // leftwards when mirrored, to stay level with the source index.
                dst += step * k;
            }
            i += size_t(k);
            n -= k;
        }
    }
}

template <typename Pixel, typename Blend>
void AlphaRuns(const Platform::SurfaceLock& lock, const SourceForms& s, int x, int y, const Rect& sr, bool mirror,
               const Blend& blend) {
    // Chosen once for the whole blit, so the pixel loops carry no test for the palette.
    if (s.indices)
        AlphaRunsOf<Pixel, true>(lock, s, x, y, sr, mirror, blend);
    else
        AlphaRunsOf<Pixel, false>(lock, s, x, y, sr, mirror, blend);
}

// Picks the cheapest blend that suits the surface layout and the colour. The order matters: white
// needs no source scaling, an equal factor on all channels allows several fields per
// multiplication, and PerChannel takes whatever is left, including grey tints on 16-bit layouts
// without a spread mask.
template <typename Pixel>
void AlphaPath(const Platform::SurfaceLock& lock, const SourceForms& s, int x, int y, const Rect& sr, bool mirror,
               const Color& color) {
    const Platform::PixelFormat& f = lock.format;
    const uint32_t spread = SpreadMaskFor(f);
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    if (color.EqualsWhite()) {
        if constexpr (sizeof(Pixel) == 4) {
            AlphaRuns<Pixel>(lock, s, x, y, sr, mirror, White32{});
        } else if (spread) {
            AlphaRuns<Pixel>(lock, s, x, y, sr, mirror, SpreadWhite{spread});
        } else {
            AlphaRuns<Pixel>(lock, s, x, y, sr, mirror, Masked16White{{masks[0], masks[1], masks[2]}});
        }
        return;
    }
    const Tint t(color);
    if (t.Grey() && sizeof(Pixel) == 4) {
        AlphaRuns<Pixel>(lock, s, x, y, sr, mirror, Grey32{t, t.kR});
    } else if (t.Grey() && spread) {
        AlphaRuns<Pixel>(lock, s, x, y, sr, mirror, SpreadGrey{spread, t, t.kR >> 3});
    } else {
        AlphaRuns<Pixel>(lock, s, x, y, sr, mirror,
                         PerChannel{{masks[0], masks[1], masks[2]}, {t.kR, t.kG, t.kB}, t});
    }
}

// Opaque sources: the native words as they are; with transparency, pixels
// of alpha 0 stay as they were.
template <typename Pixel>
void OpaqueCopy(const Platform::SurfaceLock& lock, const SourceForms& s, int x, int y, const Rect& sr, bool keyed) {
    for (int row = 0; row < sr.mHeight; ++row) {
        const size_t base = size_t(sr.mY + row) * size_t(s.width) + size_t(sr.mX);
        Pixel* dst = SurfaceRow<Pixel>(lock, y + row) + x;
        // A plain row can be copied whole. Colour-keyed or paletted sources need a look at each
        // word, for its alpha or through its index.
        if (!keyed && !s.indices) {
            CopyWords<Pixel>(dst, s.native + base, sr.mWidth);
            continue;
        }
        for (int j = 0; j < sr.mWidth; ++j) {
            const uint32_t v = s.Word(base + size_t(j));
            if (!keyed || (v >> 24) != 0)
                dst[j] = Pixel(v);
        }
    }
}

// A volatile source's own 32-bit pixels, each blended by its alpha.
template <typename Pixel>
void VolatileBlend(const Platform::SurfaceLock& lock, const uint32_t* argb, const uint32_t* palette,
                   const uint8_t* indices, int srcWidth, int x, int y, const Rect& sr) {
    const Platform::PixelFormat& f = lock.format;
    const bool rgbOrder = gDDrawRGBOrder != 0;
    const uint32_t m[3] = {f.redMask, f.greenMask, f.blueMask};
    const int shifts[3] = {16, 8, 0};
    for (int row = 0; row < sr.mHeight; ++row) {
        const size_t base = size_t(sr.mY + row) * size_t(srcWidth) + size_t(sr.mX);
        Pixel* dst = SurfaceRow<Pixel>(lock, y + row) + x;
        for (int j = 0; j < sr.mWidth; ++j) {
            const size_t i = base + size_t(j);
            // These pixels are not premultiplied and not in display format; the alpha weighting
            // and the conversion both happen below, pixel by pixel.
            const uint32_t s = argb ? argb[i] : palette[indices[i]];
            const uint32_t a = s >> 24;
            const uint32_t d = dst[j];
            uint32_t out = 0;
            if constexpr (sizeof(Pixel) == 2) {
                const uint32_t spread = SpreadMaskFor(f);
                if (rgbOrder && spread) {
                    // Converts the 8-bit channels straight into the spread layout: for 5-6-5, blue
                    // goes to bits 0-4, red to bits 11-15 and green to bits 21-26. The separate
                    // packing into 16 bits is thereby skipped.
                    const uint32_t p = spread == kSpread565
                                           ? ((s & 0xFC00) << 11) + ((s >> 3) & 0x1F) + ((s >> 8) & 0xF800)
                                           : ((s >> 3) & 0x1F) + ((s >> 9) & 0x7C00) + ((s & 0xF800) << 10);
                    const uint32_t dd = Spread(d, spread);
                    // Interpolates all three fields at once with a five-bit alpha. At alpha 128
                    // the factor is 16: from a destination field of 1 towards a source field of 31
                    // it gives (30 * 16 >> 5) + 1 = 16.
                    out = Fold(((((p - dd) * (s >> 27)) >> 5) + dd) & spread);
                } else {
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t cv = (s >> shifts[c]) & 0xFF;
                        // Multiplying by the mask scales an 8-bit channel to its field in place,
                        // and half a mask is added for rounding. For blue mask 0x1F, destination
                        // 31, channel 128 and alpha 128, the sum is 3968 + 1984 + 15 = 5967, and
                        // >> 8 gives 23.
                        out += ((((d & m[c]) * (256 - a)) + ((cv * a * m[c]) >> 8) + (m[c] >> 1)) >> 8) & m[c];
                    }
                }
            } else if (rgbOrder) {
                // Differences modulo 2^32; the masks drop the borrows.
                const uint32_t rb = (((((s & 0x00FF00FF) - (d & 0x00FF00FF)) * a) >> 8) + (d & 0x00FF00FF)) &
                                    0x00FF00FF;
                const uint32_t g = (((((s & 0x0000FF00) - (d & 0x0000FF00)) * a) >> 8) + (d & 0x0000FF00)) &
                                   0x0000FF00;
                out = rb | g;
            } else {
                for (int c = 0; c < 3; ++c) {
                    const uint32_t cv = (s >> shifts[c]) & 0xFF;
                    // Here cv * a is shifted before it meets the mask, not after. With a mask as
                    // high as 0xFF0000 the full product 255 * 255 * mask would not fit in 32 bits.
                    out += ((((d & m[c]) * (256 - a)) + (((cv * a) >> 8) * m[c]) + (m[c] >> 1)) >> 8) & m[c];
                }
            }
            dst[j] = Pixel(out);
        }
    }
}

// One channel of an additive blit: the table maps the sum of two field values to the field to
// store. It must cover indices up to twice the field's maximum, 62 for five bits, and its entries
// must fit the field, because they are shifted into place without a mask.
struct AddChannel {
    const int32_t* table;
    int shift;
    uint32_t mask;
    uint32_t k;
};

template <typename Pixel>
void AdditiveRuns(const Platform::SurfaceLock& lock, const SourceForms& s, int x, int y, const Rect& sr,
                  bool mirror, const AddChannel (&ch)[3], bool white) {
    const int step = mirror ? -1 : 1;
    for (int row = 0; row < sr.mHeight; ++row) {
        size_t i = size_t(sr.mY + row) * size_t(s.width) + size_t(sr.mX);
        Pixel* dst = SurfaceRow<Pixel>(lock, y + row) + (mirror ? x + sr.mWidth - 1 : x);
        int n = sr.mWidth;
        while (n > 0) {
            const int k = std::min(std::max(int(s.rl[i]), 1), n);
            // Adding black changes nothing, so a run that starts with a black word is skipped
            // whole. This relies on the additive run-length table, which is a different one from
            // the alpha blits' table, to keep black and other pixels in separate runs.
            if ((s.Word(i) & 0xFFFFFF) == 0) {
                dst += step * k;
            } else {
                for (int j = 0; j < k; ++j, dst += step) {
                    const uint32_t v = s.Word(i + size_t(j));
                    const uint32_t d = *dst;
                    uint32_t out = 0;
                    for (const AddChannel& c : ch) {
                        // White has its own form because scaling by 255 / 256 would lose a step: a
                        // field of 31 would become 31 * 255 >> 8 = 30. In the tinted form only the
                        // source field is scaled; the destination enters in full.
                        const uint32_t index =
                            white ? ((d & c.mask) + (v & c.mask)) >> c.shift
                                  : ((d & c.mask) >> c.shift) + ((((v & c.mask) >> c.shift) * c.k) >> 8);
                        out |= uint32_t(c.table[index]) << c.shift;
                    }
                    *dst = Pixel(out);
                }
            }
            i += size_t(k);
            n -= k;
        }
    }
}

}  // namespace

// ---- the four blits

namespace {

// Ties the unlock to the scope, so the early returns after a failed clip still release the
// surface. A failed lock is not undone, which keeps the nesting count balanced.
struct LockScope {
    explicit LockScope(DDImage& image) : img(image), locked(image.LockSurface()) {}
    ~LockScope() {
        if (locked)
            img.UnlockSurface();
    }
    DDImage& img;
    bool locked;
};

// Gathers what the run loops need, and fails if the words or the run-length table are missing. The
// index pointer is borrowed from the source, so the source's pixel forms must stay in place until
// the blit has ended.
bool SourceFormsOf(MemoryImage* src, const NativeDisplay* display, bool additive, SourceForms& out) {
    out.native = src->GetNativeAlphaData(display);
    if (!out.native)
        return false;
    src->CommitBits();
    out.rl = additive ? src->GetRLAdditiveData(display) : src->GetRLAlphaData();
    // The palette form indexes its 256 native words by colour.
    out.indices = src->palette && src->colorIndices ? src->colorIndices.get() : nullptr;
    out.width = src->width;
    return out.rl != nullptr;
}

// The blended blit of a committed source (alpha, tint or both), mirrored or
// not, into the locked destination.
bool RunAlphaPath(DDImage& dest, MemoryImage* src, int x, int y, Rect sr, const Color& color, bool mirror) {
    if (dest.noLock)
        return false;
    SourceForms forms;
    if (!SourceFormsOf(src, dest.display, false, forms))
        return false;
    // The source forms are fetched before locking, so a source without them costs no lock.
    // Clipping has to come after it, because the destination's size is read from the filled
    // lockDesc.
    LockScope lock(dest);
    const Platform::SurfaceLock& desc = dest.lockDesc;
    if (!lock.locked || !ClipBlit(x, y, sr, src->width, src->height, desc.width, desc.height, mirror))
        return false;
    // The lambda's argument serves only to carry the pixel type; its value is not used. The result
    // of the call tells the caller whether the surface was drawn into.
    return WithSurfacePixel(desc, [&](auto pixel) {
        AlphaPath<decltype(pixel)>(desc, forms, x, y, sr, mirror, color);
    });
}

}  // namespace

// Tries the ways in a fixed order: a volatile source's raw pixels, the blended path for alpha or a
// tint, a surface-to-surface copy, and last a software copy of opaque words. False means that
// nothing was drawn by this routine.
bool DDImage::NormalBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    source->drawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src || !display)
        return false;
    DDImage* ddSrc = dynamic_cast<DDImage*>(src);
    const bool white = color.EqualsWhite();
    Rect sr = srcRect;

    // This way uses the 32-bit or palette pixels directly and avoids both CommitBits and the
    // making of native words. It handles no tint, hence the test for white, and a source that has
    // a surface takes the later ways.
    if (src->isVolatile && !(ddSrc && ddSrc->surface) && !noLock && white) {
        const uint32_t* argb = src->bits.get();
        if (!argb && !(src->palette && src->colorIndices))
            argb = src->GetBits();
        LockScope lock(*this);
        if (!lock.locked || !ClipBlit(x, y, sr, src->width, src->height, lockDesc.width, lockDesc.height, false))
            return false;
        return WithSurfacePixel(lockDesc, [&](auto pixel) {
            VolatileBlend<decltype(pixel)>(lockDesc, argb, src->palette.get(), src->colorIndices.get(), src->width, x,
                                           y, sr);
        });
    }

    // hasAlpha and hasTrans are read only after this call; keep the order when moving either test.
    src->CommitBits();
    if (src->hasAlpha || !white)
        return RunAlphaPath(*this, src, x, y, sr, color, false);

    // A source in video memory with a destination outside it is left to the software copy below;
    // the other combinations of two surfaces are copied by the surface itself.
    if (ddSrc && ddSrc->surface && !(!videoMemory && ddSrc->videoMemory)) {
        // A surface-to-surface copy; it must not touch a surface that may not
        // be locked either.
        if (noLock || !GetSurface())
            return false;
        // DirectDraw refuses to blit to a locked surface. The lock is released on the surface
        // itself rather than through UnlockSurface, so lockCount still remembers the outer holders
        // for the relock below.
        if (lockCount > 0)
            surface->Unlock();
        // Right and bottom edges are exclusive: x = 10 with width 5 gives 10 to 15.
        const Platform::SurfaceRect dst{x, y, x + sr.mWidth, y + sr.mHeight};
        const Platform::SurfaceRect from{sr.mX, sr.mY, sr.mX + sr.mWidth, sr.mY + sr.mHeight};
        uint32_t flags = Platform::BltWait;
        if (ddSrc->hasTrans)
            flags |= Platform::BltKeySrc;
        const Platform::SurfaceResult result = surface->Blt(&dst, ddSrc->surface.get(), &from, flags);
        if (lockCount >= 1) {
            // The relock fills lockDesc anew, and the pixel address may differ from before. Code
            // holding an outer lock must read lockDesc again after this blit instead of keeping a
            // row pointer.
            lockDesc = Platform::SurfaceLock{};  // the holder's own writes were counted when it locked
            if (surface->LockToRead(lockDesc) != Code::Ok) {
                // The holder's lock is gone: the count says so.
                lockCount = 0;
                Platform::DebugOutput("DDImage::NormalBlt: relocking the destination failed\n");
            }
        }
        // Reports the copy alone: a failed relock shows in lockCount, not in this result.
        return result == Code::Ok;
    }

    if (noLock)
        return false;
    SourceForms forms;
    // An opaque copy needs no run-length table, so the forms are filled here by hand and rl stays
    // null. These forms must not be passed to the run loops, which read it for every run.
    forms.native = src->GetNativeAlphaData(display);
    if (!forms.native)
        return false;
    forms.indices = src->palette && src->colorIndices ? src->colorIndices.get() : nullptr;
    forms.width = src->width;
    LockScope lock(*this);
    if (!lock.locked || !ClipBlit(x, y, sr, src->width, src->height, lockDesc.width, lockDesc.height, false))
        return false;
    return WithSurfacePixel(lockDesc, [&](auto pixel) {
        OpaqueCopy<decltype(pixel)>(lockDesc, forms, x, y, sr, src->hasTrans);
    });
}

// Mirrored sources take the run path even when they are opaque and untinted; AlphaRunsOf then
// writes their alpha-255 runs pixel by pixel from right to left.
bool DDImage::NormalBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    source->drawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src || !display)
        return false;
    src->CommitBits();
    return RunAlphaPath(*this, src, x, y, srcRect, color, true);
}

namespace {

// Shares the shape of RunAlphaPath but asks for the additive run-length table and takes the
// source's colour words as they are, without weighing the destination by alpha.
bool RunAdditive(DDImage& dest, Image* source, int x, int y, const Rect& srcRect, const Color& color,
                        bool mirror) {
    source->drawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    DDInterface* display = dest.display;
    if (!src || !display || dest.noLock)
        return false;
    SourceForms forms;
    if (!SourceFormsOf(src, display, true, forms))
        return false;
    Rect sr = srcRect;
    LockScope lock(dest);
    const Platform::SurfaceLock& desc = dest.lockDesc;
    if (!lock.locked || !ClipBlit(x, y, sr, src->width, src->height, desc.width, desc.height, mirror))
        return false;
    const Tint t(color);
    // Tables and shifts come from the display, the masks from the locked surface. They have to
    // describe the same pixel layout, or the table index would be built from the wrong bits.
    const AddChannel ch[3] = {
        {display->redSaturation.data(), display->redShift, desc.format.redMask, t.kR},
        {display->greenSaturation.data(), display->greenShift, desc.format.greenMask, t.kG},
        {display->blueSaturation.data(), display->blueShift, desc.format.blueMask, t.kB},
    };
    const bool white = color.EqualsWhite();
    return WithSurfacePixel(desc, [&](auto pixel) {
        AdditiveRuns<decltype(pixel)>(desc, forms, x, y, sr, mirror, ch, white);
    });
}

}  // namespace

bool DDImage::AdditiveBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    return RunAdditive(*this, source, x, y, srcRect, color, false);
}

bool DDImage::AdditiveBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    return RunAdditive(*this, source, x, y, srcRect, color, true);
}

}  // namespace Orvo
