// The AVX2 form of the vector operations of vector_ops.hpp, 8 pixels a
// step. Include only between a GCC target("avx2") switch and its end, in a
// file whose functions run only on processors that have AVX2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace Platform {
namespace {

struct OpsAvx2 {
    using V = __m256i;
    static constexpr int kPixels = 8;
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Zero() { return _mm256_setzero_si256(); }
    // Unpacking and packing work within each 128-bit half; a pack after an
    // unpack puts the pixels back in their order.
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V Set1x16(uint16_t v) { return _mm256_set1_epi16(short(v)); }
    static V Set1x32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static V Set1x64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V AndNot(V mask, V b) { return _mm256_andnot_si256(mask, b); }
    static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V CmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    // The 32-bit elements of a then b at even (odd) places, in order.
    static V Evens32(V a, V b) {
        const V v = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
        return _mm256_permute4x64_epi64(v, 0xD8);
    }
    static V Odds32(V a, V b) {
        const V v = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xDD));
        return _mm256_permute4x64_epi64(v, 0xD8);
    }
    // 16 bytes at p in the lower lane, 16 bytes laneStride elements on in
    // the upper: each lane then works as the 4-pixel form does.
    template <typename T>
    static V LoadLanes(const T* p, size_t laneStride) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + laneStride));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V PackS32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    // base[idx[0]] .. base[idx[7]], by single loads: the gather
    // instruction is slower than these on common processors.
    static V Gather32(const uint32_t* base, const int* idx) {
        return _mm256_setr_epi32(int(base[idx[0]]), int(base[idx[1]]), int(base[idx[2]]), int(base[idx[3]]),
                                 int(base[idx[4]]), int(base[idx[5]]), int(base[idx[6]]), int(base[idx[7]]));
    }
    static V CmpGt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static bool AllTrue(V m) { return _mm256_movemask_epi8(m) == -1; }
    // Whether every bit of mask is set in v, and whether none is.
    static bool AllBitsSet(V v, V mask) { return _mm256_testc_si256(v, mask) != 0; }
    static bool NoBitsSet(V v, V mask) { return _mm256_testz_si256(v, mask) != 0; }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V Srli16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Srli32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V AddSatU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SubSatU8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
    // All ones in each byte of a that is greater than b's (as signed bytes).
    static V CmpGt8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
    // (a + b + 1) >> 1 per byte.
    static V AvgU8(V a, V b) { return _mm256_avg_epu8(a, b); }
    // (a b + 0x4000) >> 15 per signed 16-bit lane.
    static V MulHrs16(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    static V BroadcastAlpha16(V v) {
        // Bytes 6 and 14 (the alpha of each pixel) into every lane of their
        // pixel, the high bytes zero.
        const V pick = _mm256_setr_epi8(6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1, 6, -1, 6, -1, 6,
                                        -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1);
        return _mm256_shuffle_epi8(v, pick);
    }
    // See OpsSse2; one byte shuffle each.
    static V AlphaHighLo(V v) {
        const V pick = _mm256_setr_epi8(-1, 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1,
                                        3, -1, 7, -1, 7, -1, 7, -1, 7);
        return _mm256_shuffle_epi8(v, pick);
    }
    static V AlphaHighHi(V v) {
        const V pick = _mm256_setr_epi8(-1, 11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11,
                                        -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15);
        return _mm256_shuffle_epi8(v, pick);
    }
    static V ColourLanesLo(V v) {
        const V pick = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, -1, -1, 4, -1, 5, -1, 6, -1, -1, -1,
                                        0, -1, 1, -1, 2, -1, -1, -1, 4, -1, 5, -1, 6, -1, -1, -1);
        return _mm256_shuffle_epi8(v, pick);
    }
    static V ColourLanesHi(V v) {
        const V pick = _mm256_setr_epi8(8, -1, 9, -1, 10, -1, -1, -1, 12, -1, 13, -1, 14, -1, -1, -1,
                                        8, -1, 9, -1, 10, -1, -1, -1, 12, -1, 13, -1, 14, -1, -1, -1);
        return _mm256_shuffle_epi8(v, pick);
    }
    static V BlueToAlphaLanesLo(V v) {
        const V pick = _mm256_setr_epi8(-1, -1, 1, -1, 2, -1, 0, -1, -1, -1, 5, -1, 6, -1, 4, -1,
                                        -1, -1, 1, -1, 2, -1, 0, -1, -1, -1, 5, -1, 6, -1, 4, -1);
        return _mm256_shuffle_epi8(v, pick);
    }
    static V BlueToAlphaLanesHi(V v) {
        const V pick = _mm256_setr_epi8(-1, -1, 9, -1, 10, -1, 8, -1, -1, -1, 13, -1, 14, -1, 12, -1,
                                        -1, -1, 9, -1, 10, -1, 8, -1, -1, -1, 13, -1, 14, -1, 12, -1);
        return _mm256_shuffle_epi8(v, pick);
    }
    static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    // The 32-bit lanes in reverse order.
    static V Reverse32(V v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }
};

}  // namespace
}  // namespace Platform
