// The 8-pixel (AVX2) forms of the software device's span kernels. Only the
// functions defined after the target switch below use AVX2; the device
// calls them only on processors that have it.
#include "platform/draw/soft3d/soft_spans.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if ORVO_SOFT_SPANS_AVX2
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "platform/draw/soft3d/soft_spans_simd.hpp"
#include "platform/draw/soft3d/soft_spans_wide.hpp"
#include "platform/draw/vector_ops_avx2.hpp"

namespace Platform {

namespace {

// Each pixel's 8-bit weight w (one a 32-bit lane), shifted by 7, in the
// four 16-bit channel lanes the pixel takes once unpacked: the low unpack
// holds pixels 0, 1, 4 and 5, the high one 2, 3, 6 and 7.
[[gnu::always_inline]] inline void WeightLanes(__m256i w, __m256i& lo, __m256i& hi) {
    const __m256i w7 = _mm256_slli_epi16(_mm256_or_si256(w, _mm256_slli_epi32(w, 16)), 7);
    lo = _mm256_unpacklo_epi32(w7, w7);
    hi = _mm256_unpackhi_epi32(w7, w7);
}

// (p (256 - w) + q w + 128) >> 8 in each 16-bit lane, w << 7 given:
// p + (((q - p) (w << 7) + 0x4000) >> 15).
[[gnu::always_inline]] inline __m256i Lerp16(__m256i p, __m256i q, __m256i w7) {
    return OpsAvx2::Add16(p, OpsAvx2::MulHrs16(OpsAvx2::Sub16(q, p), w7));
}

}  // namespace

// A step of PlanesStepT over its first n pixels alone (1-7, the end of a
// row): masked loads that read only the run's n texels and plane words and
// the target's n pixels, and a masked store that writes only those pixels.
// The pixels past n take no part in the step's checks either. Each pixel
// comes out as a whole step gives it. Over a row owed one value (see
// ColourUnderT), that value stands for the target's pixels.
template <bool Reverse>
struct PartStepAvx2 {
    using O = OpsAvx2;
    // The lanes of the target's n pixels, those of the n texels as loaded
    // (Reverse: the last n of the 8 before the pointer, last first), and the
    // lanes past n.
    __m256i target, run, past;
    // The value the row is owed, where `owed`.
    __m256i colour = O::Zero();
    bool owed = false;
    explicit PartStepAvx2(int n) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        target = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
        run = Reverse ? _mm256_cmpgt_epi32(lane, _mm256_set1_epi32(7 - n)) : target;
        past = _mm256_cmpeq_epi32(target, O::Zero());
    }
    [[gnu::always_inline]] __m256i Run(const uint32_t* p, int i) const {
        if constexpr (Reverse)
            return O::Reverse32(_mm256_maskload_epi32(reinterpret_cast<const int*>(p - i - 7), run));
        else
            return _mm256_maskload_epi32(reinterpret_cast<const int*>(p + i), run);
    }
    [[gnu::always_inline]] __m256i Target(const uint32_t* at) const {
        return owed ? colour : _mm256_maskload_epi32(reinterpret_cast<const int*>(at), target);
    }
    [[gnu::always_inline]] void Store(uint32_t* at, __m256i v) const {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(at), target, v);
    }
    [[gnu::always_inline]] void Keep(uint32_t* at) const {
        if (owed)
            Store(at, colour);
    }
    // The same step over a row owed `value`.
    PartStepAvx2 Over(uint32_t value) const {
        PartStepAvx2 over = *this;
        over.colour = _mm256_set1_epi32(int(value));
        over.owed = true;
        return over;
    }
    [[gnu::always_inline]] bool All(__m256i m) const { return O::AllTrue(O::Or(m, past)); }
};

// WideBilinearSpan's loads (see there, below) one texture row at a time,
// as WideSharedRow mixes a row along. The texels a step takes from a row
// in one stretch, where the step's texel columns x0 (of a span along one
// texture row) lie within 8 (or 16) of the first pixel's
// (the last pixel's where the span runs right to left): 8 or 16 loaded
// from the column `start` (each pixel's column `index` from it); 0 where
// the step's pairs are loaded one by one.
struct StretchAvx2 {
    int texels = 0;
    __m256i start, index;
};

