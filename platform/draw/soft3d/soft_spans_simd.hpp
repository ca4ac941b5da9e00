// The software device's span kernels written once over a set of vector
// operations, so that the same arithmetic is compiled for 4 pixels a step
// (SSE2) and for 8 (AVX2). Each gives exactly the per-pixel result of the
// device's sprite and fill spans. Included only by the two files that
// instantiate it; everything here has internal linkage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/draw/soft3d/soft_spans.hpp"

namespace Platform {
namespace {

// Whether O's 16-bit high multiply takes several instructions (in the
// browser: WebAssembly has none, and it is made of two 32-bit products and
// a shuffle), so that the kernels divide by 255 and 257 by shifts and adds,
// which give the same lanes.
template <typename O>
constexpr bool kSlowMulhi16T = requires { requires O::kSlowMulhi16; };

// (t + 127) / 255 in 16-bit lanes for t up to 65152, as (t + 127) * 0x8081
// >> 23: exact in that range. Every t below stays in it: a product of two
// channels is at most 65025, and a normal blend's s a + d (255 - a) at
// most 255 * 255. Without a fast high multiply, u / 255 as (u + 1 + (u >>
// 8)) >> 8 with u = t + 127, exact for every u below 65535.
template <typename O>
inline typename O::V Div255RoundedT(typename O::V t) {
    if constexpr (kSlowMulhi16T<O>)
        return O::Srli16(O::Add16(O::Add16(t, O::Set1x16(128)), O::Srli16(O::Add16(t, O::Set1x16(127)), 8)), 8);
    else
        return O::Srli16(O::Mulhi16(O::Add16(t, O::Set1x16(127)), O::Set1x16(0x8081)), 7);
}

// v / 255 rounded down in each 16-bit lane for v up to 65152, in the
// lane's low byte (Div255FloorT) or moved up into its high byte, the low
// one 0 (Div255FloorHighT): (v 0x8081) >> 23, or (v + 1 + (v >> 8)) >> 8
// without a fast high multiply; both exact in that range. k: 0x8081 in
// every lane; byteHigh: 0xFF00.
template <typename O>
[[gnu::always_inline]] inline typename O::V Div255FloorT(typename O::V v, typename O::V k) {
    if constexpr (kSlowMulhi16T<O>)
        return O::Srli16(O::Add16(O::Add16(v, O::Set1x16(1)), O::Srli16(v, 8)), 8);
    else
        return O::Srli16(O::Mulhi16(v, k), 7);
}

template <typename O>
[[gnu::always_inline]] inline typename O::V Div255FloorHighT(typename O::V v, typename O::V k,
                                                             typename O::V byteHigh) {
    if constexpr (kSlowMulhi16T<O>) {
        return O::And(O::Add16(O::Add16(v, O::Set1x16(1)), O::Srli16(v, 8)), byteHigh);
    } else {
        // The high product doubled: its bits from 7 up moved up by one.
        const auto q = O::Mulhi16(v, k);
        return O::And(O::Add16(q, q), byteHigh);
    }
}

// Each pixel's alpha lane copied into its four lanes.
template <typename O>
inline typename O::V AlphaLanesT(typename O::V v16) {
    return O::BroadcastAlpha16(v16);
}

// A diffuse colour as the span loops modulate by it: its channels (b, g,
// r, a) in the lanes of every pixel, and for a colour whose red, green and
// blue are all 255 (which leave a texel's colour as it is) its alpha and
// 255 less it in every 16-bit lane.
template <typename O>
struct TintT {
    typename O::V lanes, alpha16, keep16;
    uint32_t alpha;
    bool plainRgb;
};

template <typename O>
inline TintT<O> TintLanesT(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return {O::Set1x64(uint64_t(a) << 48 | uint64_t(r) << 32 | uint64_t(g) << 16 | b), O::Set1x16(uint16_t(a)),
            O::Set1x16(uint16_t(255 - a)), a, r == 255 && g == 255 && b == 255};
}

// Each channel x of pixels in 16-bit lanes (as UnpackLo8 or UnpackHi8
// lays them out) times the tint's y, rounded: (t + (t >> 8)) >> 8 with t =
// x y + 128, which for every t below 65536 (t is at most 65153) is the high
// half of t 257.
template <typename O>
[[gnu::always_inline]] inline typename O::V TintLanes16T(typename O::V s16, const TintT<O>& tint) {
    const auto t = O::Add16(O::Mullo16(s16, tint.lanes), O::Set1x16(128));
    if constexpr (kSlowMulhi16T<O>)
        return O::Srli16(O::Add16(t, O::Srli16(t, 8)), 8);
    else
        return O::Mulhi16(t, O::Set1x16(257));
}

// Each channel x of the pixels times the tint's y, rounded (see
// TintLanes16T).
template <typename O, bool Tinted>
inline typename O::V TintPixelsT(typename O::V src, const TintT<O>& tint) {
    if constexpr (!Tinted) {
        return src;
    } else {
        return O::PackUs16(TintLanes16T<O>(O::UnpackLo8(src, O::Zero()), tint),
                           TintLanes16T<O>(O::UnpackHi8(src, O::Zero()), tint));
    }
}

// Source pixels (straight alpha) in 16-bit lanes, slo and shi as
// UnpackLo8 and UnpackHi8 lay them out, over the target pixels dst: alpha
// 0 keeps the target as it is, any other alpha leaves the top byte 0.
// Normal: (s a + d (255 - a) + 127) / 255; additive: min(255, (s a + d 255
// + 127) / 255), which is d + (s a + 127) / 255 cut at 255.
template <typename O, SpanBlend Mode>
[[gnu::always_inline]] inline typename O::V BlendPixelLanesT(typename O::V dst, typename O::V slo,
                                                             typename O::V shi) {
    const auto zero = O::Zero();
    const auto rgb = O::Set1x32(0x00FFFFFFu);
    const auto alo = AlphaLanesT<O>(slo), ahi = AlphaLanesT<O>(shi);
    // Each pixel's alpha in its four bytes: 0 where the target is kept.
    const auto keep = O::CmpEq32(O::PackUs16(alo, ahi), zero);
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

// BlendPixelLanesT of packed source pixels.
template <typename O, SpanBlend Mode>
inline typename O::V BlendPixelsT(typename O::V dst, typename O::V src) {
    return BlendPixelLanesT<O, Mode>(dst, O::UnpackLo8(src, O::Zero()), O::UnpackHi8(src, O::Zero()));
}

// Opaque source pixels at alpha 254 (see BlendOpaqueT): (254 s + d + 127) / 255 by bytes' saturating
// differences.
template <typename O>
[[gnu::always_inline]] inline typename O::V BlendAt254T(typename O::V dst, typename O::V src) {
    const auto zero = O::Zero();
    const auto down = O::CmpGt8(zero, O::SubSatU8(src, dst)), up = O::CmpGt8(zero, O::SubSatU8(dst, src));
    return O::And(O::Sub8(O::Add8(src, down), up), O::Set1x32(0x00FFFFFFu));
}

// Opaque source pixels (their colour modulated already, where the tint
// has a colour) under a tint whose alpha a (1-254) is then every pixel's:
// BlendPixelsT's normal blend with one alpha, which needs no alpha lanes
// of its own. At a = 254, the alpha every world sprite has, (254 s + d +
// 127) / 255 is s less one where s - d >= 128 and s plus one where d - s
// >= 128 (the sum lies 128 below to 382 above 255 s), which bytes give by
// saturating differences.
template <typename O>
inline typename O::V BlendOpaqueT(typename O::V dst, typename O::V src, const TintT<O>& tint) {
    const auto rgb = O::Set1x32(0x00FFFFFFu), zero = O::Zero();
    if (tint.alpha == 254) [[likely]]
        return BlendAt254T<O>(dst, src);
    const auto mix = [&](typename O::V s16, typename O::V d16) {
        return Div255RoundedT<O>(O::Add16(O::Mullo16(s16, tint.alpha16), O::Mullo16(d16, tint.keep16)));
    };
    return O::And(O::PackUs16(mix(O::UnpackLo8(src, zero), O::UnpackLo8(dst, zero)),
                              mix(O::UnpackHi8(src, zero), O::UnpackHi8(dst, zero))),
                  rgb);
}

// Whether samples of alpha 255 take BlendOpaqueSampleT: a tinted one's
// alpha is then the tint's own (255 a / 255 rounds to a), one alpha for
// every pixel, which a normal blend takes at any alpha but 0 and an
// additive one at 255 only.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline bool TakesOpaqueT(const TintT<O>& tint) {
    if constexpr (!Tinted)
        return true;
    else if constexpr (Mode == SpanBlend::Normal)
        return tint.alpha - 1 < 255;
    else
        return tint.alpha == 255;
}

// Samples of alpha 255, already modulated by the tint (its alpha one that
// TakesOpaqueT takes), over the target pixels dst: as BlendPixelsT gives
// them. At alpha 255 a normal blend gives the sample and an additive one
// adds it; below, BlendOpaqueT.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline typename O::V BlendOpaqueSampleT(typename O::V dst, typename O::V tinted,
                                                               const TintT<O>& tint) {
    const auto rgb = O::Set1x32(0x00FFFFFFu);
    if constexpr (Mode == SpanBlend::Normal) {
        if (Tinted && tint.alpha != 255)
            return BlendOpaqueT<O>(dst, tinted, tint);
        return O::And(tinted, rgb);
    } else {
        return O::And(O::AddSatU8(dst, O::And(tinted, rgb)), rgb);
    }
}

// Whether every pixel's alpha is 255 (Opaque), or every pixel's is 0: by
// one test of the alpha bits where O has one.
template <typename O, bool Opaque>
[[gnu::always_inline]] inline bool AllAlphaT(typename O::V v) {
    const auto alpha = O::Set1x32(0xFF000000u);
    if constexpr (Opaque && requires { O::AllBitsSet(v, alpha); })
        return O::AllBitsSet(v, alpha);
    else if constexpr (!Opaque && requires { O::NoBitsSet(v, alpha); })
        return O::NoBitsSet(v, alpha);
    else
        return O::AllTrue(O::CmpEq32(O::And(v, alpha), Opaque ? alpha : O::Zero()));
}

template <typename O>
[[gnu::always_inline]] inline bool AllOpaqueT(typename O::V v) {
    return AllAlphaT<O, true>(v);
}

template <typename O>
[[gnu::always_inline]] inline bool AllClearT(typename O::V v) {
    return AllAlphaT<O, false>(v);
}

// Source pixels modulated by the tint, then blended over the target pixels
// dst: the pixels to store. Steps all opaque blend by one alpha.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline typename O::V BlendT(typename O::V dst, typename O::V src, const TintT<O>& tint) {
    if (TakesOpaqueT<O, Mode, Tinted>(tint) && AllOpaqueT<O>(src)) {
        // A white tint leaves the colour as it is.
        if constexpr (Tinted)
            if (!tint.plainRgb)
                return BlendOpaqueSampleT<O, Mode, Tinted>(dst, TintPixelsT<O, Tinted>(src, tint), tint);
        return BlendOpaqueSampleT<O, Mode, Tinted>(dst, src, tint);
    }
    return BlendPixelsT<O, Mode>(dst, TintPixelsT<O, Tinted>(src, tint));
}

