// The terrain of the collision benchmarks: 10,000 segments, rolling solid
// ground across a wide map and one-way platforms above it, the same on
// every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/world/collision_grid.hpp"

namespace OrvoBench {

constexpr int kGroundSegments = 4000;
constexpr int kPlatforms = 6000;
constexpr float kMapWidth = 131072.0f;  // centred on x 0; wide enough for 3,000 objects 40 apart

// A fixed linear generator, so every run sees the same level.
struct Lcg {
    uint32_t state = 12345;
    float Next()  // 0 .. 1
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
    float Range(float low, float high) { return low + (high - low) * Next(); }
};

// The height of the rolling ground at x.
inline float GroundHeight(float x) { return 600.0f + 40.0f * std::sin(x * 0.004f); }

inline std::vector<cCollisionSegment> MakeTerrain()
{
    std::vector<cCollisionSegment> segments;
    const float step = kMapWidth / kGroundSegments;
    for (int i = 0; i < kGroundSegments; ++i) {
        const float x0 = -kMapWidth / 2 + step * float(i), x1 = x0 + step;
        segments.push_back({x0, GroundHeight(x0), x1, GroundHeight(x1), 0, SEGMENT_SOLID, 0});
    }
    Lcg random;
    for (int i = 0; i < kPlatforms; ++i) {
        const float x = random.Range(-kMapWidth / 2, kMapWidth / 2 - 48.0f), y = random.Range(-800.0f, 450.0f);
        segments.push_back({x, y, x + 48.0f, y, 0, 0, 0});
    }
    return segments;
}

}  // namespace OrvoBench