// What StretchOfAvx2 needs of a span, set up once for it.
struct StretchPlanAvx2 {
    bool oneRow, oneRowWide;
    __m256i firstLane, lastStart8, lastStart16, seven, rowLength;
    StretchPlanAvx2(int width, int32_t dtx)
        : oneRow(width >= 9 && 7 * std::abs(int64_t(dtx)) < 8 * 65536),
          oneRowWide(width >= 17 && 7 * std::abs(int64_t(dtx)) < 16 * 65536),
          firstLane(_mm256_set1_epi32(dtx >= 0 ? 0 : 7)), lastStart8(_mm256_set1_epi32(width - 9)),
          lastStart16(_mm256_set1_epi32(width - 17)), seven(_mm256_set1_epi32(7)),
          rowLength(_mm256_set1_epi32(width)) {}
};

[[gnu::always_inline]] inline StretchAvx2 StretchOfAvx2(const StretchPlanAvx2& plan, __m256i x0, __m256i inside,
                                                        int insideMask) {
    const __m256i zero = _mm256_setzero_si256();
    StretchAvx2 s{0, zero, zero};
    if (!plan.oneRow && !plan.oneRowWide)
        return s;
    const __m256i first = _mm256_permutevar8x32_epi32(x0, plan.firstLane);
    // Whether every pixel inside the texture lies within n columns of the
    // start, which ends at most at lastStart.
    const auto within = [&](int n, __m256i lastStart) __attribute__((always_inline)) {
        s.start = _mm256_max_epi32(_mm256_min_epi32(first, lastStart), zero);
        s.index = _mm256_sub_epi32(x0, s.start);
        const __m256i near = _mm256_cmpeq_epi32(_mm256_and_si256(s.index, _mm256_set1_epi32(-n)), zero);
        return _mm256_movemask_epi8(_mm256_and_si256(inside, near)) == insideMask;
    };
    if (plan.oneRow && within(8, plan.lastStart8))
        s.texels = 8;
    else if (plan.oneRowWide && within(16, plan.lastStart16))
        s.texels = 16;
    return s;
}

// Each pixel's texel pair of a row (its texel row y0, `down` words below:
// 0 or the texture's width), split into the first and the second texels:
// by the contiguous loads of the stretch from the texel row at rowAt, else
// each pair by a single 8-byte load (the gather instruction is slower than
// these on common processors). Pixels outside the texture or past the
// span's end (not in inside) read as clear texels without a load.
[[gnu::always_inline]] inline void RowPairsAvx2(const uint32_t* texels, const StretchPlanAvx2& plan,
                                                ptrdiff_t rowAt, const StretchAvx2& s, __m256i x0, __m256i y0,
                                                __m256i inside, int insideMask, ptrdiff_t down, __m256i& first,
                                                __m256i& second) {
    if (s.texels != 0) {
        const uint32_t* p = texels + rowAt + down + _mm256_cvtsi256_si32(s.start);
        const __m256i upper = _mm256_cmpgt_epi32(s.index, plan.seven);
        const auto row = [&](const uint32_t* at) __attribute__((always_inline)) {
            const auto load = [&](const uint32_t* from) __attribute__((always_inline)) {
                return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)),
                                                   s.index);
            };
            __m256i v = load(at);
            if (s.texels == 16)
                v = _mm256_blendv_epi8(v, load(at + 8), upper);
            return insideMask == -1 ? v : _mm256_and_si256(v, inside);
        };
        first = row(p);
        second = row(p + 1);
        return;
    }
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_mullo_epi32(y0, plan.rowLength), x0));
    const auto pair = [&](int lane) __attribute__((always_inline)) -> long long {
        if (insideMask != -1 && (insideMask >> (4 * lane) & 1) == 0)
            return 0;
        long long v;
        std::memcpy(&v, texels + at[lane] + down, 8);
        return v;
    };
    const __m256i p01 = _mm256_setr_epi64x(pair(0), pair(1), pair(2), pair(3));
    const __m256i p23 = _mm256_setr_epi64x(pair(4), pair(5), pair(6), pair(7));
    first = OpsAvx2::Evens32(p01, p23);
    second = OpsAvx2::Odds32(p01, p23);
}

// Texels by their own loads at the word offsets in the lanes, those of the
// lanes not in validMask read as clear.
[[gnu::always_inline]] inline __m256i TexelsAtAvx2(const uint32_t* texels, __m256i offsets, int validMask) {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    const auto texel = [&](int lane) __attribute__((always_inline)) {
        return validMask != -1 && (validMask >> (4 * lane) & 1) == 0 ? 0 : int(texels[at[lane]]);
    };
    return _mm256_setr_epi32(texel(0), texel(1), texel(2), texel(3), texel(4), texel(5), texel(6), texel(7));
}