// BlendT of samples given in 16-bit lanes (lo and hi, as UnpackLo8 and
// UnpackHi8 lay them out); opaque: every sample's alpha is known to be
// 255. The tint is taken in the lanes before they are packed: every value
// between the steps is a byte, so leaving out a pack and an unpack changes
// nothing.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline typename O::V BlendLanesT(typename O::V dst, typename O::V lo, typename O::V hi,
                                                        bool opaque, const TintT<O>& tint) {
    if (opaque && TakesOpaqueT<O, Mode, Tinted>(tint)) [[likely]] {
        if constexpr (Tinted)
            if (!tint.plainRgb)
                return BlendOpaqueSampleT<O, Mode, Tinted>(
                    dst, O::PackUs16(TintLanes16T<O>(lo, tint), TintLanes16T<O>(hi, tint)), tint);
        return BlendOpaqueSampleT<O, Mode, Tinted>(dst, O::PackUs16(lo, hi), tint);
    }
    if constexpr (Tinted)
        return BlendPixelLanesT<O, Mode>(dst, TintLanes16T<O>(lo, tint), TintLanes16T<O>(hi, tint));
    else
        return BlendPixelLanesT<O, Mode>(dst, lo, hi);
}

// BlendLanesT with At254: a normal blend under a tint of alpha 254 with a
// colour (as backdrops and world sprites are drawn), its choices made by
// the caller once for a whole span (see WithAt254T).
template <typename O, SpanBlend Mode, bool Tinted, bool At254>
[[gnu::always_inline]] inline typename O::V BlendSampleT(typename O::V dst, typename O::V lo, typename O::V hi,
                                                         bool opaque, const TintT<O>& tint) {
    if constexpr (At254) {
        const auto tlo = TintLanes16T<O>(lo, tint), thi = TintLanes16T<O>(hi, tint);
        return opaque ? BlendAt254T<O>(dst, O::PackUs16(tlo, thi)) : BlendPixelLanesT<O, Mode>(dst, tlo, thi);
    } else {
        return BlendLanesT<O, Mode, Tinted>(dst, lo, hi, opaque, tint);
    }
}

