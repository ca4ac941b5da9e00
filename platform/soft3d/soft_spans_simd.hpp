// The software device's span kernels written once over a set of vector
// operations, so that the same arithmetic is compiled for 4 pixels a step
// (SSE2) and for 8 (AVX2). Each gives exactly the per-pixel result of the
// device's sprite and fill spans. Included only by the two files that
// instantiate it; everything here has internal linkage.
#pragma once

#include <cstdint>

#include "platform/soft3d/soft_spans.hpp"

namespace Platform {
namespace {

// (t + 127) / 255 in 16-bit lanes for t up to 65152, as (t + 127) * 0x8081
// >> 23: exact in that range. Every t below stays in it: a product of two
// channels is at most 65025, and a normal blend's s a + d (255 - a) at
// most 255 * 255.
template <typename O>
inline typename O::V Div255RoundedT(typename O::V t) {
    return O::Srli16(O::Mulhi16(O::Add16(t, O::Set1x16(127)), O::Set1x16(0x8081)), 7);
}

// Each pixel's alpha lane copied into its four lanes.
template <typename O>
inline typename O::V AlphaLanesT(typename O::V v16) {
    return O::BroadcastAlpha16(v16);
}

// The channels (b, g, r, a) of a diffuse colour in the lanes of every pixel.
template <typename O>
inline typename O::V TintLanesT(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return O::Set1x64(uint64_t(a) << 48 | uint64_t(r) << 32 | uint64_t(g) << 16 | b);
}

// Each channel x of the pixels times the tint's y, rounded, as
// (t + (t >> 8)) >> 8 with t = x y + 128 (at most 65407: no overflow).
template <typename O, bool Tinted>
inline typename O::V TintPixelsT(typename O::V src, typename O::V tint) {
    if constexpr (!Tinted) {
        return src;
    } else {
        const auto mul = [&](typename O::V s16) {
            const auto t = O::Add16(O::Mullo16(s16, tint), O::Set1x16(128));
            return O::Srli16(O::Add16(t, O::Srli16(t, 8)), 8);
        };
        return O::PackUs16(mul(O::UnpackLo8(src, O::Zero())), mul(O::UnpackHi8(src, O::Zero())));
    }
}

// Source pixels (straight alpha) over target pixels: alpha 0 keeps the
// target as it is, any other alpha leaves the top byte 0. Normal:
// (s a + d (255 - a) + 127) / 255; additive: min(255, (s a + d 255 + 127) /
// 255), which is d + (s a + 127) / 255 cut at 255.
template <typename O, SpanBlend Mode>
inline typename O::V BlendPixelsT(typename O::V dst, typename O::V src) {
    const auto zero = O::Zero();
    const auto rgb = O::Set1x32(0x00FFFFFFu);
    const auto keep = O::CmpEq32(O::Srli32(src, 24), zero);
    const auto slo = O::UnpackLo8(src, zero), shi = O::UnpackHi8(src, zero);
    const auto alo = AlphaLanesT<O>(slo), ahi = AlphaLanesT<O>(shi);
    typename O::V out;
    if constexpr (Mode == SpanBlend::Normal) {
        const auto full = O::Set1x16(255);
        const auto mix = [&](typename O::V s16, typename O::V d16, typename O::V a) {
            return Div255RoundedT<O>(O::Add16(O::Mullo16(s16, a), O::Mullo16(d16, O::Sub16(full, a))));
        };
        out = O::PackUs16(mix(slo, O::UnpackLo8(dst, zero), alo), mix(shi, O::UnpackHi8(dst, zero), ahi));
    } else {
        const auto k = O::PackUs16(Div255RoundedT<O>(O::Mullo16(slo, alo)), Div255RoundedT<O>(O::Mullo16(shi, ahi)));
        out = O::AddSatU8(dst, O::And(k, rgb));
    }
    out = O::And(out, rgb);
    return O::Or(O::And(keep, dst), O::AndNot(keep, out));
}

template <typename O, SpanBlend Mode, bool Tinted>
inline void BlendStoreT(uint32_t* dst, typename O::V src, typename O::V tint) {
    O::Store(dst, BlendPixelsT<O, Mode>(O::Load(dst), TintPixelsT<O, Tinted>(src, tint)));
}

// A texel run over the target, one vector a step. Untinted, steps all
// clear (outside a sprite) are skipped and steps all opaque (inside it)
// copied or added whole; short steps keep the mixed ones at a sprite's rim
// few. Draws from the start and returns how many pixels it drew; the caller
// draws the rest.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline int RunSpanT(uint32_t* dst, const uint32_t* texels, int count, typename O::V tint) {
    const auto alpha = O::Set1x32(0xFF000000u), rgb = O::Set1x32(0x00FFFFFFu), zero = O::Zero();
    int i = 0;
    for (; i + O::kPixels <= count; i += O::kPixels) {
        const auto src = O::Load(texels + i);
        if constexpr (!Tinted) {
            const auto a = O::And(src, alpha);
            const auto clear = O::CmpEq32(a, zero);
            if (O::AllTrue(clear))
                continue;
            const auto opaque = O::CmpEq32(a, alpha);
            if (O::AllTrue(opaque)) {
                auto c = O::And(src, rgb);
                if constexpr (Mode == SpanBlend::Additive)
                    c = O::And(O::AddSatU8(c, O::Load(dst + i)), rgb);
                O::Store(dst + i, c);
                continue;
            }
            // Only clear and opaque pixels (a sprite's hard rim): each one
            // kept or replaced (added), no blend needed.
            if (O::AllTrue(O::Or(clear, opaque))) {
                const auto d = O::Load(dst + i);
                auto c = O::And(src, rgb);
                if constexpr (Mode == SpanBlend::Additive)
                    c = O::And(O::AddSatU8(c, d), rgb);
                O::Store(dst + i, O::Or(O::And(opaque, c), O::AndNot(opaque, d)));
                continue;
            }
        }
        BlendStoreT<O, Mode, Tinted>(dst + i, src, tint);
    }
    return i;
}

// One colour (alpha 1-255 in the top byte) blended over the target; with
// one colour the source terms are the same for every pixel. Draws from the
// start and returns how many pixels it drew.
template <typename O, SpanBlend Mode>
int FillSpanT(uint32_t* dst, int count, uint32_t colour) {
    const auto zero = O::Zero(), rgb = O::Set1x32(0x00FFFFFFu);
    const auto s16 = O::UnpackLo8(O::Set1x32(colour), zero);
    const auto a16 = AlphaLanesT<O>(s16);
    const auto sa = O::Mullo16(s16, a16), keep = O::Sub16(O::Set1x16(255), a16);
    const auto k = O::And(O::PackUs16(Div255RoundedT<O>(sa), Div255RoundedT<O>(sa)), rgb);
    const auto mix = [&](typename O::V d16) { return Div255RoundedT<O>(O::Add16(O::Mullo16(d16, keep), sa)); };
    int i = 0;
    for (; i + O::kPixels <= count; i += O::kPixels) {
        const auto d = O::Load(dst + i);
        typename O::V out;
        if constexpr (Mode == SpanBlend::Normal)
            out = O::PackUs16(mix(O::UnpackLo8(d, zero)), mix(O::UnpackHi8(d, zero)));
        else
            out = O::AddSatU8(d, k);
        O::Store(dst + i, O::And(out, rgb));
    }
    return i;
}

}  // namespace
}  // namespace Platform