// Columns or rows cut to [0, last], as Address clamps them.
[[gnu::always_inline]] inline __m256i CutAvx2(__m256i v, __m256i last) {
    return _mm256_max_epi32(_mm256_min_epi32(v, last), _mm256_setzero_si256());
}

// BilinearSpanAvx2's span, inlined into the loops over one span and over
// the rows of a rectangle, which sets the tint's lanes up once.
template <SpanBlend Mode, bool Tinted>
[[gnu::always_inline]] inline int WideBilinearSpan(uint32_t* dst, const uint32_t* texels, int width, int height,
                                                   int32_t tx, int32_t dtx, int32_t ty, int32_t dty, int count,
                                                   int split, int32_t ddx, int32_t ddy, const TintT<OpsAvx2>& tint,
                                                   bool clearOutside, bool clamped) {
    using O = OpsAvx2;
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(tx), _mm256_mullo_epi32(k, _mm256_set1_epi32(dtx)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(ty), _mm256_mullo_epi32(k, _mm256_set1_epi32(dty)));
    const __m256i stepX = _mm256_set1_epi32(8 * dtx), stepY = _mm256_set1_epi32(8 * dty);
    const __m256i centre = _mm256_set1_epi32(32768), minus1 = _mm256_set1_epi32(-1);
    const __m256i rowLength = _mm256_set1_epi32(width);
    const __m256i lastColumn = _mm256_set1_epi32(width - 1), lastRow = _mm256_set1_epi32(height - 1);
    const __m256i byte = _mm256_set1_epi32(255), zero = O::Zero();
    // Pixel numbers of the step, the last pixel before the second part and
    // the last of the span, and the second part's offsets.
    __m256i pixel = k;
    const __m256i lastFirst = _mm256_set1_epi32(split - 1), pixels = _mm256_set1_epi32(count);
    const __m256i offsetX = _mm256_set1_epi32(ddx), offsetY = _mm256_set1_epi32(ddy), eight = _mm256_set1_epi32(8);
    // A span along one texture row (no step down, both parts alike): every
    // step's pixels sample rows y and y + 1 alone. Where a step's texel
    // columns also lie within 8 (or 16) of the first pixel's (the last
    // pixel's where the span runs right to left), its texels come from two
    // (four) contiguous loads a row, put in place by permutes, in place of
    // the gathers. The loads start within the row and at most 9 (17)
    // texels before its end, so that they stay within it. Steps of 8/7
    // texels a pixel or more (16/7) always span more columns than that.
    const int64_t span = 7 * std::abs(int64_t(dtx));
    const bool oneRow = dty == 0 && ddy == 0 && width >= 9 && span < 8 * 65536;
    const bool oneRowWide = dty == 0 && ddy == 0 && width >= 17 && span < 16 * 65536;
    const __m256i firstLane = _mm256_set1_epi32(dtx >= 0 ? 0 : 7);
    const __m256i lastStart8 = _mm256_set1_epi32(width - 9), lastStart16 = _mm256_set1_epi32(width - 17);
    const __m256i seven = _mm256_set1_epi32(7);
    const ptrdiff_t oneRowAt = ptrdiff_t((ty - 32768) >> 16) * width;
    int i = 0;
    for (; i < count; i += 8, pixel = _mm256_add_epi32(pixel, eight)) {
        const __m256i second = _mm256_cmpgt_epi32(pixel, lastFirst);
        const __m256i px = _mm256_add_epi32(vx, _mm256_and_si256(second, offsetX));
        const __m256i py = _mm256_add_epi32(vy, _mm256_and_si256(second, offsetY));
        const __m256i fx = _mm256_sub_epi32(px, centre), fy = _mm256_sub_epi32(py, centre);
        const __m256i x0 = _mm256_srai_epi32(fx, 16), y0 = _mm256_srai_epi32(fy, 16);
        // Pixels past the span's end take no part: they are neither read
        // nor written.
        const __m256i valid = _mm256_cmpgt_epi32(pixels, pixel);
        const __m256i inside = _mm256_and_si256(
            valid,
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x0, minus1), _mm256_cmpgt_epi32(lastColumn, x0)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(y0, minus1), _mm256_cmpgt_epi32(lastRow, y0))));
        const int validMask = _mm256_movemask_epi8(valid);
        const int insideMask = _mm256_movemask_epi8(inside);
        // Pixels whose texels reach past the texture: clamped addressing
        // in the lanes where the texture is clamped both ways.
        const bool addressed = insideMask != validMask && !clearOutside;
        if (addressed && !clamped)
            break;
        vx = _mm256_add_epi32(vx, stepX);
        vy = _mm256_add_epi32(vy, stepY);
        if (insideMask == 0 && !addressed)
            continue;  // every pixel samples clear texels only
        // Each pixel's texel pair of a row by one 8-byte load, then split
        // into the first and the second texels; a pixel outside reads as
        // clear texels without a load.
        __m256i a0, a1, b0, b1;
        // The texels a step loads from a row (0: gathered instead), the
        // first column loaded and each pixel's column from it.
        int stretch = 0;
        __m256i start = zero, index = zero;
        if ((oneRow || oneRowWide) && !addressed) {
            const __m256i first = _mm256_permutevar8x32_epi32(x0, firstLane);
            // Whether every pixel inside the texture lies within n columns
            // of the start.
            const auto within = [&](int n, __m256i lastStart) {
                start = _mm256_max_epi32(_mm256_min_epi32(first, lastStart), zero);
                index = _mm256_sub_epi32(x0, start);
                const __m256i near = _mm256_cmpeq_epi32(_mm256_and_si256(index, _mm256_set1_epi32(-n)), zero);
                return _mm256_movemask_epi8(_mm256_and_si256(inside, near)) == insideMask;
            };
            if (oneRow && within(8, lastStart8))
                stretch = 8;
            else if (oneRowWide && within(16, lastStart16))
                stretch = 16;
        }
        if (addressed) {
            // Each of a pixel's four texels by its own index, the columns
            // and rows cut to the texture, as Address clamps them; pixels
            // past the span's end read nothing.
            const auto cut = [&](__m256i v, __m256i last) { return _mm256_max_epi32(_mm256_min_epi32(v, last), zero); };
            const __m256i one = _mm256_set1_epi32(1);
            const __m256i xa = cut(x0, lastColumn), xb = cut(_mm256_add_epi32(x0, one), lastColumn);
            const __m256i rowA = _mm256_mullo_epi32(cut(y0, lastRow), rowLength);
            const __m256i rowB = _mm256_mullo_epi32(cut(_mm256_add_epi32(y0, one), lastRow), rowLength);
            // Each texel by a single load, as the pairs below.
            const auto gather = [&](__m256i row, __m256i column) {
                alignas(32) int32_t at[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(row, column));
                const auto texel = [&](int lane) {
                    return validMask != -1 && (validMask >> (4 * lane) & 1) == 0 ? 0 : int(texels[at[lane]]);
                };
                return _mm256_setr_epi32(texel(0), texel(1), texel(2), texel(3), texel(4), texel(5), texel(6),
                                         texel(7));
            };
            a0 = gather(rowA, xa);
            a1 = gather(rowA, xb);
            b0 = gather(rowB, xa);
            b1 = gather(rowB, xb);
        } else if (stretch != 0) {
            // Pixels outside the texture or past the span's end read as
            // clear texels, as the masked gathers give them.
            const uint32_t* p = texels + oneRowAt + _mm256_cvtsi256_si32(start);
            const __m256i upper = _mm256_cmpgt_epi32(index, seven);
            const auto row = [&](const uint32_t* at) {
                const auto load = [&](const uint32_t* from) {
                    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)),
                                                       index);
                };
                __m256i v = load(at);
                if (stretch == 16)
                    v = _mm256_blendv_epi8(v, load(at + 8), upper);
                return insideMask == -1 ? v : _mm256_and_si256(v, inside);
            };
            a0 = row(p);
            a1 = row(p + 1);
            b0 = row(p + width);
            b1 = row(p + width + 1);
        } else {
            // Each pair by a single 8-byte load: the gather instruction
            // is slower than these on common processors.
            alignas(32) int32_t at[8];
            const __m256i pairAt = _mm256_add_epi32(_mm256_mullo_epi32(y0, rowLength), x0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), pairAt);
            const auto pair = [&](int lane, int below) -> long long {
                if (insideMask != -1 && (insideMask >> (4 * lane) & 1) == 0)
                    return 0;
                long long v;
                std::memcpy(&v, texels + at[lane] + (below ? width : 0), 8);
                return v;
            };
            const __m256i a01 = _mm256_setr_epi64x(pair(0, 0), pair(1, 0), pair(2, 0), pair(3, 0));
            const __m256i a23 = _mm256_setr_epi64x(pair(4, 0), pair(5, 0), pair(6, 0), pair(7, 0));
            const __m256i b01 = _mm256_setr_epi64x(pair(0, 1), pair(1, 1), pair(2, 1), pair(3, 1));
            const __m256i b23 = _mm256_setr_epi64x(pair(4, 1), pair(5, 1), pair(6, 1), pair(7, 1));
            a0 = O::Evens32(a01, a23);
            a1 = O::Odds32(a01, a23);
            b0 = O::Evens32(b01, b23);
            b1 = O::Odds32(b01, b23);
        }
        if (AllClearT<O>(O::Or(O::Or(a0, a1), O::Or(b0, b1))))
            continue;
        const bool opaque = AllOpaqueT<O>(O::And(O::And(a0, a1), O::And(b0, b1)));
        __m256i wxLo, wxHi, wyLo, wyHi;
        WeightLanes(_mm256_and_si256(_mm256_srai_epi32(fx, 8), byte), wxLo, wxHi);
        WeightLanes(_mm256_and_si256(_mm256_srai_epi32(fy, 8), byte), wyLo, wyHi);
        const __m256i lo = Lerp16(Lerp16(O::UnpackLo8(a0, zero), O::UnpackLo8(a1, zero), wxLo),
                                  Lerp16(O::UnpackLo8(b0, zero), O::UnpackLo8(b1, zero), wxLo), wyLo);
        const __m256i hi = Lerp16(Lerp16(O::UnpackHi8(a0, zero), O::UnpackHi8(a1, zero), wxHi),
                                  Lerp16(O::UnpackHi8(b0, zero), O::UnpackHi8(b1, zero), wxHi), wyHi);
        const auto blend = [&](__m256i before) { return BlendLanesT<O, Mode, Tinted>(before, lo, hi, opaque, tint); };
        if (validMask == -1) {
            O::Store(dst + i, blend(O::Load(dst + i)));
        } else {
            int* at32 = reinterpret_cast<int*>(dst + i);
            _mm256_maskstore_epi32(at32, valid, blend(_mm256_maskload_epi32(at32, valid)));
        }
    }
    return i < count ? i : count;
}