// draw(at254) with at254 a constant: whether BlendSampleT may take the
// tint as one of alpha 254 with a colour.
template <typename O, SpanBlend Mode, bool Tinted, typename Draw>
[[gnu::always_inline]] inline void WithAt254T(const TintT<O>& tint, const Draw& draw) {
    if constexpr (Mode == SpanBlend::Normal && Tinted) {
        if (tint.alpha == 254 && !tint.plainRgb) {
            draw(std::true_type{});
            return;
        }
    }
    draw(std::false_type{});
}

template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void BlendStoreT(uint32_t* dst, typename O::V src, const TintT<O>& tint) {
    O::Store(dst, BlendT<O, Mode, Tinted>(O::Load(dst), src, tint));
}

// What a span draws over: the target's pixels as they are.
template <typename O>
struct TargetUnderT {
    [[gnu::always_inline]] typename O::V Load(const uint32_t* at) const { return O::Load(at); }
    // A step that leaves every pixel as it was: nothing to write.
    [[gnu::always_inline]] void Keep(uint32_t*) const {}
};

// What a span draws over: one value owed to every pixel of the row (a fill
// not written yet), which each step reads in place of the target and
// writes where it leaves its pixels as they were.
template <typename O>
struct ColourUnderT {
    typename O::V colour;
    explicit ColourUnderT(uint32_t value) : colour(O::Set1x32(value)) {}
    [[gnu::always_inline]] typename O::V Load(const uint32_t*) const { return colour; }
    [[gnu::always_inline]] void Keep(uint32_t* at) const { O::Store(at, colour); }
};

// A texel run over the target, one vector a step. Steps all clear (outside
// a sprite) are skipped, under any tint (alpha 0 stays 0); untinted, steps
// all opaque (inside it) are copied or added whole, and short steps keep
// the mixed ones at a sprite's rim few; tinted, steps all opaque blend by
// the tint's one alpha (see BlendT). Draws from the start and returns how
// many pixels it drew; the caller draws the rest. under: what it draws
// over (TargetUnderT, ColourUnderT).
template <typename O, SpanBlend Mode, bool Tinted, typename Under = TargetUnderT<O>>
[[gnu::always_inline]] inline int RunSpanT(uint32_t* dst, const uint32_t* texels, int count,
                                           const TintT<O>& tint, const Under& under = Under()) {
    const auto alpha = O::Set1x32(0xFF000000u), rgb = O::Set1x32(0x00FFFFFFu), zero = O::Zero();
    int i = 0;
    for (; i + O::kPixels <= count; i += O::kPixels) {
        const auto src = O::Load(texels + i);
        if (AllClearT<O>(src)) {
            under.Keep(dst + i);
            continue;
        }
        if constexpr (!Tinted) {
            const auto a = O::And(src, alpha);
            const auto clear = O::CmpEq32(a, zero), opaque = O::CmpEq32(a, alpha);
            if (O::AllTrue(opaque)) {
                auto c = O::And(src, rgb);
                if constexpr (Mode == SpanBlend::Additive)
                    c = O::And(O::AddSatU8(c, under.Load(dst + i)), rgb);
                O::Store(dst + i, c);
                continue;
            }
            // Only clear and opaque pixels (a sprite's hard rim): each one
            // kept or replaced (added), no blend needed.
            if (O::AllTrue(O::Or(clear, opaque))) {
                const auto d = under.Load(dst + i);
                auto c = O::And(src, rgb);
                if constexpr (Mode == SpanBlend::Additive)
                    c = O::And(O::AddSatU8(c, d), rgb);
                O::Store(dst + i, O::Or(O::And(opaque, c), O::AndNot(opaque, d)));
                continue;
            }
        }
        O::Store(dst + i, BlendT<O, Mode, Tinted>(under.Load(dst + i), src, tint));
    }
    return i;
}

// Whether O has MulHrs16.
template <typename O>
constexpr bool kHasMulHrs16 = requires(typename O::V v) { O::MulHrs16(v, v); };

// One lerp of a filtered run, (p (256 - w) + q w + 128) >> 8 in each
// 16-bit lane, its weight w (0-255) set up once for the run.
template <typename O>
struct LerpT {
    using V = typename O::V;
    // With MulHrs16: w << 7; else 256 - w and w.
    V first, second;
    explicit LerpT(uint32_t w)
        : first(O::Set1x16(uint16_t(kHasMulHrs16<O> ? w << 7 : 256 - w))), second(O::Set1x16(uint16_t(w))) {}
    [[gnu::always_inline]] V operator()(V p, V q) const {
        if constexpr (kHasMulHrs16<O>) {
            // p + (((q - p) w + 128) >> 8), the second term being ((q - p)
            // (w << 7) + 0x4000) >> 15.
            return O::Add16(p, O::MulHrs16(O::Sub16(q, p), first));
        } else {
            return O::Srli16(O::Add16(O::Add16(O::Mullo16(p, first), O::Mullo16(q, second)), O::Set1x16(128)), 8);
        }
    }
};

// Which lerps a filtered run takes, from its weights: both, along the rows
// only (wy 0), between the rows only (wx 0), or only weights of 0 or one
// half, which the bytes' rounded-up averages give.
enum class FilterLerps { Both, Along, Down, Halves };

// One step of a filtered run (see FilteredRunSpanT) at dst, its first
// texels at a (upper row) and b (lower row). The texels a lerp leaves out
// are not read.
template <typename O, SpanBlend Mode, bool Tinted, int Step, FilterLerps Lerps>
[[gnu::always_inline]] inline void FilteredStepT(uint32_t* dst, const uint32_t* a, const uint32_t* b,
                                                 const LerpT<O>& lx, const LerpT<O>& ly, uint32_t wx, uint32_t wy,
                                                 const TintT<O>& tint) {
    constexpr bool kAlong = Lerps != FilterLerps::Down, kDown = Lerps != FilterLerps::Along;
    using V = typename O::V;
    const auto load = [&](const uint32_t* row, V& first, V& second, bool both) {
        if constexpr (Step == 1) {
            first = O::Load(row);
            if (both)
                second = O::Load(row + 1);
        } else {
            // Each pixel's texel pair lies side by side: the even texels are
            // the first of each pair, the odd ones the second.
            const auto p01 = O::Load(row), p23 = O::Load(row + O::kPixels);
            first = O::Evens32(p01, p23);
            if (both)
                second = O::Odds32(p01, p23);
        }
    };
    V a0, a1 = O::Zero(), b0 = O::Zero(), b1 = O::Zero();
    load(a, a0, a1, kAlong);
    if constexpr (kDown)
        load(b, b0, b1, kAlong);
    // The texels the step's samples take, OR-ed and AND-ed: all clear, the
    // samples are clear (and nothing is drawn); all opaque, they are opaque.
    V any = a0, all = a0;
    if constexpr (kAlong) {
        any = O::Or(any, a1);
        all = O::And(all, a1);
    }
    if constexpr (kDown) {
        any = O::Or(any, b0);
        all = O::And(all, b0);
        if constexpr (kAlong) {
            any = O::Or(any, b1);
            all = O::And(all, b1);
        }
    }
    const auto zero = O::Zero();
    if (AllClearT<O>(any))
        return;
    const bool opaque = AllOpaqueT<O>(all);
    if constexpr (Lerps == FilterLerps::Halves) {
        // Weights of 0 or one half: (128 p + 128 q + 128) >> 8 is the
        // rounded-up average (p + q + 1) >> 1, taken on the bytes as they are.
        const auto top = wx == 0 ? a0 : O::AvgU8(a0, a1);
        const auto sample = wy == 0 ? top : O::AvgU8(top, wx == 0 ? b0 : O::AvgU8(b0, b1));
        O::Store(dst, BlendLanesT<O, Mode, Tinted>(O::Load(dst), O::UnpackLo8(sample, zero),
                                                   O::UnpackHi8(sample, zero), opaque, tint));
        return;
    }
    // The samples of the step's pixels in 16-bit lanes (its low or its high
    // half) from their texels p0 p1 over q0 q1.
    const auto mix = [&](V p0, V p1, V q0, V q1) {
        const auto top = kAlong ? lx(p0, p1) : p0;
        if constexpr (!kDown)
            return top;
        else
            return ly(top, kAlong ? lx(q0, q1) : q0);
    };
    const auto low = mix(O::UnpackLo8(a0, zero), O::UnpackLo8(a1, zero), O::UnpackLo8(b0, zero),
                         O::UnpackLo8(b1, zero));
    const auto high = mix(O::UnpackHi8(a0, zero), O::UnpackHi8(a1, zero), O::UnpackHi8(b0, zero),
                          O::UnpackHi8(b1, zero));
    O::Store(dst, BlendLanesT<O, Mode, Tinted>(O::Load(dst), low, high, opaque, tint));
}

