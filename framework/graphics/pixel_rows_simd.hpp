// The row kernels of pixel_rows.cpp written once over a set of vector
// operations, so that the same arithmetic is compiled for 4 pixels a step
// (SSE2) and for 8 (AVX2). Included only by the two files that instantiate
// it; everything here has internal linkage.
#pragma once

#include <cstdint>

#include "framework/graphics/pixel_blend.hpp"

namespace Orvo {
namespace {

template <typename O>
struct Wide16 {
    typename O::V lo, hi;
};

// Pixels as 16-bit channels (b, g, r, a per pixel), in two registers.
template <typename O>
inline Wide16<O> WidenT(typename O::V v) {
    return {O::UnpackLo8(v, O::Zero()), O::UnpackHi8(v, O::Zero())};
}

// Each pixel's alpha lane copied into its four lanes.
template <typename O>
inline typename O::V BroadcastAlphaT(typename O::V v16) {
    return O::BroadcastAlpha16(v16);
}

template <typename O>
inline bool AllOpaqueT(typename O::V d) {
    const auto alpha = O::Set1x32(0xFF000000u);
    return O::AllTrue(O::CmpEq32(O::And(d, alpha), alpha));
}

// (s * w + d * (256 - w)) >> 8 per 16-bit lane: every product and the sum
// stay below 65536, so the 16-bit arithmetic is exact.
template <typename O>
inline typename O::V Mix16T(typename O::V s, typename O::V d, typename O::V w) {
    const auto iw = O::Sub16(O::Set1x16(256), w);
    return O::Srli16(O::Add16(O::Mullo16(s, w), O::Mullo16(d, iw)), 8);
}

template <typename O>
inline typename O::V MixOpaqueT(const Wide16<O>& s, const Wide16<O>& d, const Wide16<O>& w) {
    const auto out = O::PackUs16(Mix16T<O>(s.lo, d.lo, w.lo), Mix16T<O>(s.hi, d.hi, w.hi));
    return O::Or(out, O::Set1x32(0xFF000000u));
}

// The run-length blend over an opaque destination, colour bytes only (the
// alpha byte is left for the caller to set). Red and green are
// (s * a + d * (256 - a)) >> 8 = d + (((s - d) * a) >> 8), blue is
// ((s * a) >> 8) + ((d * (256 - a)) >> 8): its first term in the blue lane
// as 0 + (((s - 0) * a) >> 8), its second in the free alpha lane as
// d + (((0 - d) * a) >> 8), the two added once packed (their sum is at most
// 255, so nothing carries). One multiply per lane: the high half of
// (x mod 65536) * (a * 256) is (x * a) >> 8 for x >= 0 and that plus a * 256
// for x < 0, so its low byte is right either way and the result, a byte, is
// the low byte of the lane.
template <typename O>
inline typename O::V OverOpaqueColourT(typename O::V s, typename O::V d) {
    using V = typename O::V;
    const V lowByte = O::Set1x16(0xFF);
    // s16 = (s_b, s_g, s_r, 0), d16 = (0, d_g, d_r, d_b), a8 = a * 256.
    auto half = [&](V s16, V d16, V a8) { return O::And(O::Add16(O::Mulhi16(O::Sub16(s16, d16), a8), d16), lowByte); };
    const V p = O::PackUs16(half(O::ColourLanesLo(s), O::BlueToAlphaLanesLo(d), O::AlphaHighLo(s)),
                         half(O::ColourLanesHi(s), O::BlueToAlphaLanesHi(d), O::AlphaHighHi(s)));
    return O::Add32(p, O::Srli32(p, 24));
}

template <typename O>
int BlendRowT(uint32_t* d, const uint32_t* s, int n, const BlendTables& t) {
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const auto dv = O::Load(d + i);
        if (!AllOpaqueT<O>(dv)) {
            for (int k = i; k < i + O::kPixels; ++k) {
                const uint32_t a = s[k] >> 24;
                if (a)
                    d[k] = BlendNormal(d[k], s[k], a, t);
            }
            continue;
        }
        // Over an opaque destination the weight is the source alpha, and a
        // weight of 0 gives the destination back unchanged.
        const Wide16<O> sw = WidenT<O>(O::Load(s + i));
        const Wide16<O> w = {BroadcastAlphaT<O>(sw.lo), BroadcastAlphaT<O>(sw.hi)};
        O::Store(d + i, MixOpaqueT<O>(sw, WidenT<O>(dv), w));
    }
    return i;
}

template <typename O>
int BlendRowTintedT(uint32_t* d, const uint32_t* s, int n, uint32_t ca, uint32_t cr, uint32_t cg, uint32_t cb,
                    const BlendTables& t) {
    const auto factors = O::Set1x64((uint64_t(ca) << 48) | (uint64_t(cr) << 32) | (uint64_t(cg) << 16) | cb);
    const auto colourLanes = O::Set1x64(0x0000FFFFFFFFFFFFull);
    auto tint = [&](typename O::V s16, typename O::V& rgb, typename O::V& w) {
        const auto prod = O::Mullo16(s16, factors);  // < 65536
        // Colour lanes: prod >> 8. Alpha lane: prod / 255 as
        // (prod * 32897) >> 23, exact below 65281.
        const auto alpha = O::Srli16(O::Mulhi16(prod, O::Set1x16(32897)), 7);
        rgb = O::And(O::Srli16(prod, 8), colourLanes);
        w = BroadcastAlphaT<O>(alpha);
    };
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const auto dv = O::Load(d + i);
        if (!AllOpaqueT<O>(dv)) {
            for (int k = i; k < i + O::kPixels; ++k) {
                const uint32_t a = Div255(ca * (s[k] >> 24));
                if (a)
                    d[k] = BlendNormal(d[k], ScaleRgb3(s[k], cr, cg, cb), a, t);
            }
            continue;
        }
        const Wide16<O> sw = WidenT<O>(O::Load(s + i));
        Wide16<O> rgb, w;
        tint(sw.lo, rgb.lo, w.lo);
        tint(sw.hi, rgb.hi, w.hi);
        O::Store(d + i, MixOpaqueT<O>(rgb, WidenT<O>(dv), w));
    }
    return i;
}