// The steps of a row of a rectangle from its texture rows kept in
// `shared` (see SharedRowsT), from the start of the row while they may
// take them: the row lies along texture rows ty and ty + 1, both inside
// the texture (the caller sees to it), and a step whose pixels' columns
// reach past the texture takes them as WideBilinearSpan does, as clear
// texels (clearOutside) or addressed (clamped), by those columns too; the
// pixels past the row's end, in its last step, as clear texels outside
// it, neither read nor written. Returns how many pixels it drew (count, or
// a multiple of 8); the caller draws the rest of the row by
// WideBilinearSpan. At254: see BlendSampleT.
template <SpanBlend Mode, bool Tinted, bool At254>
[[gnu::always_inline]] inline int WideSharedRow(uint32_t* dst, const uint32_t* texels, int width, int32_t tx,
                                                int32_t dtx, int32_t ty, int count, int split, int32_t ddx,
                                                const TintT<OpsAvx2>& tint, bool clearOutside, bool clamped,
                                                const SharedRowsT<OpsAvx2>& shared) {
    using O = OpsAvx2;
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i fx0 = _mm256_add_epi32(_mm256_set1_epi32(tx - 32768), _mm256_mullo_epi32(k, _mm256_set1_epi32(dtx)));
    const __m256i stepX = _mm256_set1_epi32(8 * dtx), minus1 = _mm256_set1_epi32(-1);
    const __m256i lastColumn = _mm256_set1_epi32(width - 1), byte = _mm256_set1_epi32(255), zero = O::Zero();
    const __m256i one = _mm256_set1_epi32(1), eight = _mm256_set1_epi32(8), pixels = _mm256_set1_epi32(count);
    __m256i pixel = k;
    const __m256i lastFirst = _mm256_set1_epi32(split - 1), offsetX = _mm256_set1_epi32(ddx);
    const int rowY = (ty - 32768) >> 16;
    const __m256i y0 = _mm256_set1_epi32(rowY);
    const ptrdiff_t rowAt = ptrdiff_t(rowY) * width;
    const LerpT<O> ly(uint32_t((ty - 32768) >> 8) & 255);
    const bool reach = clearOutside || clamped;
    const StretchPlanAvx2 plan(width, dtx);
    int i = 0;
    for (; i < count; i += 8, pixel = _mm256_add_epi32(pixel, eight)) {
        const __m256i fx = _mm256_add_epi32(fx0, _mm256_and_si256(_mm256_cmpgt_epi32(pixel, lastFirst), offsetX));
        const __m256i x0 = _mm256_srai_epi32(fx, 16);
        const __m256i valid = _mm256_cmpgt_epi32(pixels, pixel);
        const __m256i columns = _mm256_and_si256(
            valid, _mm256_and_si256(_mm256_cmpgt_epi32(x0, minus1), _mm256_cmpgt_epi32(lastColumn, x0)));
        const int validMask = _mm256_movemask_epi8(valid), columnsMask = _mm256_movemask_epi8(columns);
        if (columnsMask != validMask && !reach)
            break;
        fx0 = _mm256_add_epi32(fx0, stepX);
        const bool addressed = columnsMask != validMask && !clearOutside;
        // A texture row mixed along at the step's columns.
        const auto mixRow = [&](int lower, __m256i& lo, __m256i& hi) __attribute__((always_inline)) {
            __m256i p, q, wLo, wHi;
            if (addressed) {
                const __m256i row = _mm256_set1_epi32((rowY + lower) * width);
                p = TexelsAtAvx2(texels, _mm256_add_epi32(row, CutAvx2(x0, lastColumn)), validMask);
                q = TexelsAtAvx2(texels, _mm256_add_epi32(row, CutAvx2(_mm256_add_epi32(x0, one), lastColumn)),
                                 validMask);
            } else {
                const StretchAvx2 s = StretchOfAvx2(plan, x0, columns, columnsMask);
                RowPairsAvx2(texels, plan, rowAt, s, x0, y0, columns, columnsMask, lower ? width : 0, p, q);
            }
            WeightLanes(_mm256_and_si256(_mm256_srai_epi32(fx, 8), byte), wLo, wHi);
            lo = Lerp16(O::UnpackLo8(p, zero), O::UnpackLo8(q, zero), wLo);
            hi = Lerp16(O::UnpackHi8(p, zero), O::UnpackHi8(q, zero), wHi);
            return PairFlagsT<O>(p, q);
        };
        uint32_t* at = dst + i;
        SharedStepT<O, Mode, Tinted, At254>(shared, i >> 3, _mm256_srai_epi32(fx, 8), ly, tint, mixRow,
                                            [&](const auto& blend) __attribute__((always_inline)) {
                                                if (validMask == -1) {
                                                    O::Store(at, blend(O::Load(at)));
                                                } else {
                                                    int* at32 = reinterpret_cast<int*>(at);
                                                    _mm256_maskstore_epi32(
                                                        at32, valid, blend(_mm256_maskload_epi32(at32, valid)));
                                                }
                                            });
    }
    return i < count ? i : count;
}