// FilteredRunSpanT's loop for the lerps its weights take.
template <typename O, SpanBlend Mode, bool Tinted, int Step, FilterLerps Lerps>
void FilteredRunT(uint32_t* dst, const uint32_t* rowA, const uint32_t* rowB, int count, uint32_t wx, uint32_t wy,
                  const TintT<O>& tint) {
    const LerpT<O> lx(wx), ly(wy);
    int i = 0;
    for (; i + O::kPixels <= count; i += O::kPixels)
        FilteredStepT<O, Mode, Tinted, Step, Lerps>(dst + i, rowA + Step * i, rowB + Step * i, lx, ly, wx, wy, tint);
    if (i < count) {
        // Clear texels after the last ones, and only the span's own pixels
        // copied back.
        const size_t n = size_t(count - i), texels = size_t(Step) * (n - 1) + 2;
        uint32_t a[Step * O::kPixels + 1] = {}, b[Step * O::kPixels + 1] = {}, d[O::kPixels] = {};
        std::memcpy(a, rowA + Step * i, texels * 4);
        std::memcpy(b, rowB + Step * i, texels * 4);
        std::memcpy(d, dst + i, n * 4);
        FilteredStepT<O, Mode, Tinted, Step, Lerps>(d, a, b, lx, ly, wx, wy, tint);
        std::memcpy(dst + i, d, n * 4);
    }
}

// A filtered run: pixel i mixes texels Step i and Step i + 1 of the row
// pair rowA over rowB with the same weights wx, wy (0-255) for every pixel,
// as a span does that steps a whole number of texels (1 or 2) a pixel
// along a texture row. The device's bilinear arithmetic: a lerp along each
// row, then one between the rows, each (p (256 - w) + q w + 128) >> 8, in
// 16-bit lanes; a weight of 0 gives p back, so that lerp is left out. Reads
// Step (count - 1) + 2 texels of each row. Steps whose texels are all clear
// are skipped (their samples have alpha 0). Draws the whole span, the last
// pixels as one step over copies.
template <typename O, SpanBlend Mode, bool Tinted, int Step>
inline void FilteredRunSpanT(uint32_t* dst, const uint32_t* rowA, const uint32_t* rowB, int count, uint32_t wx,
                             uint32_t wy, const TintT<O>& tint) {
    if ((wx & 127) == 0 && (wy & 127) == 0)
        FilteredRunT<O, Mode, Tinted, Step, FilterLerps::Halves>(dst, rowA, rowB, count, wx, wy, tint);
    else if (wy == 0)
        FilteredRunT<O, Mode, Tinted, Step, FilterLerps::Along>(dst, rowA, rowB, count, wx, wy, tint);
    else if (wx == 0)
        FilteredRunT<O, Mode, Tinted, Step, FilterLerps::Down>(dst, rowA, rowB, count, wx, wy, tint);
    else
        FilteredRunT<O, Mode, Tinted, Step, FilterLerps::Both>(dst, rowA, rowB, count, wx, wy, tint);
}

// The texels of pixels i to i + kPixels - 1 of a filtered run of one
// texel a pixel along row: each pixel's first texel and its second. In the
// run's last step (Tail: i + kPixels past count), clear texels stand for
// those past the run's, as FilteredRunT takes them.
template <typename O, bool Tail>
[[gnu::always_inline]] inline void LoadPairsT(const uint32_t* row, int i, int count, typename O::V& first,
                                              typename O::V& second) {
    if constexpr (!Tail) {
        first = O::Load(row + i);
        second = O::Load(row + i + 1);
    } else {
        uint32_t t[O::kPixels + 1] = {};
        std::memcpy(t, row + i, size_t(count - i + 1) * 4);
        first = O::Load(t);
        second = O::Load(t + 1);
    }
}

// What a step's texel pairs are (MixedFlags): all clear, all opaque.
template <typename O>
[[gnu::always_inline]] inline uint8_t PairFlagsT(typename O::V first, typename O::V second) {
    return uint8_t((AllClearT<O>(O::Or(first, second)) ? kMixedClear : 0) |
                   (AllOpaqueT<O>(O::And(first, second)) ? kMixedOpaque : 0));
}

// A step's texel pairs mixed along by lx, in 16-bit lanes.
template <typename O>
[[gnu::always_inline]] inline void MixPairsT(typename O::V first, typename O::V second, const LerpT<O>& lx,
                                             typename O::V& lo, typename O::V& hi) {
    const auto zero = O::Zero();
    lo = lx(O::UnpackLo8(first, zero), O::UnpackLo8(second, zero));
    hi = lx(O::UnpackHi8(first, zero), O::UnpackHi8(second, zero));
}

template <typename O>
[[gnu::always_inline]] inline void StoreMixedT(const MixedRow& m, int i, typename O::V lo, typename O::V hi) {
    O::Store(m.values + 2 * i, lo);
    O::Store(m.values + 2 * i + O::kPixels, hi);
}