template <typename O>
int BlendRowOverOpaqueT(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        O::Store(d + i, O::Or(OverOpaqueColourT<O>(O::Load(s + i), O::Load(d + i)), O::Set1x32(0xFF000000u)));
    }
    return i;
}

template <typename O>
[[gnu::always_inline]] inline int CopyOrBlendRowOverOpaqueT(uint32_t* d, const uint32_t* s, int n) {
    const auto alphaBits = O::Set1x32(0xFF000000u);
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const auto sv = O::Load(s + i);
        const auto alpha = O::And(sv, alphaBits);
        const auto opaque = O::CmpEq32(alpha, alphaBits);
        if (O::AllTrue(opaque)) {
            O::Store(d + i, sv);
            continue;
        }
        const auto clear = O::CmpEq32(alpha, O::Zero());
        if (O::AllTrue(clear))
            continue;
        const auto dv = O::Load(d + i);
        const auto out = O::Or(OverOpaqueColourT<O>(sv, dv), alphaBits);
        O::Store(d + i, O::Select(clear, dv, O::Select(opaque, sv, out)));
    }
    return i;
}

template <typename O>
int FillRowBlendT(uint32_t* d, int n, uint32_t rgb, uint32_t sa, const BlendTables& t) {
    const Wide16<O> sw = WidenT<O>(O::Set1x32(rgb));
    const Wide16<O> w = {O::Set1x16(uint16_t(sa)), O::Set1x16(uint16_t(sa))};
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const auto dv = O::Load(d + i);
        if (!AllOpaqueT<O>(dv)) {
            for (int k = i; k < i + O::kPixels; ++k)
                d[k] = BlendNormal(d[k], rgb, sa, t);
            continue;
        }
        O::Store(d + i, MixOpaqueT<O>(sw, WidenT<O>(dv), w));
    }
    return i;
}

