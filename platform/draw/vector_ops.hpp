// The vector operations the row kernels of the 2D drawing and of the
// software 3D device are written over: 4 pixels a step in SSE2 registers
// (here), 8 in AVX2 ones (vector_ops_avx2.hpp) or, in the browser, 8 in two
// WebAssembly vectors (OpsWasm8, here). Internal linkage in each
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
    // Mulhi16 is two 32-bit products and a shuffle in WebAssembly: the
    // kernels divide by 255 and 257 by shifts and adds instead.
    static constexpr bool kSlowMulhi16 = true;
    // (a b + 0x4000) >> 15 per 16-bit lane, rounded as SSSE3's pmulhrsw: one
    // instruction in WebAssembly (saturating only for -32768 times -32768).
    static V MulHrs16(V a, V b) { return wasm_i16x8_q15mulr_sat(a, b); }
#endif
};

#ifdef __wasm_simd128__
// 8 pixels a step in the browser: two 128-bit WebAssembly vectors, each
// worked as OpsSse2 works its one. The pixels of a step lie as AVX2's two
// halves hold them (0-3 in lo, 4-7 in hi; unpacking and packing within each
// half), so the 8-pixel kernels written for that layout compute the same
// here. A step's two halves are independent instructions, which the
// browser's compiler to machine code can interleave. No MulHrs16: the
// kernels' lerps by two 16-bit multiplies take the browser fewer
// instructions than by WebAssembly's rounding multiply, which it corrects
// for the one product that saturates.
struct OpsWasm8 {
    struct V {
        __m128i lo, hi;
    };
    using H = OpsSse2;
    static constexpr int kPixels = 8;
    static constexpr bool kSlowMulhi16 = H::kSlowMulhi16;
    static V Load(const uint32_t* p) { return {H::Load(p), H::Load(p + 4)}; }
    static void Store(uint32_t* p, V v) {
        H::Store(p, v.lo);
        H::Store(p + 4, v.hi);
    }
    static V Zero() { return {H::Zero(), H::Zero()}; }
    static V UnpackLo8(V a, V b) { return {H::UnpackLo8(a.lo, b.lo), H::UnpackLo8(a.hi, b.hi)}; }
    static V UnpackHi8(V a, V b) { return {H::UnpackHi8(a.lo, b.lo), H::UnpackHi8(a.hi, b.hi)}; }
    static V PackUs16(V a, V b) { return {H::PackUs16(a.lo, b.lo), H::PackUs16(a.hi, b.hi)}; }
    static V Set1x16(uint16_t v) { return Both(H::Set1x16(v)); }
    static V Set1x32(uint32_t v) { return Both(H::Set1x32(v)); }
    static V Set1x64(uint64_t v) { return Both(H::Set1x64(v)); }
    static V And(V a, V b) { return {H::And(a.lo, b.lo), H::And(a.hi, b.hi)}; }
    static V Or(V a, V b) { return {H::Or(a.lo, b.lo), H::Or(a.hi, b.hi)}; }
    static V AndNot(V mask, V b) { return {H::AndNot(mask.lo, b.lo), H::AndNot(mask.hi, b.hi)}; }
    static V CmpEq32(V a, V b) { return {H::CmpEq32(a.lo, b.lo), H::CmpEq32(a.hi, b.hi)}; }
    static V CmpEq16(V a, V b) { return {H::CmpEq16(a.lo, b.lo), H::CmpEq16(a.hi, b.hi)}; }
    // The 32-bit elements of a then b at even (odd) places, in order.
    static V Evens32(V a, V b) { return {H::Evens32(a.lo, a.hi), H::Evens32(b.lo, b.hi)}; }
    static V Odds32(V a, V b) { return {H::Odds32(a.lo, a.hi), H::Odds32(b.lo, b.hi)}; }
    // Whether every lane of a comparison's mask is set: one test of both
    // halves.
    static bool AllTrue(V m) { return wasm_i8x16_all_true(H::And(m.lo, m.hi)); }
    // Whether every bit of mask is set in v, and whether none is.
    static bool AllBitsSet(V v, V mask) {
        return !wasm_v128_any_true(H::Or(wasm_v128_andnot(mask.lo, v.lo), wasm_v128_andnot(mask.hi, v.hi)));
    }
    static bool NoBitsSet(V v, V mask) { return !wasm_v128_any_true(H::Or(H::And(v.lo, mask.lo), H::And(v.hi, mask.hi))); }
    static V Add16(V a, V b) { return {H::Add16(a.lo, b.lo), H::Add16(a.hi, b.hi)}; }
    static V Sub16(V a, V b) { return {H::Sub16(a.lo, b.lo), H::Sub16(a.hi, b.hi)}; }
    static V Mullo16(V a, V b) { return {H::Mullo16(a.lo, b.lo), H::Mullo16(a.hi, b.hi)}; }
    static V Mulhi16(V a, V b) { return {H::Mulhi16(a.lo, b.lo), H::Mulhi16(a.hi, b.hi)}; }
    static V Srli16(V a, int n) { return {H::Srli16(a.lo, n), H::Srli16(a.hi, n)}; }
    static V Srli32(V a, int n) { return {H::Srli32(a.lo, n), H::Srli32(a.hi, n)}; }
    static V AddSatU8(V a, V b) { return {H::AddSatU8(a.lo, b.lo), H::AddSatU8(a.hi, b.hi)}; }
    static V SubSatU8(V a, V b) { return {H::SubSatU8(a.lo, b.lo), H::SubSatU8(a.hi, b.hi)}; }
    static V Add8(V a, V b) { return {H::Add8(a.lo, b.lo), H::Add8(a.hi, b.hi)}; }
    static V Sub8(V a, V b) { return {H::Sub8(a.lo, b.lo), H::Sub8(a.hi, b.hi)}; }
    // All ones in each byte of a that is greater than b's (as signed bytes).
    // The kernels ask whether 0 is greater (a byte's top bit set), which the
    // compiler would turn into an arithmetic shift of bytes: WebAssembly's
    // takes the browser several instructions where the comparison takes
    // one. An empty assembly statement hides a's value from the compiler.
    static V CmpGt8(V a, V b) {
        __asm__("" : "+r"(a.lo));
        __asm__("" : "+r"(a.hi));
        return {H::CmpGt8(a.lo, b.lo), H::CmpGt8(a.hi, b.hi)};
    }
    static V AvgU8(V a, V b) { return {H::AvgU8(a.lo, b.lo), H::AvgU8(a.hi, b.hi)}; }
    static V BroadcastAlpha16(V v) { return {H::BroadcastAlpha16(v.lo), H::BroadcastAlpha16(v.hi)}; }
    static V Select(V mask, V a, V b) { return {H::Select(mask.lo, a.lo, b.lo), H::Select(mask.hi, a.hi, b.hi)}; }
    // The 32-bit lanes in reverse order.
    static V Reverse32(V v) { return {H::Reverse32(v.hi), H::Reverse32(v.lo)}; }

private:
    static V Both(__m128i v) { return {v, v}; }
};
#endif

}  // namespace
}  // namespace Platform
#endif