// Each step of count pixels from the start, step(tail, i, k) for the
// pixels from i (step k), the last one (a part step past count & ~(kPixels
// - 1)) with tail true.
template <typename O, typename Step>
[[gnu::always_inline]] inline void ForEachStepT(int count, const Step& step) {
    int i = 0, k = 0;
    for (; i + O::kPixels <= count; i += O::kPixels, ++k)
        step(std::false_type{}, i, k);
    if (i < count)
        step(std::true_type{}, i, k);
}

// Step k (pixels from i) of mixed row m made from its texels: its samples
// kept (and given in lo, hi) with what its texels are; where those and
// `others` (another row's flags, or all set) are all clear, left for later
// instead. Gives the step's flags and-ed with others.
template <typename O, bool Tail>
[[gnu::always_inline]] inline uint8_t MixStepT(const MixedRow& m, int i, int k, int count, const LerpT<O>& lx,
                                               uint8_t others, typename O::V& lo, typename O::V& hi) {
    typename O::V p, q;
    LoadPairsT<O, Tail>(m.texels, i, count, p, q);
    const uint8_t own = PairFlagsT<O>(p, q);
    const uint8_t flags = uint8_t(own & others);
    if (flags & kMixedClear) {
        m.flags[k] = own | kMixedLater;
        return flags;
    }
    MixPairsT<O>(p, q, lx, lo, hi);
    StoreMixedT<O>(m, i, lo, hi);
    m.flags[k] = own;
    return flags;
}

// A texture row mixed along (see MixedRow): count pixels, kPixels a step.
template <typename O>
void MixRowT(const MixedRow& row, int count, uint32_t wx) {
    const MixedRow m = row;
    const LerpT<O> lx(wx);
    ForEachStepT<O>(count, [&](auto tail, int i, int k) {
        typename O::V lo, hi;
        MixStepT<O, tail()>(m, i, k, count, lx, uint8_t(~0u), lo, hi);
    });
}

// Step k (pixels from i) of a mixed row's samples, mixed now (and kept)
// where it was left for later.
template <typename O, bool Tail>
[[gnu::always_inline]] inline void MixedStepT(const MixedRow& m, int i, int k, int count, const LerpT<O>& lx,
                                              typename O::V& lo, typename O::V& hi) {
    if (m.flags[k] & kMixedLater) [[unlikely]] {
        typename O::V p, q;
        LoadPairsT<O, Tail>(m.texels, i, count, p, q);
        MixPairsT<O>(p, q, lx, lo, hi);
        StoreMixedT<O>(m, i, lo, hi);
        m.flags[k] &= uint8_t(~kMixedLater);
        return;
    }
    lo = O::Load(m.values + 2 * i);
    hi = O::Load(m.values + 2 * i + O::kPixels);
}

// A row of pixels of a filtered rectangle from two mixed rows (see
// MixedRowsRunAvx2), MixLower: the lower one mixed here. Each step takes
// the samples FilteredStepT takes for the same texels (the lerp along each
// texture row, then the one between them), and knows what its four texel
// vectors are as FilteredStepT does, from the two rows' flags: a step all
// clear is skipped, one all opaque blends by the opaque path. At254: see
// BlendSampleT.
template <typename O, SpanBlend Mode, bool Tinted, bool MixLower, bool At254>
void MixedRowsRunT(uint32_t* dst, const MixedRow& upperRow, const MixedRow& lowerRow, int count, uint32_t wx,
                   uint32_t wy, const TintT<O>& tintGiven) {
    using V = typename O::V;
    // Copies that the stores (of flags, which may alias anything) cannot
    // change, so that they stay in registers.
    const MixedRow upper = upperRow, lower = lowerRow;
    const TintT<O> tint = tintGiven;
    const LerpT<O> lx(wx), ly(wy);
    ForEachStepT<O>(count, [&](auto tail, int i, int k) {
        constexpr bool kTail = tail();
        V llo, lhi;
        uint8_t flags = upper.flags[k];
        if constexpr (MixLower) {
            flags = MixStepT<O, kTail>(lower, i, k, count, lx, flags, llo, lhi);
            if (flags & kMixedClear)
                return;
        } else {
            flags &= lower.flags[k];
            if (flags & kMixedClear)
                return;
            MixedStepT<O, kTail>(lower, i, k, count, lx, llo, lhi);
        }
        V ulo, uhi;
        MixedStepT<O, kTail>(upper, i, k, count, lx, ulo, uhi);
        const V lo = ly(ulo, llo), hi = ly(uhi, lhi);
        const bool opaque = (flags & kMixedOpaque) != 0;
        const auto blend = [&](V d) { return BlendSampleT<O, Mode, Tinted, At254>(d, lo, hi, opaque, tint); };
        if constexpr (!kTail) {
            O::Store(dst + i, blend(O::Load(dst + i)));
        } else {
            // Only the span's own pixels copied back.
            const size_t n = size_t(count - i);
            uint32_t d[O::kPixels] = {};
            std::memcpy(d, dst + i, n * 4);
            O::Store(d, blend(O::Load(d)));
            std::memcpy(dst + i, d, n * 4);
        }
    });
}

// MixedRowsRunAvx2 (see soft_spans.hpp) over O.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void MixedRowsRunStepsT(uint32_t* dst, const MixedRow& upper, const MixedRow& lower,
                                                      bool mixLower, int count, uint32_t wx, uint32_t wy,
                                                      const TintT<O>& tint) {
    WithAt254T<O, Mode, Tinted>(tint, [&](auto at254) {
        if (mixLower)
            MixedRowsRunT<O, Mode, Tinted, true, at254()>(dst, upper, lower, count, wx, wy, tint);
        else
            MixedRowsRunT<O, Mode, Tinted, false, at254()>(dst, upper, lower, count, wx, wy, tint);
    });
}

// The texture rows of an unturned filtered rectangle's rows (see
// BilinearRowsAvx2) mixed along at the columns of each 8-pixel step, kept
// for the rows of pixels below that read them at the same columns: a
// rectangle magnified down reads each texture row in two rows of pixels
// or more (the lower of one row the upper of the next), and its rows at
// the same columns but for their second parts, whose offsets along move a
// column's texel or weight only here and there. Two texture rows held, one
// a slot; each step of a slot keeps its columns (each lane's fx >> 8: the
// texel column and the weight along) with the row's samples at them in
// 16-bit lanes (as the kernels unpack pixels) and what its texel pairs are
// (MixedFlags: clear, opaque), and serves a step of another row only where
// every lane's column is the same. Only rows whose two texture rows lie
// inside the texture take them; a column that reaches past the texture
// gives what it gives there (clear texels, or those clamping addresses),
// which follows from the column too. Over the words of SharedRowsWords
// (see soft_spans.hpp).
template <typename O>
class SharedRowsT {
public:
    using V = typename O::V;
    static_assert(O::kPixels == 8, "a step of the 8-pixel kernels");

    SharedRowsT(uint32_t* words, int count) : mWords(words), mSteps((count + 7) / 8) {}

