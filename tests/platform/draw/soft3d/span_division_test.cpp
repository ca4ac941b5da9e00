// The span kernels divide by 255 (a blend) and by 257 (a tint) with the
// processor's 16-bit high multiply, or, for a vector set without a fast one
// (the browser's), with shifts and adds. Both forms must give every value
// the kernels can hand them the same lanes, or the page would draw other
// pixels than the native program: checked here for every such value, both
// forms against the arithmetic they stand for.
#include "platform/draw/vector_ops.hpp"

#include "platform/draw/soft3d/soft_spans_simd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)

namespace Platform {
namespace {

// OpsSse2 as the browser's vector sets declare themselves.
struct OpsSse2ByShifts : OpsSse2 {
    static constexpr bool kSlowMulhi16 = true;
};

static_assert(kSlowMulhi16T<OpsSse2ByShifts>);

// Eight 16-bit lanes from values[0..7], and back.
__m128i Lanes(const uint16_t* values) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values)); }

void Read(__m128i v, uint16_t* out) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }

TEST(SpanDivision, BlendDivisionByShiftsIsTheHighMultiplysForEveryBlendSum) {
    // A normal blend's s a + d (255 - a) is at most 255 * 255.
    for (uint32_t first = 0; first <= 255 * 255; first += 8) {
        uint16_t t[8], byMultiply[8], byShifts[8];
        for (uint32_t k = 0; k < 8; ++k)
            t[k] = uint16_t(std::min<uint32_t>(first + k, 255 * 255));
        Read(Div255RoundedT<OpsSse2>(Lanes(t)), byMultiply);
        Read(Div255RoundedT<OpsSse2ByShifts>(Lanes(t)), byShifts);
        for (int k = 0; k < 8; ++k) {
            const uint16_t expected = uint16_t((t[k] + 127) / 255);
            ASSERT_EQ(byMultiply[k], expected) << "t " << t[k];
            ASSERT_EQ(byShifts[k], expected) << "t " << t[k];
        }
    }
}

TEST(SpanDivision, BlendPlanesDivisionByShiftsIsTheHighMultiplysForEverySum) {
    // A colour lane of the blend planes' sum, s a + 127 + d (255 - a), is
    // at most 255 * 255 + 127.
    const __m128i k = _mm_set1_epi16(short(0x8081)), byteHigh = _mm_set1_epi16(short(0xFF00));
    for (uint32_t first = 0; first <= 255 * 255 + 127; first += 8) {
        uint16_t v[8], low[8], lowByShifts[8], high[8], highByShifts[8];
        for (uint32_t k8 = 0; k8 < 8; ++k8)
            v[k8] = uint16_t(std::min<uint32_t>(first + k8, 255 * 255 + 127));
        Read(Div255FloorT<OpsSse2>(Lanes(v), k), low);
        Read(Div255FloorT<OpsSse2ByShifts>(Lanes(v), k), lowByShifts);
        Read(Div255FloorHighT<OpsSse2>(Lanes(v), k, byteHigh), high);
        Read(Div255FloorHighT<OpsSse2ByShifts>(Lanes(v), k, byteHigh), highByShifts);
        for (int i = 0; i < 8; ++i) {
            const uint16_t expected = uint16_t(v[i] / 255);
            ASSERT_EQ(low[i], expected) << "v " << v[i];
            ASSERT_EQ(lowByShifts[i], expected) << "v " << v[i];
            ASSERT_EQ(high[i], expected << 8) << "v " << v[i];
            ASSERT_EQ(highByShifts[i], expected << 8) << "v " << v[i];
        }
    }
}

TEST(SpanDivision, TintByShiftsIsTheHighMultiplysForEveryChannelAndTint) {
    for (uint32_t y = 0; y <= 255; ++y) {
        const TintT<OpsSse2> tint = TintLanesT<OpsSse2>(y, y, y, y);
        const TintT<OpsSse2ByShifts> tintByShifts = TintLanesT<OpsSse2ByShifts>(y, y, y, y);
        for (uint32_t first = 0; first <= 255; first += 8) {
            uint16_t x[8], byMultiply[8], byShifts[8];
            for (uint32_t k = 0; k < 8; ++k)
                x[k] = uint16_t(first + k);
            Read(TintLanes16T<OpsSse2>(Lanes(x), tint), byMultiply);
            Read(TintLanes16T<OpsSse2ByShifts>(Lanes(x), tintByShifts), byShifts);
            for (int k = 0; k < 8; ++k) {
                // x y / 255 rounded to nearest.
                const uint16_t expected = uint16_t((2 * x[k] * y + 255) / 510);
                ASSERT_EQ(byMultiply[k], expected) << x[k] << " times " << y;
                ASSERT_EQ(byShifts[k], expected) << x[k] << " times " << y;
            }
        }
    }
}

}  // namespace
}  // namespace Platform

#endif
