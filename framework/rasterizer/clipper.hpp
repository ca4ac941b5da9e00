// Cuts one triangle of float vertices down to the part inside an inclusive
// clip rectangle, by four Sutherland-Hodgman passes (left, right, top,
// bottom). The result is a convex polygon given as references to the
// triangle's own vertices and to new vertices made on the bounds.
#pragma once

#include <cstdint>

#include "framework/rasterizer/textured_vertex.hpp"

// Inclusive bounds: a vertex exactly on a bound is inside.
struct ClipBounds
{
    float left;
    float right;
    float top;
    float bottom;
};

// Room for every vertex one clip can make. Each call starts it afresh, so a
// clipped polygon stays valid until the next clip into the same pool; the
// caller keeps it on its own stack, which makes the clipper re-entrant.
struct ClipVertexPool
{
    static constexpr int kCapacity = 64;
    Orvo::TexturedVertex vertices[kCapacity];
    int count = 0;
};

// Vertex lists are null-terminated arrays of this size.
constexpr int kClipListSize = 64;

// Clips the triangle into output (references followed by a null) and
// returns the number of vertices: 0 when nothing lies inside, else 3 or
// more. A new vertex is interpolated from the outside vertex of its edge
// toward the inside one, with its coordinate on the clipped axis kept within
// the bounds so that far-away vertices cannot carry it across.
int ClipPolygonToRect(const Orvo::TexturedVertex* const triangle[3], const Orvo::TexturedVertex* output[kClipListSize],
                      const ClipBounds& bounds, ClipVertexPool& pool);

// The new vertex on the line from outside vertex a to inside vertex b where
// x (alongX) or y equals bound: t = (bound - a) / (b - a) rounded to float,
// each float coordinate a + t (b - a) rounded to float, each colour byte
// truncated. The clipped coordinate itself is interpolated, not set.
Orvo::TexturedVertex InterpolateClipVertex(const Orvo::TexturedVertex& a, const Orvo::TexturedVertex& b, float bound, bool alongX);
