/*
 * Draws runs of pixels by splitting each run between up to three forms of the same arithmetic:
 * AVX2 first, SSE2 on what is left, then a per-pixel loop. The index i is the count already drawn,
 * so each form starts where the one before it stopped. Rectangle kernels go through ForRows, which
 * asks for AVX2 before it falls back to single rows. Some kernels have no per-pixel loop and
 * return their count, leaving the tail to the caller. One shared flag, set by AllowWideRowKernels,
 * can switch the AVX2 step off while the program runs.
 */
#include "framework/graphics/pixel_rows.hpp"

#include <atomic>

#include "framework/graphics/pixel_blend.hpp"

#ifdef __SSE2__
#include <emmintrin.h>

#include "framework/graphics/pixel_rows_simd.hpp"
#include "platform/draw/vector_ops.hpp"
#endif

namespace Orvo {

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Keep this condition equal to the one around the definitions in pixel_rows_avx2.cpp; if it held
// here alone, the calls would not link.
#define ORVO_ROWS_AVX2 1
// 8 pixels a step, in pixel_rows_avx2.cpp; each returns how many pixels it
// drew (a multiple of 8), the caller draws the rest.
int BlendRowAvx2(uint32_t* d, const uint32_t* s, int n);
int BlendRowTintedAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t ca, uint32_t cr, uint32_t cg, uint32_t cb);
int BlendRowOverOpaqueAvx2(uint32_t* d, const uint32_t* s, int n);
int CopyOrBlendRowOverOpaqueAvx2(uint32_t* d, const uint32_t* s, int n);
// The rectangle forms return no count, because they finish every row themselves, tail included.
void CopyOrBlendRectOverOpaqueAvx2(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h);
int FillRowBlendAvx2(uint32_t* d, int n, uint32_t rgb, uint32_t sa);
int AddRowAvx2(uint32_t* d, const uint32_t* s, int n, bool withAlpha);
void AddRectAvx2(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h);
int AddRowTintedAvx2(uint32_t* d, const uint32_t* s, int n, bool withAlpha, uint32_t fr, uint32_t fg, uint32_t fb);
int BilinearRowUnturnedAvx2(uint32_t* d, const uint32_t* s, size_t pitch, int n, uint32_t k00, uint32_t k10,
                            uint32_t k01, uint32_t k11);
int BlendTwoAccumulatorRowsAvx2(uint32_t* d, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1, int n);
int BlendFilteredSumsAvx2(uint32_t* d, const uint32_t* sums, int n);
int TintRowPremultipliedAvx2(uint32_t* d, const uint32_t* v, int n, uint32_t kR, uint32_t kG, uint32_t kB,
                             uint32_t ca, bool opaque);
int NearestRowPremultipliedAvx2(uint32_t* d, const uint32_t* words, const int* cols, int n);
#endif

