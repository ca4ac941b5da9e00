// The 8-pixel (AVX2) forms of the row kernels. Only the functions defined
// after the target switch below use AVX2; pixel_rows.cpp calls them only on
// processors that have it.
#include <cstddef>
#include <cstdint>

#include "framework/graphics/pixel_blend.hpp"

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "framework/graphics/pixel_rows_simd.hpp"
#include "platform/draw/vector_ops.hpp"
#include "platform/draw/vector_ops_avx2.hpp"

namespace Orvo {

using Platform::OpsAvx2;
using Platform::OpsSse2;

// The loop is the shared template run with the AVX2 operations. For n = 21 it draws at most 16
// pixels, and BlendRow carries on from the returned count.
int BlendRowAvx2(uint32_t* d, const uint32_t* s, int n) {
    return BlendRowT<OpsAvx2>(d, s, n, GetBlendTables());
}

int BlendRowTintedAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t ca, uint32_t cr, uint32_t cg, uint32_t cb) {
    return BlendRowTintedT<OpsAvx2>(d, s, n, ca, cr, cg, cb, GetBlendTables());
}

int BlendRowOverOpaqueAvx2(uint32_t* d, const uint32_t* s, int n) {
    return BlendRowOverOpaqueT<OpsAvx2>(d, s, n);
}

int CopyOrBlendRowOverOpaqueAvx2(uint32_t* d, const uint32_t* s, int n) {
    return CopyOrBlendRowOverOpaqueT<OpsAvx2>(d, s, n);
}

// Draws whole rows, because ForRows returns straight after this call. A row of 13 pixels can go as
// 8 by AVX2, 4 by SSE2 and 1 singly.
void CopyOrBlendRectOverOpaqueAvx2(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h) {
    for (int j = 0; j < h; ++j, d += dPitch, s += sPitch) {
        // The next row's destination lies a screen width further on, a step
        // the processor's own prefetching does not foresee: its first and
        // last cache lines are asked for now (all of a narrow sprite's row).
        if (j + 1 < h) {
            // The last row has no successor to fetch, hence the test. A prefetch is only a hint
            // and changes no data. With 64-byte cache lines, a row of up to 16 pixels touches at
            // most two lines, so these two requests cover it.
            _mm_prefetch(reinterpret_cast<const char*>(d + dPitch), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(d + dPitch + n - 1), _MM_HINT_T0);
        }
        int i = CopyOrBlendRowOverOpaqueT<OpsAvx2>(d, s, n);
        if (n - i >= 4)
            i += CopyOrBlendRowOverOpaqueT<OpsSse2>(d + i, s + i, n - i);
        for (; i < n; ++i)
            CopyOrBlendOverOpaque(d[i], s[i]);
    }
}

int FillRowBlendAvx2(uint32_t* d, int n, uint32_t rgb, uint32_t sa) {
    return FillRowBlendT<OpsAvx2>(d, n, rgb, sa, GetBlendTables());
}

int AddRowAvx2(uint32_t* d, const uint32_t* s, int n, bool withAlpha) {
    return AddRowT<OpsAvx2>(d, s, n, withAlpha);
}

// The same three steps as the copying rectangle, using the additive template that takes no alpha.
void AddRectAvx2(uint32_t* d, size_t dPitch, const uint32_t* s, size_t sPitch, int n, int h) {
    for (int j = 0; j < h; ++j, d += dPitch, s += sPitch) {
        int i = AddRowPlainT<OpsAvx2>(d, s, n);
        if (n - i >= 4)
            i += AddRowPlainT<OpsSse2>(d + i, s + i, n - i);
        // The channels are added as they are, which equals AddRow without alpha, where the factor
        // 256 cancels against the shift by 8.
        for (; i < n; ++i)
            d[i] = AddPixel(d[i], (s[i] >> 16) & 0xFF, (s[i] >> 8) & 0xFF, s[i] & 0xFF);
    }
}

int AddRowTintedAvx2(uint32_t* d, const uint32_t* s, int n, bool withAlpha, uint32_t fr, uint32_t fg, uint32_t fb) {
    return AddRowTintedT<OpsAvx2>(d, s, n, withAlpha, fr, fg, fb);
}

// The weights arrive already computed, so both vector widths share the same rounding. The count
// can stop well short of n, at a partly covered sample over a destination that is not opaque.
int BilinearRowUnturnedAvx2(uint32_t* d, const uint32_t* s, size_t pitch, int n, uint32_t k00, uint32_t k10,
                            uint32_t k01, uint32_t k11) {
    return BilinearRowUnturnedT<OpsAvx2>(d, s, pitch, n, k00, k10, k01, k11);
}

int BlendTwoAccumulatorRowsAvx2(uint32_t* d, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1, int n) {
    return BlendTwoAccumulatorRowsT<OpsAvx2>(d, h0, w0, h1, w1, n);
}

int BlendFilteredSumsAvx2(uint32_t* d, const uint32_t* sums, int n) {
    return BlendFilteredSumsT<OpsAvx2>(d, sums, n);
}

// The count goes back to TintRowPremultiplied, which offers the remainder to the SSE2 form.
int TintRowPremultipliedAvx2(uint32_t* d, const uint32_t* v, int n, uint32_t kR, uint32_t kG, uint32_t kB,
                             uint32_t ca, bool opaque) {
    return TintRowPremultipliedT<OpsAvx2>(d, v, n, kR, kG, kB, ca, opaque);
}

// cols picks from words in any order, so each index must be valid for words; d alone is written in
// sequence.
int NearestRowPremultipliedAvx2(uint32_t* d, const uint32_t* words, const int* cols, int n) {
    return NearestRowPremultipliedT<OpsAvx2>(d, words, cols, n);
}

}  // namespace Orvo

#pragma GCC pop_options
#endif
