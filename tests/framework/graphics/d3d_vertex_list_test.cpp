// Vertex lists and the polygon clipping of the 3D renderer.
#include "framework/graphics/d3d_vertex_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

using namespace Orvo;
using Platform::TLVertex;
using Platform::TLVertex2;

namespace {

TLVertex V(float x, float y, float u = 0, float v = 0, uint32_t diffuse = 0xFFFFFFFF, uint32_t specular = 0) {
    return {x, y, 0.0f, 1.0f, diffuse, specular, u, v};
}

TLVertexList List(std::initializer_list<TLVertex> vs) {
    TLVertexList l;
    for (const auto& v : vs)
        l.PushBack(v);
    return l;
}

// The clipping sequence of the renderer's clipped draws.
TLVertexList ClipToRect(const TLVertexList& in, float x, float y, float w, float h) {
    TLVertexList a(in), b;
    ClipPolygonLess(a, 0, x, b);
    a.count = 0;
    ClipPolygonLess(b, 1, y, a);
    b.count = 0;
    ClipPolygonGreater(a, 0, x + w, b);
    a.count = 0;
    ClipPolygonGreater(b, 1, y + h, a);
    return TLVertexList(a);
}

TEST(D3DVertexListTest, InsideTriangleKeepsItsVerticesStartingWithTheFirst) {
    const auto out = ClipToRect(List({V(1, 1), V(5, 1), V(3, 4)}), 0, 0, 10, 10);
    ASSERT_EQ(out.count, 3);
    EXPECT_EQ(out.data[0].x, 1.0f);
    EXPECT_EQ(out.data[1].x, 5.0f);
    EXPECT_EQ(out.data[2].y, 4.0f);
}

TEST(D3DVertexListTest, OutsideTriangleGivesNothing) {
    EXPECT_EQ(ClipToRect(List({V(-5, 1), V(-1, 1), V(-3, 4)}), 0, 0, 10, 10).count, 0);
}

TEST(D3DVertexListTest, SquareCutInHalfInterpolatesAtTheCut) {
    const auto out = ClipToRect(List({V(0, 0, 0, 0), V(10, 0, 1, 0), V(10, 10, 1, 1), V(0, 10, 0, 1)}), 5, 0, 100,
                                100);
    ASSERT_EQ(out.count, 4);
    for (int i = 0; i < out.count; ++i) {
        const TLVertex& v = out.data[i];
        EXPECT_TRUE(v.x == 5.0f || v.x == 10.0f);
        if (v.x == 5.0f) {
            EXPECT_EQ(v.u, 0.5f);
        }
    }
}

// Turned and zoomed quads reaching past every side of an 800 x 600 clip
// (a slide's picture as its camera pans): every vertex the clip makes lies
// exactly on the clip line. A hair inside, the rasteriser would leave the
// edge's row or column of pixels undrawn.
TEST(D3DVertexListTest, CutVerticesLieExactlyOnTheClipLines) {
    int cuts = 0;
    for (int i = 0; i < 400; ++i) {
        const float pan = float(i % 40) * 0.77f, zoom = 1.0f + float(i / 40) * 0.013f;
        const float left = (-400.0f - pan) * zoom + 400.0f - 0.5f, right = (400.0f - pan) * zoom + 400.0f - 0.5f;
        const float top = -300.0f * zoom + 300.0f - 0.5f, bottom = 300.0f * zoom + 300.0f - 0.5f;
        const auto out = ClipToRect(List({V(left, top, 0, 0), V(left, bottom, 0, 1), V(right, bottom, 1, 1),
                                          V(right, top, 1, 0)}),
                                    0, 0, 800, 600);
        ASSERT_GE(out.count, 3) << i;
        for (int k = 0; k < out.count; ++k) {
            const TLVertex& v = out.data[k];
            for (const auto& [value, original, bound] :
                 {std::tuple{v.x, left, 0.0f}, std::tuple{v.x, right, 800.0f}, std::tuple{v.y, top, 0.0f},
                  std::tuple{v.y, bottom, 600.0f}}) {
                // A vertex moved off its quad's side by the clip sits on the bound.
                if (value != original && std::fabs(value - bound) < 0.01f) {
                    EXPECT_EQ(value, bound) << "quad " << i << " vertex " << k;
                    ++cuts;
                }
            }
        }
    }
    EXPECT_GT(cuts, 400);
}

TEST(D3DVertexListTest, BoundsAreInclusiveOnTheLessSideAndExclusiveOnTheGreater) {
    // An edge on the left bound stays.
    EXPECT_EQ(ClipToRect(List({V(0, 0), V(4, 0), V(0, 4)}), 0, 0, 10, 10).count, 3);
    // A triangle touching the right bound at one vertex gets that point
    // twice (cut at t = 1 and at t = 0).
    const auto touching = ClipToRect(List({V(2, 2), V(10, 5), V(2, 8)}), 0, 0, 10, 10);
    ASSERT_EQ(touching.count, 4);
    EXPECT_EQ(touching.data[1].x, 10.0f);
    EXPECT_EQ(touching.data[2].x, 10.0f);
    EXPECT_EQ(touching.data[1].y, 5.0f);
    EXPECT_EQ(touching.data[2].y, 5.0f);
    // A vertex exactly on the greater bound counts as outside: a triangle
    // whose only part there is that vertex keeps nothing beyond it.
    const auto beyond = ClipToRect(List({V(10, 2), V(14, 2), V(12, 6)}), 0, 0, 10, 10);
    EXPECT_EQ(beyond.count, 0);
}

TEST(D3DVertexListTest, ColoursInterpolatePerByteRoundingHalvesToEven) {
    const TLVertex a = V(0, 0, 0, 0, 0xFF000000, 0x00000000);
    const TLVertex b = V(8, 0, 1, 0, 0xFFFFFFFF, 0x00FF8000);
    EXPECT_EQ(InterpolateVertex(a, b, 0.5f).diffuse, 0xFF808080u);   // 127.5 -> 128
    EXPECT_EQ(InterpolateVertex(a, b, 0.25f).diffuse, 0xFF404040u);  // 63.75 -> 64
    const TLVertex a2 = V(0, 0, 0, 0, 0xFF000000);
    const TLVertex b2 = V(0, 0, 0, 0, 0xFF050000);
    EXPECT_EQ(InterpolateVertex(a2, b2, 0.5f).diffuse, 0xFF020000u);  // 2.5 -> 2
    // Specular: red, green and blue interpolated, top byte 255.
    EXPECT_EQ(InterpolateVertex(a, b, 0.5f).specular, 0xFF804000u);
    // Equal colours are copied unchanged (the top byte too).
    const TLVertex c = V(0, 0, 0, 0, 0x12345678, 0x01020304);
    EXPECT_EQ(InterpolateVertex(c, c, 0.3f).specular, 0x01020304u);
    const TLVertex i = InterpolateVertex(a, b, 0.25f);
    EXPECT_EQ(i.x, 2.0f);
    EXPECT_EQ(i.u, 0.25f);
    EXPECT_EQ(i.rhw, 1.0f);
}

TEST(D3DVertexListTest, ListsGrowOntoTheHeapByDoubling) {
    TLVertexList l;
    for (int i = 0; i < 100; ++i)
        l.PushBack(V(float(i), 0));
    EXPECT_TRUE(l.IsInline());
    l.PushBack(V(100, 0));
    EXPECT_FALSE(l.IsInline());
    EXPECT_EQ(l.capacity, 200);
    EXPECT_EQ(l.count, 101);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(l.data[i].x, float(i));
    const TLVertexList copy(l);
    EXPECT_EQ(copy.count, 101);
    EXPECT_EQ(copy.data[100].x, 100.0f);
}

TEST(D3DVertexListTest, TwoVerticesClipToNothingUseful) {
    EXPECT_LT(ClipToRect(List({V(1, 1), V(5, 5)}), 0, 0, 10, 10).count, 3);
    TLVertexList one = List({V(1, 1)}), out;
    ClipPolygonLess(one, 0, 0.0f, out);
    EXPECT_EQ(out.count, 0);
}

TEST(D3DVertexListTest, UnitSquareClipCarriesTheSecondCoordinates) {
    TLVertex2List l;
    l.PushBack({0, 0, 0, 1, 0xFFFFFFFF, 0, -1.0f, 0.0f, 10.0f, 20.0f});
    l.PushBack({4, 0, 0, 1, 0xFFFFFFFF, 0, 1.0f, 0.0f, 30.0f, 20.0f});
    l.PushBack({4, 4, 0, 1, 0xFFFFFFFF, 0, 1.0f, 0.5f, 30.0f, 40.0f});
    ClipToUnitUV2(l);
    ASSERT_GE(l.count, 3);
    for (int i = 0; i < l.count; ++i) {
        EXPECT_GE(l.data[i].u1, 0.0f);
        EXPECT_LE(l.data[i].u1, 1.0f);
        // u2 follows u1 linearly: u2 = 20 + 10 * u1.
        EXPECT_FLOAT_EQ(l.data[i].u2, 20.0f + 10.0f * l.data[i].u1);
    }
    TLVertexList single = List({V(0, 0, 0.2f, 0.2f), V(1, 0, 0.8f, 0.2f), V(0, 1, 0.2f, 0.8f)});
    ClipToUnitUV(single);
    EXPECT_EQ(single.count, 3);
}

TEST(D3DVertexListTest, UnitSquareClipGivesWhatItsFourPassesGive) {
    // Each polygon through ClipToUnitUV and through the four passes it is
    // defined by: the same vertices, bit for bit, in the same order, whether
    // the polygon lies inside (left as it is), touches a bound (u or v of
    // exactly 1 lies outside) or crosses one, or has a coordinate that is no
    // number.
    const float nan = std::nanf("");
    const std::vector<TLVertexList> polygons = {
        List({V(0, 0, 0.0f, 0.0f, 0xFF102030), V(8, 0, 0.9f, 0.1f, 0x80FFFFFF), V(8, 8, 0.5f, 0.99f)}),
        List({V(0, 0, 0.2f, 0.2f), V(8, 0, 1.0f, 0.2f), V(8, 8, 1.0f, 0.7f), V(0, 8, 0.2f, 0.7f)}),
        List({V(0, 0, 0.2f, 0.0f), V(8, 0, 0.7f, 1.0f), V(8, 8, 0.3f, 0.5f)}),
        List({V(0, 0, -0.5f, 0.5f, 0xFF000000), V(8, 0, 1.5f, 0.5f, 0xFFFFFFFF), V(8, 8, 0.5f, 1.5f, 0x00FF00FF)}),
        List({V(0, 0, 0.2f, 0.2f), V(8, 0, nan, 0.2f), V(8, 8, 0.5f, 0.5f)}),
        List({V(0, 0, 0.2f, 0.2f), V(8, 0, 0.4f, 0.6f)}),
        List({V(0, 0, 0.2f, 0.2f)}),
    };
    for (size_t i = 0; i < polygons.size(); ++i) {
        TLVertexList fast(polygons[i]), a(polygons[i]);
        ClipToUnitUV(fast);
        ClipToUnitUVPasses(a);
        ASSERT_EQ(fast.count, a.count) << "polygon " << i;
        for (int k = 0; k < a.count; ++k)
            EXPECT_EQ(std::memcmp(&fast.data[k], &a.data[k], sizeof(TLVertex)), 0) << "polygon " << i << " vertex " << k;
    }
}

}  // namespace