template <typename O>
int AddRowT(uint32_t* d, const uint32_t* s, int n, bool withAlpha) {
    const auto colour = O::Set1x32(0x00FFFFFFu);
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const auto sv = O::Load(s + i);
        typename O::V k;
        if (withAlpha) {
            if (O::AllTrue(O::CmpEq32(O::Srli32(sv, 24), O::Zero())))
                continue;  // nothing to add
            const Wide16<O> sw = WidenT<O>(sv);
            k = O::PackUs16(O::Srli16(O::Mullo16(sw.lo, BroadcastAlphaT<O>(sw.lo)), 8),
                            O::Srli16(O::Mullo16(sw.hi, BroadcastAlphaT<O>(sw.hi)), 8));
        } else {
            k = sv;
        }
        k = O::And(k, colour);  // the destination alpha stays
        O::Store(d + i, O::AddSatU8(O::Load(d + i), k));
    }
    return i;
}

// AddRowT without alpha: the colour channels of s added to d as they are.
template <typename O>
int AddRowPlainT(uint32_t* d, const uint32_t* s, int n) {
    const auto colour = O::Set1x32(0x00FFFFFFu);
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels)
        O::Store(d + i, O::AddSatU8(O::Load(d + i), O::And(O::Load(s + i), colour)));
    return i;
}

template <typename O>
int AddRowTintedT(uint32_t* d, const uint32_t* s, int n, bool withAlpha, uint32_t fr, uint32_t fg, uint32_t fb) {
    const auto factors = O::Set1x64((uint64_t(fr) << 32) | (uint64_t(fg) << 16) | fb);
    auto k16 = [&](typename O::V s16) {
        const auto prod = O::Mullo16(s16, factors);  // s * f < 65536
        if (withAlpha)
            return O::Mulhi16(prod, BroadcastAlphaT<O>(s16));  // (s * f * sa) >> 16
        return O::Srli16(prod, 8);
    };
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const Wide16<O> sw = WidenT<O>(O::Load(s + i));
        const auto k = O::PackUs16(k16(sw.lo), k16(sw.hi));
        O::Store(d + i, O::AddSatU8(O::Load(d + i), k));
    }
    return i;
}