    // The row of pixels whose texture rows are `upper` and upper + 1.
    void Take(int upper) {
        const RowSlots slots = HoldRows(mRow, upper, upper + 1);
        if (slots.freshUpper)
            Empty(slots.upper);
        if (slots.freshLower)
            Empty(slots.lower);
        mSlot[0] = Slot(slots.upper);
        mSlot[1] = Slot(slots.lower);
    }

    // Step k's samples of the row's upper (which 0) or lower (1) texture
    // row at the columns `key`, in lo and hi: as kept, else from mix(lo,
    // hi), which mixes them from the texels and gives their flags, and
    // then kept. Gives the step's flags.
    template <typename Mix>
    [[gnu::always_inline]] uint8_t Samples(int which, int k, V key, V& lo, V& hi, const Mix& mix) const {
        uint32_t* at = mSlot[which] + ptrdiff_t(k) * kSharedStepWords;
        if (O::AllTrue(O::CmpEq32(O::Load(at), key))) {
            lo = O::Load(at + 8);
            hi = O::Load(at + 16);
            return uint8_t(at[24]);
        }
        const uint8_t flags = mix(lo, hi);
        O::Store(at, key);
        O::Store(at + 8, lo);
        O::Store(at + 16, hi);
        at[24] = flags;
        return flags;
    }

private:
    uint32_t* Slot(int s) const { return mWords + ptrdiff_t(s) * mSteps * kSharedStepWords; }
    // Slot s given to another texture row, no step kept: the largest
    // 32-bit value is no step's column (fx >> 8, at most 2^23 - 1).
    void Empty(int s) {
        const V none = O::Set1x32(0x7FFFFFFFu);
        uint32_t* at = Slot(s);
        for (int k = 0; k < mSteps; ++k, at += kSharedStepWords)
            O::Store(at, none);
    }

    uint32_t* const mWords;
    const int mSteps;
    int mRow[2] = {-1, -1};
    uint32_t* mSlot[2] = {};
};

// Step k of a row of pixels whose texture rows lie inside the texture, at
// the columns `key` (see SharedRowsT), from those rows kept in `shared`:
// each row's samples along it as kept, else mixed by mixRow(lower, lo, hi)
// (lower: 0 for the upper row, 1 for the lower), which gives their flags;
// then the lerp down by ly and the blend, as the bilinear span takes them
// (At254: see BlendSampleT), through put(blend): blend(before) gives the
// step's pixels over the pixels before. A step whose four texel vectors
// are all clear leaves its pixels as they are.
template <typename O, SpanBlend Mode, bool Tinted, bool At254, typename MixRow, typename Put>
[[gnu::always_inline]] inline void SharedStepT(const SharedRowsT<O>& shared, int k, typename O::V key,
                                               const LerpT<O>& ly, const TintT<O>& tint, const MixRow& mixRow,
                                               const Put& put) {
    using V = typename O::V;
    V ulo, uhi, llo, lhi;
    const uint8_t upper = shared.Samples(0, k, key, ulo, uhi, [&](V& lo, V& hi) { return mixRow(0, lo, hi); });
    const uint8_t lower = shared.Samples(1, k, key, llo, lhi, [&](V& lo, V& hi) { return mixRow(1, lo, hi); });
    const uint8_t flags = upper & lower;
    if (flags & kMixedClear)
        return;
    const V lo = ly(ulo, llo), hi = ly(uhi, lhi);
    const bool opaque = (flags & kMixedOpaque) != 0;
    put([&](V before) { return BlendSampleT<O, Mode, Tinted, At254>(before, lo, hi, opaque, tint); });
}

