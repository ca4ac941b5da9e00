// The four destination pixel formats of the span functions: how a source
// colour is written opaque and how a premultiplied source is blended over
// the destination word. A source colour is a word s = R << 16 | G << 8 | B
// (bytes); a blend takes the alpha a and the premultiplied source q, each
// byte the source's share of the result, packed or as lanes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-pixel helpers below sit in the innermost loops: inline them.
#define ORVO_PIXEL_INLINE inline __attribute__((always_inline))

namespace RasterDetail {

enum class PixelFormat
{
    k8888,  // 32-bit ARGB, destination alpha read and updated
    k888,   // 32-bit, alpha byte written 255 and never read
    k565,   // 16-bit 5-6-5
    k555,   // 16-bit 5-5-5, bit 15 written 0
};

// Per channel (s_c x a) >> 8 for the three bytes of s, in two products: red
// and blue share one (their partial products cannot meet), green the other.
ORVO_PIXEL_INLINE uint32_t PremultiplyBytes(uint32_t s, uint32_t a)
{
    return ((((s & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu) | ((((s & 0x0000FF00u) * a) >> 8) & 0x0000FF00u);
}

// One 32-bit pixel as four 16-bit lanes (blue, green, red, alpha), so that
// a byte-by-byte product such as (c x f) >> 8 runs on all four channels at
// once. Every product the span functions form this way fits its lane, and
// every value they narrow back is a byte. The portable form serves every
// processor; the SSE2 form is the same arithmetic in one register.
struct PortableLanes
{
    uint16_t lane[4];

    static PortableLanes Of(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
    {
        return {{uint16_t(b), uint16_t(g), uint16_t(r), uint16_t(a)}};
    }
    static PortableLanes Widen(uint32_t c)
    {
        return Of(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
    }
    // The lanes packed back into a word; each lane must hold a byte.
    uint32_t Narrow() const
    {
        return uint32_t(lane[0] & 0xFF) | uint32_t(lane[1] & 0xFF) << 8 | uint32_t(lane[2] & 0xFF) << 16 |
               uint32_t(lane[3] & 0xFF) << 24;
    }
    uint32_t Alpha() const { return lane[3]; }
    // The alpha lane in all four lanes.
    PortableLanes AlphaLanes() const { return Of(lane[3], lane[3], lane[3], lane[3]); }
    static PortableLanes Splat(uint32_t k) { return Of(k, k, k, k); }
    // Saturating: each lane less one, but not below 0.
    PortableLanes MinusOne() const
    {
        PortableLanes r;
        for (int i = 0; i < 4; ++i)
            r.lane[i] = uint16_t(lane[i] ? lane[i] - 1 : 0);
        return r;
    }
    template <typename Op>
    PortableLanes Each(Op op) const
    {
        PortableLanes r;
        for (int i = 0; i < 4; ++i)
            r.lane[i] = uint16_t(op(uint32_t(lane[i]), i));
        return r;
    }
    PortableLanes operator*(PortableLanes o) const { return Each([&](uint32_t x, int i) { return x * o.lane[i]; }); }
    PortableLanes operator*(uint32_t k) const { return Each([&](uint32_t x, int) { return x * k; }); }
    PortableLanes operator+(PortableLanes o) const { return Each([&](uint32_t x, int i) { return x + o.lane[i]; }); }
    PortableLanes operator-(PortableLanes o) const { return Each([&](uint32_t x, int i) { return x - o.lane[i]; }); }
    PortableLanes operator>>(int n) const { return Each([&](uint32_t x, int) { return x >> n; }); }
    PortableLanes operator<<(int n) const { return Each([&](uint32_t x, int) { return x << n; }); }
};

#if defined(__SSE2__)
struct SseLanes
{
    __m128i v;

    ORVO_PIXEL_INLINE static SseLanes Of(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
    {
        return {_mm_setr_epi16(short(b), short(g), short(r), short(a), 0, 0, 0, 0)};
    }
    ORVO_PIXEL_INLINE static SseLanes Widen(uint32_t c)
    {
        return {_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), _mm_setzero_si128())};
    }
    ORVO_PIXEL_INLINE uint32_t Narrow() const { return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v))); }
    ORVO_PIXEL_INLINE uint32_t Alpha() const { return uint32_t(_mm_extract_epi16(v, 3)); }
    ORVO_PIXEL_INLINE SseLanes AlphaLanes() const { return {_mm_shufflelo_epi16(v, 0xFF)}; }
    ORVO_PIXEL_INLINE static SseLanes Splat(uint32_t k) { return {_mm_set1_epi16(short(k))}; }
    ORVO_PIXEL_INLINE SseLanes operator-(SseLanes o) const { return {_mm_sub_epi16(v, o.v)}; }
    ORVO_PIXEL_INLINE SseLanes MinusOne() const { return {_mm_subs_epu16(v, _mm_set1_epi16(1))}; }
    ORVO_PIXEL_INLINE SseLanes operator*(SseLanes o) const { return {_mm_mullo_epi16(v, o.v)}; }
    ORVO_PIXEL_INLINE SseLanes operator*(uint32_t k) const { return {_mm_mullo_epi16(v, _mm_set1_epi16(short(k)))}; }
    ORVO_PIXEL_INLINE SseLanes operator+(SseLanes o) const { return {_mm_add_epi16(v, o.v)}; }
    ORVO_PIXEL_INLINE SseLanes operator>>(int n) const { return {_mm_srli_epi16(v, n)}; }
    ORVO_PIXEL_INLINE SseLanes operator<<(int n) const { return {_mm_slli_epi16(v, n)}; }
};
using Lanes = SseLanes;
#else
using Lanes = PortableLanes;
#endif

ORVO_PIXEL_INLINE Lanes Widen(uint32_t c)
{
    return Lanes::Widen(c);
}

ORVO_PIXEL_INLINE uint32_t Narrow(Lanes x)
{
    return x.Narrow();
}

// floor(2^32 / d) + 1 for d = 1..256: (n x table[d]) >> 32 equals n / d for
// every n below 2^24, which covers every numerator of the 32-bit ARGB blend.
inline constexpr std::array<uint64_t, 257> kReciprocals = [] {
    std::array<uint64_t, 257> table{};
    for (uint64_t d = 1; d <= 256; ++d)
        table[d] = (uint64_t(1) << 32) / d + 1;
    return table;
}();

ORVO_PIXEL_INLINE uint32_t DivideBySmall(uint32_t n, uint32_t d)
{
    return uint32_t((n * kReciprocals[d]) >> 32);
}

template <PixelFormat F>
struct Format;

template <>
struct Format<PixelFormat::k8888>
{
    using Pixel = uint32_t;
    ORVO_PIXEL_INLINE static Pixel Opaque(uint32_t s) { return 0xFF000000u | s; }

    // Source-over on colours that are not premultiplied, in steps of 1/256:
    // oa is the combined coverage and each colour the mean of the
    // destination's (weight da x ia) and the source's (weight 256 x a).
    // a = 0 over a destination of alpha 0 has no coverage at all: the
    // divisor is kept at 1 there, giving (0; 0, 0, 0) like a = 1 does.
    ORVO_PIXEL_INLINE static Pixel Blend(Pixel d, uint32_t a, uint32_t q)
    {
        const uint32_t da = d >> 24;
        if (da == 255 && a != 0)
            return BlendOverOpaque(d, Lanes::Splat(a), Widen(q));
        const uint32_t ia = 256 - a;
        uint32_t oa = 256 - (((256 - da) * ia) >> 8);
        oa = oa == 0 ? 1 : oa;
        auto channel = [&](int shift) {
            const uint32_t dc = (d >> shift) & 0xFF;
            const uint32_t qc = (q >> shift) & 0xFF;
            return (DivideBySmall(((dc * da) >> 8) * ia + 256 * qc, oa) & 0xFF) << shift;
        };
        return (oa - 1) << 24 | channel(16) | channel(8) | channel(0);
    }

    // Over an opaque destination oa is 256 and the division a shift; each
    // channel's numerator stays below 2^16, so it fits its lane. For a byte
    // dc, (dc x 255) >> 8 is dc - 1, or 0 for 0.
    ORVO_PIXEL_INLINE static Pixel BlendOverOpaque(Pixel d, Lanes alpha, Lanes q)
    {
        return 0xFF000000u | Narrow((Widen(d).MinusOne() * (Lanes::Splat(256) - alpha) + (q << 8)) >> 8);
    }

    // The same blends with the source as lanes and the alpha a also in all
    // four lanes.
    ORVO_PIXEL_INLINE static Pixel Blend(Pixel d, uint32_t a, Lanes alpha, Lanes q)
    {
        if ((d >> 24) == 255 && a != 0)
            return BlendOverOpaque(d, alpha, q);
        return Blend(d, a, Narrow(q));
    }
};

template <>
struct Format<PixelFormat::k888>
{
    using Pixel = uint32_t;
    ORVO_PIXEL_INLINE static Pixel Opaque(uint32_t s) { return 0xFF000000u | s; }

    // Each channel (dc x (255 - a)) >> 8 plus the source's share; no
    // channel sum carries, so the channels add as one word.
    ORVO_PIXEL_INLINE static Pixel Blend(Pixel d, uint32_t a, uint32_t q)
    {
        return 0xFF000000u | (PremultiplyBytes(d & 0x00FFFFFFu, 255 - a) + q);
    }
    ORVO_PIXEL_INLINE static Pixel Blend(Pixel d, uint32_t, Lanes alpha, Lanes q)
    {
        return 0xFF000000u | Narrow(((Widen(d) * (Lanes::Splat(255) - alpha)) >> 8) + q);
    }
};

// The 16-bit formats: fields are cut from bytes by dropping low bits, and a
// blend weights the destination fields as they stand by k / 32 with
// k = (255 - a) >> 3; red and blue are weighted in one product.
template <uint32_t kRedBlueMask, uint32_t kGreenMask, int kRedShift, int kGreenShift>
struct Format16
{
    using Pixel = uint16_t;
    ORVO_PIXEL_INLINE static Pixel Opaque(uint32_t s)
    {
        return Pixel(((s >> kRedShift) & (kRedBlueMask & ~0x1Fu)) | ((s >> kGreenShift) & kGreenMask) |
                     ((s >> 3) & 0x1Fu));
    }
    ORVO_PIXEL_INLINE static Pixel Blend(Pixel d, uint32_t a, uint32_t q)
    {
        const uint32_t k = (255 - a) >> 3;
        const uint32_t dest = ((((d & kRedBlueMask) * k) >> 5) & kRedBlueMask) | ((((d & kGreenMask) * k) >> 5) & kGreenMask);
        return Pixel(dest + Opaque(q));
    }
    ORVO_PIXEL_INLINE static Pixel Blend(Pixel d, uint32_t a, Lanes, Lanes q) { return Blend(d, a, Narrow(q)); }
};

template <>
struct Format<PixelFormat::k565> : Format16<0xF81Fu, 0x07E0u, 8, 5>
{
};

template <>
struct Format<PixelFormat::k555> : Format16<0x7C1Fu, 0x03E0u, 9, 6>
{
};

}  // namespace RasterDetail