// The unturned bilinear row of the rotated blit, untinted normal blend (see
// BilinearRowUnturned). k00 .. k11 are the four area weights of the row, the
// same for every pixel. Stops at the first step whose partly covered samples
// meet a destination pixel that is not opaque: that blend divides.
template <typename O>
int BilinearRowUnturnedT(uint32_t* d, const uint32_t* s, size_t pitch, int n, uint32_t k00, uint32_t k10,
                         uint32_t k01, uint32_t k11) {
    using V = typename O::V;
    const V w00 = O::Set1x16(uint16_t(k00)), w10 = O::Set1x16(uint16_t(k10));
    const V w01 = O::Set1x16(uint16_t(k01)), w11 = O::Set1x16(uint16_t(k11));
    // Opaque taps have the weights (w * 255) >> 16; their sum is 251 to
    // 254, so a wholly opaque neighbourhood always replaces the pixel.
    const V o255 = O::Set1x16(255);
    const V o00 = O::Mulhi16(w00, o255), o10 = O::Mulhi16(w10, o255);
    const V o01 = O::Mulhi16(w01, o255), o11 = O::Mulhi16(w11, o255);
    const V alphaBits = O::Set1x32(0xFF000000u);
    const V alphaLane = O::Set1x64(0x00FF000000000000ull);
    const V colourBytes = O::Set1x64(0x000000FF00FF00FFull);
    const V rgbLanes = O::Set1x64(0x0000FFFFFFFFFFFFull);
    const V oneInAlpha = O::Set1x64(0x0001000000000000ull);
    // Colour sums (c_k * W_k) and, in the alpha lane, the coverage.
    auto weighted = [&](V x16, V w) {
        const V wk = O::Mulhi16(w, BroadcastAlphaT<O>(x16));
        return O::Mullo16(O::Or(O::And(x16, rgbLanes), oneInAlpha), wk);
    };
    auto sums = [&](const Wide16<O> (&p)[4], bool hi) {
        auto at = [&](int k) { return hi ? p[k].hi : p[k].lo; };
        return O::Add16(O::Add16(weighted(at(0), w00), weighted(at(1), w10)),
                        O::Add16(weighted(at(2), w01), weighted(at(3), w11)));
    };
    // The blend of the sums S over an opaque destination pixel d: coverage
    // 0 keeps d, above 250 takes S >> 8, else (S >> 8) + (d' * (256 - a)) >>
    // 8 with d' = (d * 255) >> 8, cut to a byte.
    auto overOpaque = [&](V S, V d16) {
        const V a = BroadcastAlphaT<O>(S);
        const V partial = O::CmpGt16(O::Set1x16(251), a);
        const V dd = O::Srli16(O::Mullo16(d16, o255), 8);
        const V t = O::Srli16(O::Mullo16(dd, O::Sub16(O::Set1x16(256), a)), 8);
        const V out = O::Or(O::And(O::Add16(O::Srli16(S, 8), O::And(t, partial)), colourBytes), alphaLane);
        const V none = O::CmpEq16(a, O::Zero());
        return O::Or(O::And(none, d16), O::AndNot(none, out));
    };
    // Partly covered samples (0 < a <= 250), one mask lane per channel.
    auto partlyCovered = [&](V S) {
        const V a = BroadcastAlphaT<O>(S);
        return O::AndNot(O::CmpEq16(a, O::Zero()), O::CmpGt16(O::Set1x16(251), a));
    };
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const uint32_t* t = s + i;
        const V p00 = O::Load(t), p10 = O::Load(t + 1), p01 = O::Load(t + pitch), p11 = O::Load(t + pitch + 1);
        const V anyAlpha = O::And(O::Or(O::Or(p00, p10), O::Or(p01, p11)), alphaBits);
        if (O::AllTrue(O::CmpEq32(anyAlpha, O::Zero())))
            continue;  // no coverage anywhere: every pixel stays
        const V allAlpha = O::And(O::And(O::And(p00, p10), O::And(p01, p11)), alphaBits);
        const Wide16<O> x[4] = {WidenT<O>(p00), WidenT<O>(p10), WidenT<O>(p01), WidenT<O>(p11)};
        if (O::AllTrue(O::CmpEq32(allAlpha, alphaBits))) {
            auto opaqueSums = [&](bool hi) {
                auto at = [&](int k) { return hi ? x[k].hi : x[k].lo; };
                const V sum = O::Add16(O::Add16(O::Mullo16(at(0), o00), O::Mullo16(at(1), o10)),
                                       O::Add16(O::Mullo16(at(2), o01), O::Mullo16(at(3), o11)));
                return O::Or(O::Srli16(sum, 8), alphaLane);
            };
            O::Store(d + i, O::PackUs16(opaqueSums(false), opaqueSums(true)));
            continue;
        }
        const V lo = sums(x, false), hi = sums(x, true);
        const V dv = O::Load(d + i);
        if (!AllOpaqueT<O>(dv) && !O::AllTrue(O::CmpEq32(O::Or(partlyCovered(lo), partlyCovered(hi)), O::Zero())))
            break;
        const Wide16<O> dw = WidenT<O>(dv);
        O::Store(d + i, O::PackUs16(overOpaque(lo, dw.lo), overOpaque(hi, dw.hi)));
    }
    return i;
}

