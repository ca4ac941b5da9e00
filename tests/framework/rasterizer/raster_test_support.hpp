// Shared helpers of the rasteriser tests: a deterministic random source and
// small constructors for corner records and pixels.
#pragma once

#include <cstdint>

#include "framework/rasterizer/span_types.hpp"

// SplitMix64: the same sequence on every platform and standard library.
class TestRandom
{
public:
    explicit TestRandom(uint64_t seed) : mState(seed) {}

    uint64_t Next()
    {
        uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in lo .. hi inclusive.
    int64_t Range(int64_t lo, int64_t hi) { return lo + int64_t(Next() % uint64_t(hi - lo + 1)); }
    bool Percent(int percent) { return Range(0, 99) < percent; }
    template <typename T, int N>
    T Pick(const T (&values)[N])
    {
        return values[Range(0, N - 1)];
    }

private:
    uint64_t mState;
};

constexpr int32_t Fixed(double pixels)
{
    return int32_t(pixels * 65536.0);
}

// A corner at (x, y) pixels with the given channels (8.16) and texel
// coordinates (texels).
inline SpanVertex Corner(double x, double y, uint32_t argb = 0xFFFFFFFF, double u = 0, double v = 0)
{
    return {Fixed(x), Fixed(y), int32_t(((argb >> 24) & 0xFF) << 16), int32_t(((argb >> 16) & 0xFF) << 16),
            int32_t(((argb >> 8) & 0xFF) << 16), int32_t((argb & 0xFF) << 16), Fixed(u), Fixed(v)};
}

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}
