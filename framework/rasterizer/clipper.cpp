#include "framework/rasterizer/clipper.hpp"

#include <algorithm>

namespace {

enum class ClipSide
{
    kLeft,
    kRight,
    kTop,
    kBottom,
};

// Strict tests, so a vertex on a bound is inside; a coordinate that is not
// a number compares as inside.
bool IsOutside(const Orvo::TexturedVertex& v, ClipSide side, const ClipBounds& bounds)
{
    switch (side) {
    case ClipSide::kLeft: return v.x < bounds.left;
    case ClipSide::kRight: return v.x > bounds.right;
    case ClipSide::kTop: return v.y < bounds.top;
    default: return v.y > bounds.bottom;
    }
}

float BoundOf(ClipSide side, const ClipBounds& bounds)
{
    switch (side) {
    case ClipSide::kLeft: return bounds.left;
    case ClipSide::kRight: return bounds.right;
    case ClipSide::kTop: return bounds.top;
    default: return bounds.bottom;
    }
}

// Makes the new vertex in the pool. Interpolation rounds in either
// direction, and from a vertex very far out by a great deal: the clipped
// coordinate is held within its bounds, and so is x once the left and right
// passes have run.
const Orvo::TexturedVertex* MakeClipVertex(const Orvo::TexturedVertex& outside, const Orvo::TexturedVertex& inside, ClipSide side,
                                   const ClipBounds& bounds, ClipVertexPool& pool)
{
    if (pool.count >= ClipVertexPool::kCapacity)
        return nullptr;
    const bool alongX = side == ClipSide::kLeft || side == ClipSide::kRight;
    Orvo::TexturedVertex made = InterpolateClipVertex(outside, inside, BoundOf(side, bounds), alongX);
    made.x = std::clamp(made.x, bounds.left, bounds.right);
    if (!alongX)
        made.y = std::clamp(made.y, bounds.top, bounds.bottom);
    Orvo::TexturedVertex* slot = &pool.vertices[pool.count++];
    *slot = made;
    return slot;
}

// One pass against one bound; writes the terminating null in every case and
// returns the length written (0 also when the pool or the list would
// overflow, which a convex polygon never does).
int ClipPass(const Orvo::TexturedVertex* const* input, const Orvo::TexturedVertex** output, ClipSide side,
             const ClipBounds& bounds, ClipVertexPool& pool)
{
    int n = 0;
    for (int i = 0; input[i]; ++i) {
        const Orvo::TexturedVertex* cur = input[i];
        const Orvo::TexturedVertex* next = input[i + 1] ? input[i + 1] : input[0];
        const bool curOut = IsOutside(*cur, side, bounds);
        const bool nextOut = IsOutside(*next, side, bounds);
        if (n >= kClipListSize - 2) {
            n = 0;
            break;
        }
        if (!curOut)
            output[n++] = cur;
        if (curOut != nextOut) {
            const Orvo::TexturedVertex* made =
                curOut ? MakeClipVertex(*cur, *next, side, bounds, pool) : MakeClipVertex(*next, *cur, side, bounds, pool);
            if (!made) {
                n = 0;
                break;
            }
            output[n++] = made;
        }
    }
    output[n] = nullptr;
    return n;
}

}  // namespace

Orvo::TexturedVertex InterpolateClipVertex(const Orvo::TexturedVertex& a, const Orvo::TexturedVertex& b, float bound, bool alongX)
{
    const double from = alongX ? a.x : a.y;
    const double to = alongX ? b.x : b.y;
    const double t = static_cast<float>((bound - from) / (to - from));
    auto mix = [t](float p, float q) { return static_cast<float>(p + t * (double(q) - double(p))); };
    Orvo::TexturedVertex made;
    made.x = mix(a.x, b.x);
    made.y = mix(a.y, b.y);
    made.u = mix(a.u, b.u);
    made.v = mix(a.v, b.v);
    made.color = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const double p = (a.color >> shift) & 0xFF;
        const double q = (b.color >> shift) & 0xFF;
        made.color |= uint32_t(static_cast<int>(p + t * (q - p))) << shift;
    }
    return made;
}

int ClipPolygonToRect(const Orvo::TexturedVertex* const triangle[3], const Orvo::TexturedVertex* output[kClipListSize],
                      const ClipBounds& bounds, ClipVertexPool& pool)
{
    pool.count = 0;
    const Orvo::TexturedVertex* input[4] = {triangle[0], triangle[1], triangle[2], nullptr};
    const Orvo::TexturedVertex* scratch[kClipListSize];
    if (ClipPass(input, scratch, ClipSide::kLeft, bounds, pool) < 3)
        return 0;
    if (ClipPass(scratch, output, ClipSide::kRight, bounds, pool) < 3)
        return 0;
    if (ClipPass(output, scratch, ClipSide::kTop, bounds, pool) < 3)
        return 0;
    const int n = ClipPass(scratch, output, ClipSide::kBottom, bounds, pool);
    return n < 3 ? 0 : n;
}