// The filtered stretch's blend: filtered pixels f16 (b, g, r, a each at most
// 255, 16-bit lanes) over destination pixels d16. Colour: (d * (256 - a)) >>
// 8 + (f * a) >> 8; alpha: ad + (255 - ad) * a / 255, the division as
// (x * 32897) >> 23.
template <typename O>
inline typename O::V FilteredOver16T(typename O::V f16, typename O::V d16) {
    const auto alphaLanes = O::Set1x64(0xFFFF000000000000ull);
    const auto a = BroadcastAlphaT<O>(f16);
    const auto ia = O::Sub16(O::Set1x16(256), a);
    const auto colour = O::Add16(O::Srli16(O::Mullo16(d16, ia), 8), O::Srli16(O::Mullo16(f16, a), 8));
    const auto t = O::Mullo16(O::Sub16(O::Set1x16(255), d16), a);
    const auto alpha = O::Add16(d16, O::Srli16(O::Mulhi16(t, O::Set1x16(32897)), 7));
    return O::Or(O::And(alphaLanes, alpha), O::AndNot(alphaLanes, colour));
}

// Pixels from their 32-bit channel sums (p0 .. p3 one pixel each in every
// 128-bit lane; the filtered value is the upper 16 bits, cut to 255) blended
// over dv; a filtered alpha of 0 keeps the pixel.
template <typename O>
inline typename O::V FilteredFromSumsT(typename O::V p0, typename O::V p1, typename O::V p2, typename O::V p3,
                                       typename O::V dv) {
    // Filtered values fit 16 bits, so the signed packs are exact.
    const auto f01 = O::Min16(O::PackS32(O::Srli32(p0, 16), O::Srli32(p1, 16)), O::Set1x16(255));
    const auto f23 = O::Min16(O::PackS32(O::Srli32(p2, 16), O::Srli32(p3, 16)), O::Set1x16(255));
    const Wide16<O> dw = WidenT<O>(dv);
    const auto out = O::PackUs16(FilteredOver16T<O>(f01, dw.lo), FilteredOver16T<O>(f23, dw.hi));
    const auto keep = O::CmpEq32(O::And(O::PackUs16(f01, f23), O::Set1x32(0xFF000000u)), O::Zero());
    return O::Or(O::And(keep, dv), O::AndNot(keep, out));
}

// See BlendTwoAccumulatorRows. Each 128-bit lane takes four pixels: lane i
// of a step holds pixels 4i .. 4i + 3.
template <typename O>
int BlendTwoAccumulatorRowsT(uint32_t* d, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1, int n) {
    const auto a16 = O::Set1x16(uint16_t(w0));
    const auto b16 = O::Set1x16(uint16_t(w1));
    // 32-bit products h * w of 16-bit accumulator values (w <= 256).
    auto products = [](typename O::V h, typename O::V w, typename O::V& lo, typename O::V& hi) {
        const auto l = O::Mullo16(h, w);
        const auto u = O::Mulhi16(h, w);
        lo = O::UnpackLo16(l, u);
        hi = O::UnpackHi16(l, u);
    };
    int x = 0;
    for (; x + O::kPixels <= n; x += O::kPixels) {
        const uint16_t* r0 = h0 + size_t(x) * 4;
        const uint16_t* r1 = h1 + size_t(x) * 4;
        typename O::V p[4];
        for (int half = 0; half < 2; ++half) {
            typename O::V lo0, hi0, lo1, hi1;
            products(O::LoadLanes(r0 + 8 * half, 16), a16, lo0, hi0);
            products(O::LoadLanes(r1 + 8 * half, 16), b16, lo1, hi1);
            p[2 * half] = O::Add32(lo0, lo1);
            p[2 * half + 1] = O::Add32(hi0, hi1);
        }
        O::Store(d + x, FilteredFromSumsT<O>(p[0], p[1], p[2], p[3], O::Load(d + x)));
    }
    return x;
}