// An opaque colour rgb blended over the target at alpha 254, as a texel
// of a sprite drawn nearly opaque (see BlendOpaqueT). Draws from the start
// and returns how many pixels it drew.
template <typename O>
int NearlyOpaqueSpanT(uint32_t* dst, int count, uint32_t rgb) {
    const auto tint = TintLanesT<O>(254, 255, 255, 255);
    const auto src = O::Set1x32(rgb);
    int i = 0;
    for (; i + O::kPixels <= count; i += O::kPixels)
        O::Store(dst + i, BlendOpaqueT<O>(O::Load(dst + i), src, tint));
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

// The step of a run's texels for pixels i on: from p + i up, or, Reverse,
// from p - i down (the lanes in the order of the pixels).
template <typename O, bool Reverse>
[[gnu::always_inline]] inline typename O::V LoadRunStepT(const uint32_t* p, int i) {
    if constexpr (Reverse)
        return O::Reverse32(O::Load(p - i - (O::kPixels - 1)));
    else
        return O::Load(p + i);
}

// How a step of PlanesSpanT reaches its pixels: whole steps load and store
// all of them. Run(p, i) is the step of a run's texels (see LoadRunStepT),
// Target(at) the target's pixels, Store(at, v) writes them, and All(m)
// tells whether a comparison holds for every pixel the step draws.
// Keep(at) writes what a step that leaves its pixels as they were owes
// them: nothing over the target, the row's value over one owed (Under).
template <typename O, bool Reverse, typename Under = TargetUnderT<O>>
struct WholeStepT {
    using V = typename O::V;
    Under under;
    [[gnu::always_inline]] V Run(const uint32_t* p, int i) const { return LoadRunStepT<O, Reverse>(p, i); }
    [[gnu::always_inline]] V Target(const uint32_t* at) const { return under.Load(at); }
    [[gnu::always_inline]] void Store(uint32_t* at, V v) const { O::Store(at, v); }
    [[gnu::always_inline]] void Keep(uint32_t* at) const { under.Keep(at); }
    [[gnu::always_inline]] bool All(V m) const { return O::AllTrue(m); }
};

// The blend-plane constants of PlanesSpanT for a white tint of alpha
// tintAlpha (255 or 254).
template <typename O>
struct PlanesConstantsT {
    typename O::V low, high, rgb, zero, k, byteHigh, opaqueAlpha, nearlyOpaqueAlpha;
    explicit PlanesConstantsT(uint32_t tintAlpha)
        : low(O::Set1x32(0x00FF00FFu)), high(O::Set1x32(0xFFFF0000u)), rgb(O::Set1x32(0x00FFFFFFu)),
          zero(O::Zero()), k(O::Set1x16(0x8081)), byteHigh(O::Set1x16(0xFF00)),
          // The texel alpha of a texel opaque after the tint (none at 254:
          // 256 matches no alpha) and of one at 254 after it.
          opaqueAlpha(O::Set1x32(tintAlpha == 255 ? 255u : 256u)),
          nearlyOpaqueAlpha(O::Set1x32(tintAlpha == 255 ? 254u : 255u)) {}
};

// Texels blended normally over the target through their blend planes: for
// each texel, a its alpha after the tint (whose colour is white, its alpha
// tintAlpha: 255 or 254) and s its colour,
//   plane A: (b a + 127) | (r a + 127) << 16,
//   plane B: (g a + 127) | (255 - a) << 16,
// so that each target channel d comes out as (s a + d (255 - a) + 127) /
// 255, the normal blend, with one multiply and one add in 16-bit lanes that
// hold the target's bytes as they lie (blue and red, green and the top
// byte), and no unpacking or spreading of alpha. Every pixel comes out with
// its top byte 0, as the general pipeline writes it; at alpha 0 the colour
// comes out as it was. Checked: steps all clear are skipped, steps all
// opaque copy their texels, and steps all at alpha 254 take the byte
// differences of BlendOpaqueT (the same pixels, for rows with such
// stretches). Which of these a step is follows from its texels' own alpha
// t alone: a is 0 only where t is; at tint alpha 255, a is t; at 254, a is
// 254 where t is 255 and below it elsewhere. So those steps read the
// texels and the target, not the planes. Reverse: pixel i takes texel -i
// (a sprite flipped left to right), so each step's texels lie before the
// pointers, last first. One step: the pixels at dst + i, through `access`
// (see WholeStepT).
template <typename O, bool Reverse, bool Checked, typename Access>
[[gnu::always_inline]] inline void PlanesStepT(uint32_t* dst, const uint32_t* texels, const uint32_t* planeA,
                                               const uint32_t* planeB, int i, const PlanesConstantsT<O>& c,
                                               const Access& access) {
    if constexpr (Checked) {
        const auto src = access.Run(texels, i);
        const auto alpha = O::Srli32(src, 24);
        if (access.All(O::CmpEq32(alpha, c.zero))) {
            access.Keep(dst + i);
            return;
        }
        if (access.All(O::CmpEq32(alpha, c.opaqueAlpha))) {
            access.Store(dst + i, O::And(src, c.rgb));
            return;
        }
        if (access.All(O::CmpEq32(alpha, c.nearlyOpaqueAlpha))) {
            const auto d = access.Target(dst + i);
            const auto down = O::CmpGt8(c.zero, O::SubSatU8(src, d)), up = O::CmpGt8(c.zero, O::SubSatU8(d, src));
            access.Store(dst + i, O::And(O::Sub8(O::Add8(src, down), up), c.rgb));
            return;
        }
    }
    const auto b = access.Run(planeB, i);
    const auto inverse = O::Srli32(b, 16);  // 255 - a
    const auto d = access.Target(dst + i);
    // 255 - a in both lanes of each pixel; plane B's own high lane adds
    // to the top byte's product, which is cut off below.
    const auto keep = O::Or(inverse, O::And(b, c.high));
    const auto rb = O::Add16(O::Mullo16(O::And(d, c.low), keep), access.Run(planeA, i));
    const auto ag = O::Add16(O::Mullo16(O::And(O::Srli32(d, 8), c.low), keep), b);
    // Each sum (at most 65152 in the colour lanes) over 255; green moved
    // up a byte within its lane. What the alpha lane of ag comes to is cut
    // off below.
    const auto out = O::Or(Div255FloorT<O>(rb, c.k), Div255FloorHighT<O>(ag, c.k, c.byteHigh));
    access.Store(dst + i, O::And(out, c.rgb));
}

// Which texels of a texture row are not clear: bit c % 32 of bits[c / 32]
// set where texel c's alpha is not 0 (see ShownTexels). The first column
// from c up to end (c < end) whose bit is `shown`, else end.
inline int FindColumnUp(const uint32_t* bits, int c, int end, bool shown) {
    const uint32_t flip = shown ? 0u : ~0u;
    int w = c >> 5;
    uint32_t m = (bits[w] ^ flip) & (~0u << (c & 31));
    while (m == 0) {
        if ((++w << 5) >= end)
            return end;
        m = bits[w] ^ flip;
    }
    const int found = (w << 5) + __builtin_ctz(m);
    return found < end ? found : end;
}

// The last column from c down to end (end < c, end may be -1) whose bit
// is `shown`, else end.
inline int FindColumnDown(const uint32_t* bits, int c, int end, bool shown) {
    const uint32_t flip = shown ? 0u : ~0u;
    int w = c >> 5;
    uint32_t m = (bits[w] ^ flip) & (~0u >> (31 - (c & 31)));
    while (m == 0) {
        if (--w < 0 || (w << 5) + 31 <= end)
            return end;
        m = bits[w] ^ flip;
    }
    const int found = (w << 5) + 31 - __builtin_clz(m);
    return found > end ? found : end;
}

// Of the pixels from i on (count in all) of a run whose pixel k takes the
// texel at column + k (Reverse: column - k) of a row whose shown texels
// are `bits`: the first pixel whose texel is shown (shown = true) or
// clear, else count.
template <bool Reverse>
inline int NextPixelT(const uint32_t* bits, int column, int i, int count, bool shown) {
    if constexpr (Reverse)
        return column - FindColumnDown(bits, column - i, column - count, shown);
    else
        return FindColumnUp(bits, column + i, column + count, shown) - column;
}

// PlanesStepT's checked steps over a run's whole steps, where the row's
// shown texels are known (bits, see NextPixelT): a stretch of steps whose
// texels are all clear is passed over without reading them (each step
// kept as the check of its texels keeps it), and the steps that hold a
// shown texel are drawn as PlanesStepT draws them. The pixels are those
// every step checked one by one gives. Returns the pixels of whole steps.
template <typename O, bool Reverse, typename Access>
[[gnu::always_inline]] inline int PlanesShownStepsT(uint32_t* dst, const uint32_t* texels, const uint32_t* planeA,
                                                    const uint32_t* planeB, int count, const uint32_t* bits,
                                                    int column, const PlanesConstantsT<O>& c,
                                                    const Access& access) {
    constexpr int n = O::kPixels;
    int i = 0;
    while (i + n <= count) {
        const int shown = NextPixelT<Reverse>(bits, column, i, count, true);
        // Every step ending at or before the first shown texel is clear.
        for (; i + n <= shown; i += n)
            access.Keep(dst + i);
        if (i + n > count)
            break;
        // Each step starting before the next clear texel holds a shown one
        // (the first shown one, or its own first). The step at i holds the
        // shown texel, so at least that one is drawn.
        const int clear = std::max(NextPixelT<Reverse>(bits, column, shown, count, false), i + 1);
        for (; i < clear && i + n <= count; i += n)
            PlanesStepT<O, Reverse, true>(dst, texels, planeA, planeB, i, c, access);
    }
    return i;
}

// PlanesStepT over a run's whole steps from the start, each written
// through `whole` (a WholeStepT). Returns how many pixels it drew; the
// caller draws the rest. bits: null, or the row's shown texels, pixel 0 at
// `column` (see PlanesShownStepsT), which a checked run passes clear
// stretches by.
template <typename O, bool Reverse, bool Checked, typename Whole>
[[gnu::always_inline]] inline int PlanesWholeStepsT(uint32_t* dst, const uint32_t* texels, const uint32_t* planeA,
                                                    const uint32_t* planeB, int count, const PlanesConstantsT<O>& c,
                                                    const Whole& whole, const uint32_t* bits, int column) {
    if (Checked && bits != nullptr)
        return PlanesShownStepsT<O, Reverse>(dst, texels, planeA, planeB, count, bits, column, c, whole);
    int i = 0;
    for (; i + O::kPixels <= count; i += O::kPixels)
        PlanesStepT<O, Reverse, Checked>(dst, texels, planeA, planeB, i, c, whole);
    return i;
}

// PlanesWholeStepsT over the target as it is, at the tint's alpha.
template <typename O, bool Reverse, bool Checked>
[[gnu::always_inline]] inline int PlanesSpanT(uint32_t* dst, const uint32_t* texels, const uint32_t* planeA,
                                              const uint32_t* planeB, int count, uint32_t tintAlpha,
                                              const uint32_t* bits = nullptr, int column = 0) {
    return PlanesWholeStepsT<O, Reverse, Checked>(dst, texels, planeA, planeB, count, PlanesConstantsT<O>(tintAlpha),
                                                  WholeStepT<O, Reverse>(), bits, column);
}


// The 8-pixel kernels' loops over the rows of a rectangle, shared by the
// native (AVX2) and the browser's forms; Part is the form's step over a
// row's last count & 7 pixels (its masked loads and stores or copies).

// The whole steps of h rows of texel runs under one tint, row j's texels
// at texels + j * texelPitch (see RunRectT).
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void RunRowsT(uint8_t* dst, int32_t dstPitch, const uint32_t* texels,
                                            ptrdiff_t texelPitch, int whole, int h, const TintT<O>& tint,
                                            const uint32_t* under) {
    for (int j = 0; j < h; ++j, dst += dstPitch, texels += texelPitch) {
        uint32_t* row = reinterpret_cast<uint32_t*>(dst);
        if (under)
            RunSpanT<O, Mode, Tinted>(row, texels, whole, tint, ColourUnderT<O>(under[j]));
        else
            RunSpanT<O, Mode, Tinted>(row, texels, whole, tint);
    }
}

// RunRect's rows (see soft_spans.hpp): the whole steps of each row.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void RunRectT(uint8_t* dst, int32_t dstPitch, const uint32_t* texels,
                                            ptrdiff_t texelPitch, int count, int h, uint32_t a, uint32_t r,
                                            uint32_t g, uint32_t b, const uint32_t* under) {
    const auto tint = TintLanesT<O>(a, r, g, b);
    const int whole = count & ~7;
    if constexpr (Tinted) {
        // Every row reading the same texels (a texture row mixed along once
        // and drawn down several rows) under a tint with a colour: the
        // texels tinted in colour once, and the rows blended under a white
        // tint of the same alpha, which gives the same pixels (each channel
        // is tinted before it is blended either way) without tinting every
        // texel again in each row.
        constexpr int kOnce = 1024;
        if (texelPitch == 0 && h > 1 && !tint.plainRgb && whole <= kOnce) {
            uint32_t tinted[kOnce];
            const auto colour = TintLanesT<O>(255, r, g, b);
            for (int i = 0; i < whole; i += O::kPixels)
                O::Store(tinted + i, TintPixelsT<O, true>(O::Load(texels + i), colour));
            RunRowsT<O, Mode, true>(dst, dstPitch, tinted, 0, whole, h, TintLanesT<O>(a, 255, 255, 255), under);
            return;
        }
    }
    RunRowsT<O, Mode, Tinted>(dst, dstPitch, texels, texelPitch, whole, h, tint, under);
}

