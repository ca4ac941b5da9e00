// Growable vertex lists with 100 vertices kept inline, and the polygon
// clipping of the 3D renderer: one Sutherland-Hodgman step per bound, used
// against the clip rectangle in screen space and against the unit square in
// texture space. One template serves the single- and two-texture vertices.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/draw/device3d.hpp"

namespace Orvo {

template <class V>
class VertexList {
public:
    static constexpr int kInline = 100;

    VertexList() = default;
    VertexList(const VertexList& other) {
        Reserve(other.count);
        std::copy(other.data, other.data + other.count, data);
        count = other.count;
    }
    VertexList& operator=(const VertexList&) = delete;
    ~VertexList() = default;

    void PushBack(const V& v) {
        if (count == capacity)
            Reserve(2 * capacity);
        data[count++] = v;
    }
    void Reserve(int n) {
        if (capacity >= n)
            return;
        auto grown = std::make_unique<V[]>(size_t(n));
        std::copy(data, data + count, grown.get());
        heap = std::move(grown);  // frees the previous heap array, never the inline one
        data = heap.get();
        capacity = n;
    }
    bool IsInline() const { return data == inlineVertices; }

    V inlineVertices[kInline];
    V* data = inlineVertices;
    int count = 0;
    int capacity = kInline;

private:
    std::unique_ptr<V[]> heap;
};

using TLVertexList = VertexList<Platform::TLVertex>;
using TLVertex2List = VertexList<Platform::TLVertex2>;

// Clip components: 0 x, 1 y, 2 z, 3 u (first pair), 4 v (first pair); any
// other number reads 0.
float ClipComponent(const Platform::TLVertex& v, int component);
float ClipComponent(const Platform::TLVertex2& v, int component);
// Sets that component (0, 1, 3 or 4; others are left alone).
void SetClipComponent(Platform::TLVertex& v, int component, float value);
void SetClipComponent(Platform::TLVertex2& v, int component, float value);

// The vertex at t between prev and cur: position and texture coordinates in
// float; z and rhw are prev's; differing colours per byte rounded to
// nearest (halves to even), the specular's top byte then 255.
Platform::TLVertex InterpolateVertex(const Platform::TLVertex& prev, const Platform::TLVertex& cur, float t);
Platform::TLVertex2 InterpolateVertex2(const Platform::TLVertex2& prev, const Platform::TLVertex2& cur, float t);

inline Platform::TLVertex InterpolateAny(const Platform::TLVertex& a, const Platform::TLVertex& b, float t) {
    return InterpolateVertex(a, b, t);
}
inline Platform::TLVertex2 InterpolateAny(const Platform::TLVertex2& a, const Platform::TLVertex2& b, float t) {
    return InterpolateVertex2(a, b, t);
}

// The vertex where the edge from prev to cur crosses the bound: on the bound
// exactly, as the interpolation's rounding could leave it a hair inside and
// the rasteriser would then drop the row or column of pixels on the bound.
template <class V>
V CrossingVertex(const V& prev, const V& cur, int component, float p, float c, float bound) {
    V crossing = InterpolateAny(prev, cur, (bound - p) / (c - p));
    SetClipComponent(crossing, component, bound);
    return crossing;
}

// One edge of the less side (inside: component >= bound) or the greater
// side (inside: component < bound).
template <class V>
void ClipEdgeLess(VertexList<V>& out, int component, const V& prev, const V& cur, float bound) {
    const float p = ClipComponent(prev, component), c = ClipComponent(cur, component);
    const bool prevIn = p >= bound, curIn = c >= bound;
    if (prevIn != curIn)
        out.PushBack(CrossingVertex(prev, cur, component, p, c, bound));
    if (curIn)
        out.PushBack(cur);
}

template <class V>
void ClipEdgeGreater(VertexList<V>& out, int component, const V& prev, const V& cur, float bound) {
    const float p = ClipComponent(prev, component), c = ClipComponent(cur, component);
    const bool prevIn = p < bound, curIn = c < bound;
    if (prevIn != curIn)
        out.PushBack(CrossingVertex(prev, cur, component, p, c, bound));
    if (curIn)
        out.PushBack(cur);
}

// Clips a polygon against one bound, appending to out (a different list):
// edges (last, first), then (0, 1), (1, 2), ... Fewer than 2 vertices give
// nothing.
template <class V>
void ClipPolygonLess(const VertexList<V>& in, int component, float bound, VertexList<V>& out) {
    if (in.count < 2)
        return;
    ClipEdgeLess(out, component, in.data[in.count - 1], in.data[0], bound);
    for (int i = 0; i + 1 < in.count; ++i)
        ClipEdgeLess(out, component, in.data[i], in.data[i + 1], bound);
}

template <class V>
void ClipPolygonGreater(const VertexList<V>& in, int component, float bound, VertexList<V>& out) {
    if (in.count < 2)
        return;
    ClipEdgeGreater(out, component, in.data[in.count - 1], in.data[0], bound);
    for (int i = 0; i + 1 < in.count; ++i)
        ClipEdgeGreater(out, component, in.data[i], in.data[i + 1], bound);
}

// Whether every vertex lies in 0 <= u < 1 and 0 <= v < 1 (of the first pair).
template <class V>
bool InsideUnitUV(const VertexList<V>& polygon) {
    for (int i = 0; i < polygon.count; ++i) {
        const float u = ClipComponent(polygon.data[i], 3), v = ClipComponent(polygon.data[i], 4);
        if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
            return false;
    }
    return true;
}

// Clips in place to 0 <= u < 1 and 0 <= v < 1 (of the first pair), one
// bound after the other.
template <class V>
void ClipToUnitUVPasses(VertexList<V>& polygon) {
    VertexList<V> t;
    ClipPolygonLess(polygon, 3, 0.0f, t);
    polygon.count = 0;
    ClipPolygonLess(t, 4, 0.0f, polygon);
    t.count = 0;
    ClipPolygonGreater(polygon, 3, 1.0f, t);
    polygon.count = 0;
    ClipPolygonGreater(t, 4, 1.0f, polygon);
}

// ClipToUnitUVPasses, but a polygon of two or more vertices all inside is
// left as it is, which is what the four passes give it: each pass keeps
// every vertex, in order.
template <class V>
void ClipToUnitUVAny(VertexList<V>& polygon) {
    if (polygon.count < 2 || !InsideUnitUV(polygon))
        ClipToUnitUVPasses(polygon);
}

inline void ClipToUnitUV(TLVertexList& polygon) { ClipToUnitUVAny(polygon); }
inline void ClipToUnitUV2(TLVertex2List& polygon) { ClipToUnitUVAny(polygon); }

}  // namespace Orvo
