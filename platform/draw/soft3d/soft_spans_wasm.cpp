// The 8-pixel forms of the software device's span kernels in the browser:
// the kernels of soft_spans_simd.hpp over two WebAssembly vectors a step
// (OpsWasm8), under the names the device calls its 8-pixel kernels by (see
// soft_spans.hpp; soft_spans_avx2.cpp has them natively). Each gives the
// pixels its native form gives. What AVX2 does with masked loads and stores
// and with gathers is done here through small copies and single loads.
#include "platform/draw/soft3d/soft_spans.hpp"

#if ORVO_SOFT_SPANS_AVX2 && defined(__wasm_simd128__)
#include <cstdint>
#include <cstring>

#include "platform/draw/soft3d/soft_spans_simd.hpp"
#include "platform/draw/soft3d/soft_spans_wide.hpp"
#include "platform/draw/vector_ops.hpp"

namespace Platform {

namespace {

using O = OpsWasm8;
using V = O::V;
// Eight 32-bit lanes as one value for the coordinates' arithmetic (the
// compiler works it as two vectors); comparisons give all ones or zero.
using I32x8 = int32_t __attribute__((vector_size(32)));

V AsV(I32x8 v) { return __builtin_bit_cast(V, v); }

// One bit a lane (lane k at bit k) of a comparison's mask.
int LaneBits(I32x8 m) {
    const V v = AsV(m);
    return int(wasm_i32x4_bitmask(v.lo) | wasm_i32x4_bitmask(v.hi) << 4);
}

// Each pixel's 8-bit weight w (one a 32-bit lane), shifted by 7, in the
// four 16-bit channel lanes the pixel takes once unpacked (lo: UnpackLo8's
// pixels 0, 1, 4 and 5; hi: UnpackHi8's 2, 3, 6 and 7).
[[gnu::always_inline]] inline void WeightLanes(V w, V& lo, V& hi) {
    const auto half = [](__m128i v) { return _mm_slli_epi16(_mm_or_si128(v, _mm_slli_epi32(v, 16)), 7); };
    const __m128i a = half(w.lo), b = half(w.hi);
    lo = {_mm_unpacklo_epi32(a, a), _mm_unpacklo_epi32(b, b)};
    hi = {_mm_unpackhi_epi32(a, a), _mm_unpackhi_epi32(b, b)};
}

// (p (256 - w) + q w + 128) >> 8 in each 16-bit lane, w << 7 given: p +
// (((q - p) (w << 7) + 0x4000) >> 15), by the rounding multiply.
[[gnu::always_inline]] inline V Lerp16(V p, V q, V w7) {
    const V d = O::Sub16(q, p);
    return O::Add16(p, {OpsSse2::MulHrs16(d.lo, w7.lo), OpsSse2::MulHrs16(d.hi, w7.hi)});
}

// The first n (0-8) words at p in the lanes, zero past them.
[[gnu::always_inline]] inline V LoadFirst(const uint32_t* p, int n) {
    uint32_t v[8] = {};
    std::memcpy(v, p, size_t(n) * 4);
    return O::Load(v);
}

[[gnu::always_inline]] inline void StoreFirst(uint32_t* p, V v, int n) {
    uint32_t out[8];
    O::Store(out, v);
    std::memcpy(p, out, size_t(n) * 4);
}


// A step of PlanesStepT over its first n pixels alone (1-7, the end of a
// row): it reads only the run's n texels and plane words and the target's n
// pixels, the lanes past n zero, and writes only those n pixels; the lanes
// past n take no part in the step's checks. Over a row owed one value (see
// ColourUnderT), that value stands for the target's pixels.
template <bool Reverse>
struct PartStepWasm {
    int n;
    V past;
    V colour = O::Zero();
    bool owed = false;
    explicit PartStepWasm(int count) : n(count) {
        const I32x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
        past = AsV(lane >= count);
    }
    // The step's n texels in the order of the pixels (Reverse: from p - i
    // down).
    [[gnu::always_inline]] V Run(const uint32_t* p, int i) const {
        if constexpr (Reverse) {
            uint32_t v[8] = {};
            for (int k = 0; k < n; ++k)
                v[k] = p[-i - k];
            return O::Load(v);
        } else {
            return LoadFirst(p + i, n);
        }
    }
    [[gnu::always_inline]] V Target(const uint32_t* at) const { return owed ? colour : LoadFirst(at, n); }
    [[gnu::always_inline]] void Store(uint32_t* at, V v) const { StoreFirst(at, v, n); }
    [[gnu::always_inline]] void Keep(uint32_t* at) const {
        if (owed)
            Store(at, colour);
    }
    // The same step over a row owed `value`.
    PartStepWasm Over(uint32_t value) const {
        PartStepWasm over = *this;
        over.colour = O::Set1x32(value);
        over.owed = true;
        return over;
    }
    [[gnu::always_inline]] bool All(V m) const { return O::AllTrue(O::Or(m, past)); }
};


// BilinearSpanAvx2's span (see soft_spans.hpp), the texels of each step by
// single loads: each pixel's pair of a row by one 8-byte load where all
// eight pixels' texels lie inside the texture, else one texel a load. Every
// step and every return is the native form's, so the pixels it leaves to
// the caller are the same too.
template <SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline int WideBilinearSpan(uint32_t* dst, const uint32_t* texels, int width, int height,
                                                   int32_t tx, int32_t dtx, int32_t ty, int32_t dty, int count,
                                                   int split, int32_t ddx, int32_t ddy, const TintT<O>& tint,
                                                   bool clearOutside, bool clamped) {
    const I32x8 k = {0, 1, 2, 3, 4, 5, 6, 7};
    // The lanes' coordinates wrap as 32-bit integers, as AVX2's do.
    const auto wrap = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
    I32x8 vx = wrap(tx) + k * dtx, vy = wrap(ty) + k * dty;
    const int32_t stepX = wrap(int64_t(8) * dtx), stepY = wrap(int64_t(8) * dty);
    I32x8 pixel = k;
    const V zero = O::Zero();
    int i = 0;
    for (; i < count; i += 8, pixel += 8) {
        const I32x8 second = pixel > split - 1;
        const I32x8 px = vx + (second & ddx), py = vy + (second & ddy);
        const I32x8 fx = px - 32768, fy = py - 32768;
        const I32x8 x0 = fx >> 16, y0 = fy >> 16;
        const I32x8 valid = count > pixel;
        const I32x8 inside = valid & (x0 > -1) & (width - 1 > x0) & (y0 > -1) & (height - 1 > y0);
        const int validMask = LaneBits(valid), insideMask = LaneBits(inside);
        const bool addressed = insideMask != validMask && !clearOutside;
        if (addressed && !clamped)
            break;
        vx += stepX;
        vy += stepY;
        if (insideMask == 0 && !addressed)
            continue;  // every pixel samples clear texels only
        V a0, a1, b0, b1;
        if (insideMask == 0xFF) {
            // Each pixel's pair of a row by one 8-byte load into the lanes,
            // then split into the first and the second texels.
            const auto pairs = [&](int l, ptrdiff_t down) {
                const uint32_t* first = texels + ptrdiff_t(y0[l]) * width + x0[l] + down;
                const uint32_t* second = texels + ptrdiff_t(y0[l + 1]) * width + x0[l + 1] + down;
                return wasm_v128_load64_lane(second, wasm_v128_load64_zero(first), 1);
            };
            const auto row = [&](ptrdiff_t down, V& first, V& second) {
                const __m128i p0 = pairs(0, down), p1 = pairs(2, down), p2 = pairs(4, down), p3 = pairs(6, down);
                first = {OpsSse2::Evens32(p0, p1), OpsSse2::Evens32(p2, p3)};
                second = {OpsSse2::Odds32(p0, p1), OpsSse2::Odds32(p2, p3)};
            };
            row(0, a0, a1);
            row(width, b0, b1);
        } else {
            // One texel a load: a pixel outside the texture reads as clear
            // texels (or, addressed, as the texels at its column and row cut
            // to the texture); pixels past the span's end read nothing.
            uint32_t a0s[8] = {}, a1s[8] = {}, b0s[8] = {}, b1s[8] = {};
            if (addressed) {
                const auto cut = [](int32_t v, int32_t last) { return v < 0 ? 0 : v > last ? last : v; };
                for (int l = 0; l < 8; ++l) {
                    if (!(validMask >> l & 1))
                        continue;
                    const int32_t xa = cut(x0[l], width - 1), xb = cut(x0[l] + 1, width - 1);
                    const ptrdiff_t rowA = ptrdiff_t(cut(y0[l], height - 1)) * width;
                    const ptrdiff_t rowB = ptrdiff_t(cut(y0[l] + 1, height - 1)) * width;
                    a0s[l] = texels[rowA + xa];
                    a1s[l] = texels[rowA + xb];
                    b0s[l] = texels[rowB + xa];
                    b1s[l] = texels[rowB + xb];
                }
            } else {
                for (int l = 0; l < 8; ++l) {
                    if (!(insideMask >> l & 1))
                        continue;
                    const uint32_t* at = texels + ptrdiff_t(y0[l]) * width + x0[l];
                    a0s[l] = at[0];
                    a1s[l] = at[1];
                    b0s[l] = at[width];
                    b1s[l] = at[width + 1];
                }
            }
            a0 = O::Load(a0s);
            a1 = O::Load(a1s);
            b0 = O::Load(b0s);
            b1 = O::Load(b1s);
        }
        if (AllClearT<O>(O::Or(O::Or(a0, a1), O::Or(b0, b1))))
            continue;
        const bool opaque = AllOpaqueT<O>(O::And(O::And(a0, a1), O::And(b0, b1)));
        V wxLo, wxHi, wyLo, wyHi;
        WeightLanes(AsV((fx >> 8) & 255), wxLo, wxHi);
        WeightLanes(AsV((fy >> 8) & 255), wyLo, wyHi);
        const V lo = Lerp16(Lerp16(O::UnpackLo8(a0, zero), O::UnpackLo8(a1, zero), wxLo),
                            Lerp16(O::UnpackLo8(b0, zero), O::UnpackLo8(b1, zero), wxLo), wyLo);
        const V hi = Lerp16(Lerp16(O::UnpackHi8(a0, zero), O::UnpackHi8(a1, zero), wxHi),
                            Lerp16(O::UnpackHi8(b0, zero), O::UnpackHi8(b1, zero), wxHi), wyHi);
        const auto blend = [&](V before) { return BlendLanesT<O, Mode, Tinted>(before, lo, hi, opaque, tint); };
        if (validMask == 0xFF) {
            O::Store(dst + i, blend(O::Load(dst + i)));
        } else {
            // The valid pixels are the span's last, the first of the step.
            const int n = count - i;
            StoreFirst(dst + i, blend(LoadFirst(dst + i, n)), n);
        }
    }
    return i < count ? i : count;
}

// The steps of a row of a rectangle from its texture rows kept in
// `shared`, from the start of the row while they may take them, as the
// native form's WideSharedRow: the row lies along texture rows ty and ty +
// 1, both inside the texture, and a step whose pixels' columns reach past
// the texture takes them as WideBilinearSpan does, as clear texels
// (clearOutside) or addressed (clamped); the pixels past the row's end,
// in its last step, as clear texels outside it, neither read nor written.
// Returns how many pixels it drew (count, or a multiple of 8); the caller
// draws the rest of the row by WideBilinearSpan.
template <SpanBlend Mode, bool Tinted, bool At254>
[[gnu::always_inline]] inline int WideSharedRow(uint32_t* dst, const uint32_t* texels, int width, int32_t tx,
                                                int32_t dtx, int32_t ty, int count, int split, int32_t ddx,
                                                const TintT<O>& tint, bool clearOutside, bool clamped,
                                                const SharedRowsT<O>& shared) {
    const I32x8 k = {0, 1, 2, 3, 4, 5, 6, 7};
    const auto wrap = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
    I32x8 fx0 = wrap(int64_t(tx) - 32768) + k * dtx;
    const int32_t stepX = wrap(int64_t(8) * dtx);
    I32x8 pixel = k;
    const int rowY = (ty - 32768) >> 16;
    const LerpT<O> ly(uint32_t((ty - 32768) >> 8) & 255);
    const bool reach = clearOutside || clamped;
    const V zero = O::Zero();
    int i = 0;
    for (; i < count; i += 8, pixel += 8) {
        const I32x8 fx = fx0 + ((pixel > split - 1) & ddx);
        const I32x8 x0 = fx >> 16;
        const I32x8 valid = count > pixel;
        const int validMask = LaneBits(valid), columns = LaneBits(valid & (x0 > -1) & (width - 1 > x0));
        if (columns != validMask && !reach)
            break;
        fx0 += stepX;
        // A texture row mixed along at the step's columns: each pair by one
        // 8-byte load where all eight lie inside the texture, else one
        // texel a load, those outside clear or addressed, those past the
        // row's end clear.
        const auto mixRow = [&](int lower, V& lo, V& hi) {
            const uint32_t* row = texels + ptrdiff_t(rowY + lower) * width;
            V p, q;
            if (columns == 0xFF) {
                const auto pairs = [&](int l) {
                    return wasm_v128_load64_lane(row + x0[l + 1], wasm_v128_load64_zero(row + x0[l]), 1);
                };
                const __m128i p0 = pairs(0), p1 = pairs(2), p2 = pairs(4), p3 = pairs(6);
                p = {OpsSse2::Evens32(p0, p1), OpsSse2::Evens32(p2, p3)};
                q = {OpsSse2::Odds32(p0, p1), OpsSse2::Odds32(p2, p3)};
            } else {
                uint32_t ps[8] = {}, qs[8] = {};
                const auto cut = [&](int32_t c) { return c < 0 ? 0 : c > width - 1 ? width - 1 : c; };
                for (int l = 0; l < 8; ++l) {
                    if (!clearOutside && (validMask >> l & 1)) {
                        ps[l] = row[cut(x0[l])];
                        qs[l] = row[cut(x0[l] + 1)];
                    } else if (columns >> l & 1) {
                        ps[l] = row[x0[l]];
                        qs[l] = row[x0[l] + 1];
                    }
                }
                p = O::Load(ps);
                q = O::Load(qs);
            }
            V wLo, wHi;
            WeightLanes(AsV((fx >> 8) & 255), wLo, wHi);
            lo = Lerp16(O::UnpackLo8(p, zero), O::UnpackLo8(q, zero), wLo);
            hi = Lerp16(O::UnpackHi8(p, zero), O::UnpackHi8(q, zero), wHi);
            return PairFlagsT<O>(p, q);
        };
        uint32_t* at = dst + i;
        SharedStepT<O, Mode, Tinted, At254>(shared, i >> 3, AsV(fx >> 8), ly, tint, mixRow, [&](const auto& blend) {
            if (validMask == 0xFF) {
                O::Store(at, blend(O::Load(at)));
            } else {
                // The valid pixels are the row's last, the first of the step.
                const int n = count - i;
                StoreFirst(at, blend(LoadFirst(at, n)), n);
            }
        });
    }
    return i < count ? i : count;
}

}  // namespace

int LerpColumnsAvx2(uint32_t* out, const uint32_t* row, const int32_t* first, const int32_t* second,
                    const uint32_t* weights, int count) {
    const V zero = O::Zero();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint32_t ps[8], qs[8];
        for (int l = 0; l < 8; ++l) {
            ps[l] = row[first[i + l]];
            qs[l] = row[second[i + l]];
        }
        const V p = O::Load(ps), q = O::Load(qs);
        V wLo, wHi;
        WeightLanes(O::Load(weights + i), wLo, wHi);
        const V lo = Lerp16(O::UnpackLo8(p, zero), O::UnpackLo8(q, zero), wLo);
        const V hi = Lerp16(O::UnpackHi8(p, zero), O::UnpackHi8(q, zero), wHi);
        O::Store(out + i, O::PackUs16(lo, hi));
    }
    return i;
}

int ReplaceSpanAvx2(uint32_t* dst, int count, uint32_t rgb) {
    const V v = O::Set1x32(rgb);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        O::Store(dst + i, v);
    return i;
}

// The kernels that are the same loops over either form's ops, over this
// form (see soft_spans_wide.hpp).
template <auto...>
struct WideForm {
    using Ops = OpsWasm8;
    template <bool Reverse>
    using PartStep = PartStepWasm<Reverse>;
    template <SpanBlend Mode, bool Tinted, class... Args>
    [[gnu::always_inline]] static int BilinearSpan(const Args&... args) {
        return WideBilinearSpan<Mode, Tinted>(args...);
    }
    template <SpanBlend Mode, bool Tinted, bool At254, class... Args>
    [[gnu::always_inline]] static int SharedRow(const Args&... args) {
        return WideSharedRow<Mode, Tinted, At254>(args...);
    }
};

ORVO_WIDE_KERNEL_INSTANCES

}  // namespace Platform
#endif
