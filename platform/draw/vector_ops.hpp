// The vector operations the row kernels of the 2D drawing and of the
// software 3D device are written over: 4 pixels a step in SSE2 registers
// (here) or 8 in AVX2 ones (vector_ops_avx2.hpp). Internal linkage in each
// file that includes it, so that no copy built for AVX2 stands in for
// another.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace Platform {
namespace {

struct OpsSse2 {
    using V = __m128i;
    static constexpr int kPixels = 4;
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V Set1x16(uint16_t v) { return _mm_set1_epi16(short(v)); }
    static V Set1x32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static V Set1x64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V AndNot(V mask, V b) { return _mm_andnot_si128(mask, b); }
    static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    // The 32-bit elements of a then b at even (odd) places, in order.
    static V Evens32(V a, V b) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), 0x88));
    }
    static V Odds32(V a, V b) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), 0xDD));
    }
    // One register of 16 bytes at p; the wide form fills its upper lane
    // from laneStride elements further on.
    template <typename T>
    static V LoadLanes(const T* p, size_t) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V PackS32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    // base[idx[0]] .. base[idx[3]].
    static V Gather32(const uint32_t* base, const int* idx) {
        return _mm_set_epi32(int(base[idx[3]]), int(base[idx[2]]), int(base[idx[1]]), int(base[idx[0]]));
    }
    static V CmpGt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static bool AllTrue(V m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V Srli16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Srli32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V AddSatU8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SubSatU8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm_sub_epi8(a, b); }
    // All ones in each byte of a that is greater than b's (as signed bytes).
    static V CmpGt8(V a, V b) { return _mm_cmpgt_epi8(a, b); }
    // (a + b + 1) >> 1 per byte.
    static V AvgU8(V a, V b) { return _mm_avg_epu8(a, b); }
    // Each pixel's alpha lane (of 16-bit channels) copied into its four lanes.
    static V BroadcastAlpha16(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
    // The alpha of each pixel of the low (AlphaHighLo) or high (AlphaHighHi)
    // half of packed pixels, times 256, in the four 16-bit lanes of the pixel
    // as UnpackLo8 / UnpackHi8 lay them out.
    static V AlphaHighLo(V v) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpacklo_epi8(Zero(), v), 0xFF), 0xFF);
    }
    static V AlphaHighHi(V v) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpackhi_epi8(Zero(), v), 0xFF), 0xFF);
    }
    // The pixels of the low (Lo) or high (Hi) half of packed pixels as 16-bit
    // lanes laid out as UnpackLo8 / UnpackHi8 lay them out: their colour
    // with alpha 0 (b, g, r, 0), or with blue moved to alpha (0, g, r, b).
    static V ColourLanesLo(V v) { return _mm_unpacklo_epi8(_mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)), Zero()); }
    static V ColourLanesHi(V v) { return _mm_unpackhi_epi8(_mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)), Zero()); }
    static V BlueToAlphaLanesLo(V v) { return _mm_unpacklo_epi8(BlueToAlphaByte(v), Zero()); }
    static V BlueToAlphaLanesHi(V v) { return _mm_unpackhi_epi8(BlueToAlphaByte(v), Zero()); }
    static V BlueToAlphaByte(V v) {
        return _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(0x00FFFF00)), _mm_slli_epi32(v, 24));
    }
    // mask ? a : b, per bit (masks are whole lanes).
    static V Select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    // The 32-bit lanes in reverse order.
    static V Reverse32(V v) { return _mm_shuffle_epi32(v, 0x1B); }
#ifdef __wasm_simd128__
    // (a b + 0x4000) >> 15 per 16-bit lane, rounded as SSSE3's pmulhrsw: one
    // instruction in WebAssembly (saturating only for -32768 times -32768).
    static V MulHrs16(V a, V b) { return wasm_i16x8_q15mulr_sat(a, b); }
#endif
};

}  // namespace
}  // namespace Platform
#endif
