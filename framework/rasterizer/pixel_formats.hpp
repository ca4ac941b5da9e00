// The four destination pixel formats of the span functions: how a source
// colour is written opaque and how a premultiplied source is blended over
// the destination word. Every family feeds these with a packed source
// word s = R << 16 | G << 8 | B (bytes) and, for blends, an alpha a and the
// packed premultiplied source q (each byte the source's share of the result).
#pragma once

#include <array>
#include <cstdint>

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
inline uint32_t PremultiplyBytes(uint32_t s, uint32_t a)
{
    return ((((s & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu) | ((((s & 0x0000FF00u) * a) >> 8) & 0x0000FF00u);
}

// floor(2^32 / d) + 1 for d = 1..256: (n x table[d]) >> 32 equals n / d for
// every n below 2^24, which covers every numerator of the 32-bit ARGB blend.
inline constexpr std::array<uint64_t, 257> kReciprocals = [] {
    std::array<uint64_t, 257> table{};
    for (uint64_t d = 1; d <= 256; ++d)
        table[d] = (uint64_t(1) << 32) / d + 1;
    return table;
}();

inline uint32_t DivideBySmall(uint32_t n, uint32_t d)
{
    return uint32_t((n * kReciprocals[d]) >> 32);
}

template <PixelFormat F>
struct Format;

template <>
struct Format<PixelFormat::k8888>
{
    using Pixel = uint32_t;
    static Pixel Opaque(uint32_t s) { return 0xFF000000u | s; }

    // Source-over on colours that are not premultiplied, in steps of 1/256:
    // oa is the combined coverage and each colour the mean of the
    // destination's (weight da x ia) and the source's (weight 256 x a).
    // a = 0 over a destination of alpha 0 has no coverage at all: the
    // divisor is kept at 1 there, giving (0; 0, 0, 0) like a = 1 does.
    static Pixel Blend(Pixel d, uint32_t a, uint32_t q)
    {
        const uint32_t da = d >> 24;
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
};

template <>
struct Format<PixelFormat::k888>
{
    using Pixel = uint32_t;
    static Pixel Opaque(uint32_t s) { return 0xFF000000u | s; }

    // Each channel (dc x (255 - a)) >> 8 plus the source's share; no
    // channel sum carries, so the channels add as one word.
    static Pixel Blend(Pixel d, uint32_t a, uint32_t q)
    {
        return 0xFF000000u | (PremultiplyBytes(d & 0x00FFFFFFu, 255 - a) + q);
    }
};

// The 16-bit formats: fields are cut from bytes by dropping low bits, and a
// blend weights the destination fields as they stand by k / 32 with
// k = (255 - a) >> 3; red and blue are weighted in one product.
template <uint32_t kRedBlueMask, uint32_t kGreenMask, int kRedShift, int kGreenShift>
struct Format16
{
    using Pixel = uint16_t;
    static Pixel Opaque(uint32_t s)
    {
        return Pixel(((s >> kRedShift) & (kRedBlueMask & ~0x1Fu)) | ((s >> kGreenShift) & kGreenMask) |
                     ((s >> 3) & 0x1Fu));
    }
    static Pixel Blend(Pixel d, uint32_t a, uint32_t q)
    {
        const uint32_t k = (255 - a) >> 3;
        const uint32_t dest = ((((d & kRedBlueMask) * k) >> 5) & kRedBlueMask) | ((((d & kGreenMask) * k) >> 5) & kGreenMask);
        return Pixel(dest + Opaque(q));
    }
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
