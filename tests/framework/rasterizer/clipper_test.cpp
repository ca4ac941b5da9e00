/*
 * Clips triangles to a small rectangle and checks the vertex list that comes back: which entries
 * are the caller's own vertices, which are new ones from the pool, and how position, texture
 * coordinates and colour are interpolated at a bound. The tests make vertices with At, pass them
 * through Clip and read count, list and pool from Clipped. The last cases use a vertex so far away
 * that float rounding matters, and random triangles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/rasterizer/clipper.hpp"

namespace {

// Both ends belong to the inside: a vertex at exactly 0 or 9 is kept as it is.
const ClipBounds kBounds = {0, 9, 0, 9};

Orvo::TexturedVertex At(float x, float y, uint32_t colour = 0)
{
    // Texture coordinates follow the position, so a vertex cut at x = 9 must have u = 0.9.
    return {x, y, x / 10, y / 10, colour};
}

struct Clipped
{
    int n;
    const Orvo::TexturedVertex* list[kClipListSize];
    ClipVertexPool pool;
};

// The list receives addresses, not copies, so a, b and c must be named vertices that live until
// the list has been read.
void Clip(Clipped& out, const Orvo::TexturedVertex& a, const Orvo::TexturedVertex& b, const Orvo::TexturedVertex& c,
          const ClipBounds& bounds = kBounds)
{
    const Orvo::TexturedVertex* triangle[3] = {&a, &b, &c};
    out.n = ClipPolygonToRect(triangle, out.list, bounds, out.pool);
}

TEST(Clipper, TriangleInsideComesBackAsItsOwnVertices)
{
    const Orvo::TexturedVertex a = At(1, 1), b = At(8, 2), c = At(0, 9);  // c lies on two bounds
    Clipped out;
    Clip(out, a, b, c);
    ASSERT_EQ(out.n, 3);
    EXPECT_EQ(out.list[0], &a);
    EXPECT_EQ(out.list[1], &b);
    EXPECT_EQ(out.list[2], &c);
    EXPECT_EQ(out.list[3], nullptr);
    EXPECT_EQ(out.pool.count, 0);
}

TEST(Clipper, CornerBeyondTheRightBoundBecomesTwoVerticesOnIt)
{
    const Orvo::TexturedVertex a = At(1, 1), b = At(20, 5), c = At(1, 8);
    Clipped out;
    Clip(out, a, b, c);
    ASSERT_EQ(out.n, 4);
    EXPECT_EQ(out.list[0], &a);
    EXPECT_EQ(out.list[3], &c);
    EXPECT_NEAR(out.list[1]->x, 9, 1e-5);
    // The edge from a to b spans x 1 to 20, and x = 9 is 8/19 of the way, so y is 1 + 4 * 8/19,
    // about 2.68.
    EXPECT_NEAR(out.list[1]->y, 1 + 4 * 8.0 / 19, 1e-5);
    EXPECT_NEAR(out.list[2]->x, 9, 1e-5);
    EXPECT_NEAR(out.list[2]->y, 5 + 3 * 11.0 / 19, 1e-5);
    EXPECT_NEAR(out.list[1]->u, 0.9, 1e-6) << "texture coordinates are interpolated too";
    EXPECT_EQ(out.pool.count, 2);
}

TEST(Clipper, LargeTriangleBecomesTheBoundsCorners)
{
    const Orvo::TexturedVertex a = At(-100, -100), b = At(300, -100), c = At(-100, 300);
    Clipped out;
    Clip(out, a, b, c);
    ASSERT_EQ(out.n, 4);
    const float expected[4][2] = {{9, 0}, {9, 9}, {0, 9}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(out.list[i], &a);
        EXPECT_NE(out.list[i], &b);
        EXPECT_NE(out.list[i], &c);
        EXPECT_NEAR(out.list[i]->x, expected[i][0], 1e-4) << i;
        EXPECT_NEAR(out.list[i]->y, expected[i][1], 1e-4) << i;
    }
    // Each of the four bounds cuts two edges and takes two pool vertices. That makes 8, although
    // only 4 are still in the result.
    EXPECT_EQ(out.pool.count, 8);
}

TEST(Clipper, TriangleOutsideGivesNothingAndLeavesTheOutputAlone)
{
    const Orvo::TexturedVertex a = At(-5, 1), b = At(-1, 5), c = At(-3, 8);
    Clipped out;
    const Orvo::TexturedVertex sentinel = At(0, 0);
    for (auto& ref : out.list)
        ref = &sentinel;
    Clip(out, a, b, c);
    EXPECT_EQ(out.n, 0);
    for (auto* ref : out.list)
        EXPECT_EQ(ref, &sentinel);

    const Orvo::TexturedVertex d = At(1, 10), e = At(8, 12), f = At(4, 9.5f);
    Clip(out, d, e, f);
    EXPECT_EQ(out.n, 0) << "below the bottom bound";
}

TEST(Clipper, ColourBytesInterpolateAndTruncate)
{
    // The bound 0 is halfway between x = -1 and x = 1, so each byte comes to 127.5 and is cut to
    // 127, or 0x7F.
    const Orvo::TexturedVertex outside = {-1, 0, 0, 0, 0xFF000000};
    const Orvo::TexturedVertex inside = {1, 0, 0, 0, 0x00FFFFFF};
    EXPECT_EQ(InterpolateClipVertex(outside, inside, 0, true).color, 0x7F7F7F7Fu);
    const Orvo::TexturedVertex above = {0, -3, 0, 0, 0x10204080};
    const Orvo::TexturedVertex below = {0, 1, 0, 0, 0x10204080};
    EXPECT_EQ(InterpolateClipVertex(above, below, 0, false).color, 0x10204080u);
}

TEST(Clipper, FarVertexCannotCarryTheClippedCoordinateOutside)
{
    // Far out, float rounding of t moves the interpolated x by several
    // pixels; find such a vertex, then clip with it.
    const Orvo::TexturedVertex inside = At(3, 3);
    float farX = 0;
    for (float candidate = 1e8f; candidate < 2e8f; candidate += 1.37e6f)
        if (InterpolateClipVertex(At(candidate, 5), inside, 9, true).x > 10) {
            farX = candidate;
            break;
        }
    ASSERT_NE(farX, 0) << "no overshooting vertex found";
    const Orvo::TexturedVertex far = At(farX, 5), other = At(3, 8);
    Clipped out;
    Clip(out, inside, far, other);
    ASSERT_GE(out.n, 3);
    for (int i = 0; i < out.n; ++i) {
        EXPECT_LE(out.list[i]->x, 9.0f);
        EXPECT_GE(out.list[i]->x, 0.0f);
        EXPECT_LE(out.list[i]->y, 9.0f);
        EXPECT_GE(out.list[i]->y, 0.0f);
    }
}

TEST(Clipper, EveryClippedVertexLiesOnOrWithinTheBounds)
{
    // Random triangles around the bounds: the output is convex (at most 7
    // vertices) and inside.
    uint64_t state = 12345;
    auto next = [&] {
        // After the shift the value is never negative, so the results run from -15.00 to 24.99 in
        // steps of 0.01.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return float(int64_t(state >> 33) % 4000) / 100.0f - 15.0f;
    };
    for (int trial = 0; trial < 2000; ++trial) {
        const Orvo::TexturedVertex a = At(next(), next()), b = At(next(), next()), c = At(next(), next());
        Clipped out;
        Clip(out, a, b, c);
        // Three corners, plus at most one more for each of the four bounds.
        ASSERT_LE(out.n, 7);
        ASSERT_TRUE(out.n == 0 || out.n >= 3);
        for (int i = 0; i < out.n; ++i) {
            EXPECT_TRUE(out.list[i]->x >= 0 && out.list[i]->x <= 9 && out.list[i]->y >= 0 && out.list[i]->y <= 9);
        }
        // An empty result leaves the list unwritten, so the closing null can be looked for only
        // when n is not 0.
        if (out.n) {
            EXPECT_EQ(out.list[out.n], nullptr);
        }
    }
}

}  // namespace