namespace {

// Atomic so that it can be changed while other threads draw. A relaxed read is enough: a row that
// still sees the old value runs another form with the same result.
std::atomic<bool> gWideAllowed{true};

#ifdef ORVO_ROWS_AVX2
// Found once at start-up, so that asking costs a row nothing.
const bool gAvx2 = [] {
    // This runs during static initialisation, so the processor data is filled in before it is
    // queried. Until then gAvx2 reads as false, and a kernel called that early takes the narrower
    // forms.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

inline bool UseAvx2() {
    return gAvx2 && gWideAllowed.load(std::memory_order_relaxed);
}
#endif



#ifdef __SSE2__
using Platform::OpsSse2;
#endif

}  // namespace

void AllowWideRowKernels(bool allowed) {
    gWideAllowed.store(allowed);
}

// Each kernel: the widest vector form available draws what it can, the
// per-pixel form the rest.
#ifdef ORVO_ROWS_AVX2
#define ORVO_WIDE(call) (UseAvx2() ? (call) : 0)
#else
// Zero means no pixels drawn, so i starts at 0 and the next form takes the whole run.
#define ORVO_WIDE(call) 0
#endif
// The wide form of a whole-rectangle kernel, or nothing to call.
#ifdef ORVO_ROWS_AVX2
#define ORVO_WIDE_RECT(fn) (fn)
#else
// ForRows still needs an argument here, but its only call of it is compiled out under the same
// condition.
#define ORVO_WIDE_RECT(fn) (nullptr)
#endif
#ifdef __SSE2__
#define ORVO_SSE2(call) (call)
#else
#define ORVO_SSE2(call) 0
#endif

// With AVX2 on and n = 15, the wide form can take 8 pixels, the SSE2 form 4 of the remaining 7,
// and the loop the last 3.
void BlendRow(uint32_t* d, const uint32_t* s, int n) {
    const BlendTables& t = GetBlendTables();
    int i = ORVO_WIDE(BlendRowAvx2(d, s, n));
    if (n - i >= 4)
        i += ORVO_SSE2(BlendRowT<OpsSse2>(d + i, s + i, n - i, t));
    for (; i < n; ++i) {
        const uint32_t a = s[i] >> 24;
        // Alpha 0 would blend to d unchanged (weight 0 leaves d * 256 / 256), so the test only
        // saves work.
        if (a)
            d[i] = BlendNormal(d[i], s[i], a, t);
    }
}

void BlendRowTinted(uint32_t* d, const uint32_t* s, int n, uint32_t ca, uint32_t cr, uint32_t cg, uint32_t cb) {
    const BlendTables& t = GetBlendTables();
    int i = ORVO_WIDE(BlendRowTintedAvx2(d, s, n, ca, cr, cg, cb));
    if (n - i >= 4)
        i += ORVO_SSE2(BlendRowTintedT<OpsSse2>(d + i, s + i, n - i, ca, cr, cg, cb, t));
    for (; i < n; ++i) {
        // The product is at most 255 * 255 = 65025 for ca up to 255, inside the range of Div255.
        // The test below looks at the scaled alpha, as a visible source pixel can round away: ca =
        // 1 and source alpha 200 give 200 / 255 = 0.
        const uint32_t a = Div255(ca * (s[i] >> 24));
        if (a)
            d[i] = BlendNormal(d[i], ScaleRgb3(s[i], cr, cg, cb), a, t);
    }
}

void BlendRowOverOpaque(uint32_t* d, const uint32_t* s, int n) {
    int i = ORVO_WIDE(BlendRowOverOpaqueAvx2(d, s, n));
    if (n - i >= 4)
        i += ORVO_SSE2(BlendRowOverOpaqueT<OpsSse2>(d + i, s + i, n - i));
    // No alpha is special here: alpha 0 still sets d's alpha to 255, and alpha 255 still mixes, so
    // 255 over 0 gives 255 * 255 / 256 = 254. CopyOrBlendRowOverOpaque is the kernel that skips
    // and copies.
    for (; i < n; ++i)
        d[i] = BlendOverOpaque(d[i], s[i], s[i] >> 24);
}

// h rows a pitch apart: all in one call of the wide form where it runs,
// otherwise row by row.
template <typename Wide, typename Row>
void ForRows(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h, [[maybe_unused]] Wide wide,
             Row row) {
#ifdef ORVO_ROWS_AVX2
    // The return relies on wide having drawn all n pixels of all h rows; nothing here draws a
    // remainder.
    if (UseAvx2()) {
        wide(d, dPitch, s, sPitch, n, h);
        return;
    }
#endif
    for (int j = 0; j < h; ++j)
        row(d + size_t(j) * dPitch, s + size_t(j) * sPitch, n);
}

void CopyOrBlendRectOverOpaque(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h) {
    ForRows(d, dPitch, s, sPitch, n, h, ORVO_WIDE_RECT(CopyOrBlendRectOverOpaqueAvx2), CopyOrBlendRowOverOpaque);
}

void CopyOrBlendRowOverOpaque(uint32_t* d, const uint32_t* s, int n) {
    int i = ORVO_WIDE(CopyOrBlendRowOverOpaqueAvx2(d, s, n));
    if (n - i >= 4)
        i += ORVO_SSE2(CopyOrBlendRowOverOpaqueT<OpsSse2>(d + i, s + i, n - i));
    for (; i < n; ++i)
        CopyOrBlendOverOpaque(d[i], s[i]);
}

// sa is the same for the whole row, but the result alpha and weight still depend on each
// destination pixel's own alpha, so the tables are consulted per pixel where d is not opaque.
void FillRowBlend(uint32_t* d, int n, uint32_t rgb, uint32_t sa) {
    const BlendTables& t = GetBlendTables();
    int i = ORVO_WIDE(FillRowBlendAvx2(d, n, rgb, sa));
    if (n - i >= 4)
        i += ORVO_SSE2(FillRowBlendT<OpsSse2>(d + i, n - i, rgb, sa, t));
    for (; i < n; ++i)
        d[i] = BlendNormal(d[i], rgb, sa, t);
}

void AddRow(uint32_t* d, const uint32_t* s, int n, bool withAlpha) {
    int i = ORVO_WIDE(AddRowAvx2(d, s, n, withAlpha));
    if (n - i >= 4)
        i += ORVO_SSE2(AddRowT<OpsSse2>(d + i, s + i, n - i, withAlpha));
    for (; i < n; ++i) {
        const uint32_t p = s[i];
        // 256 lets one formula serve both cases, since (c * 256) >> 8 is exactly c. A real alpha
        // of 255 comes out slightly lower: (255 * 255) >> 8 = 254.
        const uint32_t a = withAlpha ? (p >> 24) : 256;
        d[i] = AddPixel(d[i], (((p >> 16) & 0xFF) * a) >> 8, (((p >> 8) & 0xFF) * a) >> 8, ((p & 0xFF) * a) >> 8);
    }
}

void AddRect(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h) {
    // ForRows calls its row function with three arguments, so the lambda fixes withAlpha to false.
    ForRows(d, dPitch, s, sPitch, n, h, ORVO_WIDE_RECT(AddRectAvx2),
            [](uint32_t* row, const uint32_t* from, int count) { AddRow(row, from, count, false); });
}

void AddRowTinted(uint32_t* d, const uint32_t* s, int n, bool withAlpha, uint32_t fr, uint32_t fg, uint32_t fb) {
    int i = ORVO_WIDE(AddRowTintedAvx2(d, s, n, withAlpha, fr, fg, fb));
    if (n - i >= 4)
        i += ORVO_SSE2(AddRowTintedT<OpsSse2>(d + i, s + i, n - i, withAlpha, fr, fg, fb));
    for (; i < n; ++i) {
        const uint32_t p = s[i];
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (withAlpha) {
            const uint32_t a = p >> 24;
            // Both factors are divided out in one shift, because truncating twice would lose more:
            // r = 3, fr = 128, a = 171 gives 65664 >> 16 = 1, while (3 * 128) >> 8 = 1 followed by
            // (1 * 171) >> 8 gives 0.
            d[i] = AddPixel(d[i], (r * fr * a) >> 16, (g * fg * a) >> 16, (b * fb * a) >> 16);
        } else {
            d[i] = AddPixel(d[i], (r * fr) >> 8, (g * fg) >> 8, (b * fb) >> 8);
        }
    }
}

// The kernels below exist only in vector forms; without vector support
// their callers draw every pixel themselves.
#ifdef __SSE2__
int BilinearRowUnturned(uint32_t* d, const uint32_t* s, size_t pitch, int n, uint32_t fu, uint32_t fv) {
    // The area weights, as in every other bilinear sample of the blit.
    const uint32_t k00 = ((65536 - fu) * (65536 - fv)) >> 16;
    // The fractions are odd, so at least 1, which keeps the largest product of the four at 65535 *
    // 65535, within 32 bits; two zero fractions would make k00 wrap to 0. Each weight is truncated
    // separately, so the sum can fall short of 65536: fu = fv = 32769 gives 16383 three times and
    // 16385, together 65534.
    const uint32_t k10 = (fu * (65536 - fv)) >> 16;
    const uint32_t k01 = ((65536 - fu) * fv) >> 16;
    const uint32_t k11 = (fu * fv) >> 16;
    // Rows are short and their callers pad the last pixels out to a whole
    // step, so the widest form available does all of a row alone.
#ifdef ORVO_ROWS_AVX2
    if (UseAvx2())
        return BilinearRowUnturnedAvx2(d, s, pitch, n, k00, k10, k01, k11);
#endif
    // An early stop of either form goes straight back to the caller; the other form is not tried
    // on the rest.
    return BilinearRowUnturnedT<OpsSse2>(d, s, pitch, n, k00, k10, k01, k11);
}

int BlendTwoAccumulatorRows(uint32_t* d, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1, int n) {
    int i = ORVO_WIDE(BlendTwoAccumulatorRowsAvx2(d, h0, w0, h1, w1, n));
    // The accumulators hold four values per pixel, so after 8 pixels the SSE2 form starts 32
    // values on in both rows.
    i += BlendTwoAccumulatorRowsT<OpsSse2>(d + i, h0 + size_t(i) * 4, w0, h1 + size_t(i) * 4, w1, n - i);
    return i;
}

int BlendFilteredSums(uint32_t* d, const uint32_t* sums, int n) {
    int i = ORVO_WIDE(BlendFilteredSumsAvx2(d, sums, n));
    // sums advances by four per pixel and d by one.
    i += BlendFilteredSumsT<OpsSse2>(d + i, sums + size_t(i) * 4, n - i);
    return i;
}

int TintRowPremultiplied(uint32_t* d, const uint32_t* v, int n, uint32_t kR, uint32_t kG, uint32_t kB, uint32_t ca,
                         bool opaque) {
    int i = ORVO_WIDE(TintRowPremultipliedAvx2(d, v, n, kR, kG, kB, ca, opaque));
    i += TintRowPremultipliedT<OpsSse2>(d + i, v + i, n - i, kR, kG, kB, ca, opaque);
    return i;
}

int NearestRowPremultiplied(uint32_t* d, const uint32_t* words, const int* cols, int n) {
    int i = ORVO_WIDE(NearestRowPremultipliedAvx2(d, words, cols, n));
    // Only d and cols move on. The entries of cols are indices from the start of words, so
    // shifting words as well would sample the wrong pixels.
    i += NearestRowPremultipliedT<OpsSse2>(d + i, words, cols + i, n - i);
    return i;
}

// Works on 16-bit lanes, 8 pixels a step, and returns n rounded down to a multiple of 8: n = 21
// gives 16. Groups skipped as fully transparent count as drawn.
int NearestRowPremultiplied16(uint16_t* d, const uint32_t* words, const int* cols, int n, const uint32_t (&m)[3]) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), whole = _mm_set1_epi16(256);
    const __m128i masks[3] = {_mm_set1_epi16(short(m[0])), _mm_set1_epi16(short(m[1])), _mm_set1_epi16(short(m[2]))};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint32_t w[8];
        for (int k = 0; k < 8; ++k)
            w[k] = words[cols[i + k]];
        // _mm_set_epi16 takes the highest lane first, so w[7] leads and pixel 0 lands in the
        // lowest lane, matching the order of d in memory.
        const auto lanes = [&](int shift, uint32_t mask) {
            return _mm_set_epi16(short((w[7] >> shift) & mask), short((w[6] >> shift) & mask),
                                 short((w[5] >> shift) & mask), short((w[4] >> shift) & mask),
                                 short((w[3] >> shift) & mask), short((w[2] >> shift) & mask),
                                 short((w[1] >> shift) & mask), short((w[0] >> shift) & mask));
        };
        const __m128i sa = lanes(24, 0xFF);
        // Lanes of alpha 0 become all ones. The byte mask 0xFFFF below means all eight are, and d
        // is then neither read nor written.
        const __m128i skip = _mm_cmpeq_epi16(sa, zero);
        if (_mm_movemask_epi8(skip) == 0xFFFF)
            continue;
        __m128i* at = reinterpret_cast<__m128i*>(d + i);
        const __m128i v = lanes(0, 0xFFFF);
        // Opaque words leave nothing of d: (x * 1) >> 8 keeps no bit of a
        // channel of 8 bits or fewer at its place.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(sa, full)) == 0xFFFF) {
            _mm_storeu_si128(at, v);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(at);
        // Runs from 1 to 256, which fits a 16-bit lane.
        const __m128i ia = _mm_sub_epi16(whole, sa);
        __m128i out = v;
        for (const __m128i& mask : masks) {
            // (x * ia) >> 8 from the high and low halves of the product,
            // which stays below 2^24.
            const __m128i x = _mm_and_si128(dv, mask);
            // For a red mask of 0xF800, x = 0xF800 and ia = 128 the product is 0x7C0000: the high
            // half 0x7C moves up to 0x7C00 and the low half adds nothing.
            const __m128i kept = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(x, ia), 8),
                                              _mm_srli_epi16(_mm_mullo_epi16(x, ia), 8));
            // Masking again drops the fraction bits that slid below the channel (0x7C00 becomes
            // 0x7800); otherwise they would add into the channel beneath.
            out = _mm_add_epi16(out, _mm_and_si128(kept, mask));
        }
        // Transparent lanes take the old pixel back, since out has v added even where alpha is 0.
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, out)));
    }
    return i;
}
#else
// The signatures match the vector versions, so callers compile unchanged and handle a count of 0
// like any other short count.
int NearestRowPremultiplied16(uint16_t*, const uint32_t*, const int*, int, const uint32_t (&)[3]) {
    return 0;
}

int BilinearRowUnturned(uint32_t*, const uint32_t*, size_t, int, uint32_t, uint32_t) {
    return 0;
}

int BlendTwoAccumulatorRows(uint32_t*, const uint16_t*, uint32_t, const uint16_t*, uint32_t, int) {
    return 0;
}

int BlendFilteredSums(uint32_t*, const uint32_t*, int) {
    return 0;
}

int TintRowPremultiplied(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t, uint32_t, bool) {
    return 0;
}

int NearestRowPremultiplied(uint32_t*, const uint32_t*, const int*, int) {
    return 0;
}
#endif

}  // namespace Orvo