// One row of PlanesRect: its whole steps, then its last count & 7 pixels
// as one step. bits: null, or the row's shown texels (see
// PlanesShownStepsT), pixel 0 at `column`.
template <typename O, bool Reverse, bool Checked, typename Part, typename Under>
[[gnu::always_inline]] inline void PlanesRowT(uint32_t* row, const uint32_t* texels, const uint32_t* planeA,
                                              const uint32_t* planeB, int count, const PlanesConstantsT<O>& c,
                                              const Part& part, const Under& under, const uint32_t* bits,
                                              int column) {
    const int i = PlanesWholeStepsT<O, Reverse, Checked>(row, texels, planeA, planeB, count, c,
                                                         WholeStepT<O, Reverse, Under>{under}, bits, column);
    if (i < count)
        PlanesStepT<O, Reverse, Checked>(row, texels, planeA, planeB, i, c, part);
}

// PlanesRect's rows (see soft_spans.hpp).
template <typename O, bool Reverse, template <bool> class Part>
[[gnu::always_inline]] inline void PlanesRectT(uint8_t* dst, int32_t dstPitch, const uint32_t* texels,
                                               const uint32_t* planeA, const uint32_t* planeB, ptrdiff_t texelPitch,
                                               const uint32_t* rowChecks, ptrdiff_t checkStep,
                                               const ShownTexels& shown, int count, int h, uint32_t tintAlpha,
                                               const uint32_t* under) {
    const PlanesConstantsT<O> c(tintAlpha);
    const Part<Reverse> part(count & 7);
    for (int j = 0; j < h; ++j, dst += dstPitch) {
        const ptrdiff_t at = j * texelPitch;
        uint32_t* row = reinterpret_cast<uint32_t*>(dst);
        const bool checked = rowChecks[j * checkStep] != 0;
        const uint32_t* bits = shown.Row(j);
        const auto draw = [&](const auto& over, const Part<Reverse>& end) {
            if (checked)
                PlanesRowT<O, Reverse, true>(row, texels + at, planeA + at, planeB + at, count, c, end, over, bits,
                                             shown.column);
            else
                PlanesRowT<O, Reverse, false>(row, texels + at, planeA + at, planeB + at, count, c, end, over,
                                              nullptr, 0);
        };
        if (under)
            draw(ColourUnderT<O>(under[j]), part.Over(under[j]));
        else
            draw(TargetUnderT<O>(), part);
    }
}

// FilteredRunSpan (see soft_spans.hpp) by its texel step.
template <typename O, SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline void FilteredRunStepsT(uint32_t* dst, const uint32_t* rowA, const uint32_t* rowB,
                                                     int count, int step, uint32_t wx, uint32_t wy, uint32_t a,
                                                     uint32_t r, uint32_t g, uint32_t b) {
    const auto tint = TintLanesT<O>(a, r, g, b);
    if (step == 1)
        FilteredRunSpanT<O, Mode, Tinted, 1>(dst, rowA, rowB, count, wx, wy, tint);
    else
        FilteredRunSpanT<O, Mode, Tinted, 2>(dst, rowA, rowB, count, wx, wy, tint);
}

}  // namespace
}  // namespace Platform
