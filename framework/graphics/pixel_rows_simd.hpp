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
    return O::ShuffleHi(O::ShuffleLo(v16));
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

// The run-length blend over an opaque destination: blue as the sum of the
// two truncated products, red and green as the truncated sum.
template <typename O>
inline typename O::V OverOpaque16T(typename O::V s16, typename O::V d16) {
    const auto blueLanes = O::Set1x64(0x000000000000FFFFull);
    const auto w = BroadcastAlphaT<O>(s16);
    const auto iw = O::Sub16(O::Set1x16(256), w);
    const auto p1 = O::Mullo16(s16, w);
    const auto p2 = O::Mullo16(d16, iw);
    const auto whole = O::Srli16(O::Add16(p1, p2), 8);
    const auto split = O::Add16(O::Srli16(p1, 8), O::Srli16(p2, 8));
    return O::Or(O::And(blueLanes, split), O::AndNot(blueLanes, whole));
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
        const Wide16<O> sw = WidenT<O>(O::Load(s + i));
        const Wide16<O> dw = WidenT<O>(O::Load(d + i));
        const auto out = O::PackUs16(OverOpaque16T<O>(sw.lo, dw.lo), OverOpaque16T<O>(sw.hi, dw.hi));
        O::Store(d + i, O::Or(out, O::Set1x32(0xFF000000u)));
    }
    return i;
}

template <typename O>
int CopyOrBlendRowOverOpaqueT(uint32_t* d, const uint32_t* s, int n) {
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
        const Wide16<O> sw = WidenT<O>(sv), dw = WidenT<O>(dv);
        auto out = O::Or(O::PackUs16(OverOpaque16T<O>(sw.lo, dw.lo), OverOpaque16T<O>(sw.hi, dw.hi)), alphaBits);
        out = O::Or(O::And(opaque, sv), O::AndNot(opaque, out));
        out = O::Or(O::And(clear, dv), O::AndNot(clear, out));
        O::Store(d + i, out);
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

}  // namespace
}  // namespace Orvo