// See BlendFilteredSums.
template <typename O>
int BlendFilteredSumsT(uint32_t* d, const uint32_t* sums, int n) {
    int x = 0;
    for (; x + O::kPixels <= n; x += O::kPixels) {
        const uint32_t* in = sums + size_t(x) * 4;
        O::Store(d + x, FilteredFromSumsT<O>(O::LoadLanes(in, 16), O::LoadLanes(in + 4, 16), O::LoadLanes(in + 8, 16),
                                             O::LoadLanes(in + 12, 16), O::Load(d + x)));
    }
    return x;
}

// See TintRowPremultiplied: d + ((v * k - d * w) >> 8) per colour channel,
// the two products' high and low bytes taken apart so that every step fits
// 16-bit lanes.
template <typename O>
int TintRowPremultipliedT(uint32_t* d, const uint32_t* v, int n, uint32_t kR, uint32_t kG, uint32_t kB, uint32_t ca,
                          bool opaque) {
    using V = typename O::V;
    const V kvec = O::Set1x64((uint64_t(kR) << 32) | (uint64_t(kG) << 16) | kB);
    const V colourLanes = O::Set1x64(0x0000FFFFFFFFFFFFull);
    const V lowByte = O::Set1x16(0xFF);
    const bool sourceOnly = opaque && ca == 255;
    auto mix = [&](V d16, V v16) {
        const V a = O::Mullo16(v16, kvec);
        if (sourceOnly)
            return O::Srli16(a, 8);
        // w = (sa * ca) / 255 as (x + 1 + (x >> 8)) >> 8, exact for x <=
        // 65025, in every lane of its pixel.
        const V x = O::Mullo16(BroadcastAlphaT<O>(v16), O::Set1x16(uint16_t(ca)));
        const V w = O::Srli16(O::Add16(O::Add16(x, O::Set1x16(1)), O::Srli16(x, 8)), 8);
        const V b = O::Mullo16(d16, w);
        const V borrow = O::CmpGt16(O::And(b, lowByte), O::And(a, lowByte));
        const V r = O::Add16(O::Sub16(O::Add16(d16, O::Srli16(a, 8)), O::Srli16(b, 8)), borrow);
        return O::And(r, lowByte);
    };
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const Wide16<O> vw = WidenT<O>(O::Load(v + i));
        const Wide16<O> dw = WidenT<O>(O::Load(d + i));
        O::Store(d + i, O::PackUs16(O::And(mix(dw.lo, vw.lo), colourLanes), O::And(mix(dw.hi, vw.hi), colourLanes)));
    }
    return i;
}

// See NearestRowPremultiplied.
template <typename O>
int NearestRowPremultipliedT(uint32_t* d, const uint32_t* words, const int* cols, int n) {
    using V = typename O::V;
    const V colour = O::Set1x32(0x00FFFFFFu);
    const V alphaBits = O::Set1x32(0xFF000000u);
    // (d * (256 - sa)) >> 8 per channel; the alpha lane is dropped later.
    auto kept = [&](V v16, V d16) {
        return O::Srli16(O::Mullo16(d16, O::Sub16(O::Set1x16(256), BroadcastAlphaT<O>(v16))), 8);
    };
    int i = 0;
    for (; i + O::kPixels <= n; i += O::kPixels) {
        const V v = O::Gather32(words, cols + i);
        const V alpha = O::And(v, alphaBits);
        const V skip = O::CmpEq32(alpha, O::Zero());
        if (O::AllTrue(skip))
            continue;
        if (O::AllTrue(O::CmpEq32(alpha, alphaBits))) {
            O::Store(d + i, v);  // opaque words replace the pixels exactly
            continue;
        }
        const V dv = O::Load(d + i);
        const Wide16<O> vw = WidenT<O>(v), dw = WidenT<O>(dv);
        const V out = O::Add32(v, O::And(O::PackUs16(kept(vw.lo, dw.lo), kept(vw.hi, dw.hi)), colour));
        O::Store(d + i, O::Or(O::And(skip, dv), O::AndNot(skip, out)));
    }
    return i;
}

}  // namespace
}  // namespace Orvo