int LerpColumnsAvx2(uint32_t* out, const uint32_t* row, const int32_t* first, const int32_t* second,
                    const uint32_t* weights, int count) {
    using O = OpsAvx2;
    const __m256i zero = O::Zero();
    const int* texels = reinterpret_cast<const int*>(row);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i p = _mm256_i32gather_epi32(texels, O::Load(reinterpret_cast<const uint32_t*>(first + i)), 4);
        const __m256i q = _mm256_i32gather_epi32(texels, O::Load(reinterpret_cast<const uint32_t*>(second + i)), 4);
        __m256i wLo, wHi;
        WeightLanes(O::Load(weights + i), wLo, wHi);
        const __m256i lo = Lerp16(O::UnpackLo8(p, zero), O::UnpackLo8(q, zero), wLo);
        const __m256i hi = Lerp16(O::UnpackHi8(p, zero), O::UnpackHi8(q, zero), wHi);
        O::Store(out + i, O::PackUs16(lo, hi));
    }
    return i;
}

int ReplaceSpanAvx2(uint32_t* dst, int count, uint32_t rgb) {
    const __m256i v = _mm256_set1_epi32(int(rgb));
    int i = 0;
    // Aligned stores from the first 32-byte boundary, four a step.
    for (; i < count && (reinterpret_cast<uintptr_t>(dst + i) & 31) != 0; ++i)
        dst[i] = rgb;
    for (; i + 32 <= count; i += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 8), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 16), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 24), v);
    }
    for (; i + 8 <= count; i += 8)
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), v);
    return i;
}

// The kernels that are the same loops over either form's ops, over this
// form (see soft_spans_wide.hpp).
template <auto...>
struct WideForm {
    using Ops = OpsAvx2;
    template <bool Reverse>
    using PartStep = PartStepAvx2<Reverse>;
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

#pragma GCC pop_options
#endif
