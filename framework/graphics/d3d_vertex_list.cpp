/*
 * Supplies the per-vertex arithmetic behind the templated polygon clipping, for both vertex kinds.
 * The clipping reads a coordinate through ClipComponent, has InterpolateVertex or
 * InterpolateVertex2 build the vertex where an edge crosses the bound, then writes the bound
 * itself into the clipped component with SetClipComponent. A component number therefore has to
 * name the same field in the reader and in the setter. No state is kept between calls.
 */
#include "framework/graphics/d3d_vertex_list.hpp"

namespace Orvo {

using Platform::TLVertex;
using Platform::TLVertex2;

float ClipComponent(const TLVertex& v, int component) {
    switch (component) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    case 3: return v.u;
    case 4: return v.v;
    default: return 0.0f;
    }
}

float ClipComponent(const TLVertex2& v, int component) {
    switch (component) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    case 3: return v.u1;
    case 4: return v.v1;
    default: return 0.0f;
    }
}

void SetClipComponent(TLVertex& v, int component, float value) {
    switch (component) {
    case 0: v.x = value; break;
    case 1: v.y = value; break;
    case 3: v.u = value; break;
    case 4: v.v = value; break;
    default: break;
    }
}

void SetClipComponent(TLVertex2& v, int component, float value) {
    switch (component) {
    case 0: v.x = value; break;
    case 1: v.y = value; break;
    case 3: v.u1 = value; break;
    case 4: v.v1 = value; break;
    default: break;
    }
}

namespace {

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Each byte prev + (cur - prev) * t; the product is a float, rounded to the
// nearest integer with halves to even (the default rounding mode).
uint32_t LerpBytes(uint32_t prev, uint32_t cur, float t) {
    uint32_t out = 0;
    for (int byte = 0; byte < 4; ++byte) {
        const int shift = byte * 8;
        const int p = int((prev >> shift) & 255), c = int((cur >> shift) & 255);
        const float product = float(c - p) * t;
        // The difference is rounded, not the sum: from 10 to 15 at t = 0.5 the product 2.5 rounds
        // to 2 and gives 12, while from 15 to 10 the product -2.5 rounds to -2 and gives 13.
        out |= uint32_t((p + int(std::nearbyint(product))) & 255) << shift;
    }
    return out;
}

template <class V>
void LerpColours(V& out, const V& prev, const V& cur, float t) {
    // out arrives as a copy of prev, so equal colours need no work. An equal specular also keeps
    // its own top byte.
    if (prev.diffuse != cur.diffuse)
        out.diffuse = LerpBytes(prev.diffuse, cur.diffuse, t);
    if (prev.specular != cur.specular)
        out.specular = 0xFF000000u | (LerpBytes(prev.specular, cur.specular, t) & 0xFFFFFFu);
}

}  // namespace

TLVertex InterpolateVertex(const TLVertex& prev, const TLVertex& cur, float t) {
    TLVertex out = prev;
    out.x = Lerp(prev.x, cur.x, t);
    out.y = Lerp(prev.y, cur.y, t);
    out.u = Lerp(prev.u, cur.u, t);
    out.v = Lerp(prev.v, cur.v, t);
    LerpColours(out, prev, cur, t);
    return out;
}

TLVertex2 InterpolateVertex2(const TLVertex2& prev, const TLVertex2& cur, float t) {
    TLVertex2 out = prev;
    out.x = Lerp(prev.x, cur.x, t);
    out.y = Lerp(prev.y, cur.y, t);
    out.u1 = Lerp(prev.u1, cur.u1, t);
    out.v1 = Lerp(prev.v1, cur.v1, t);
    out.u2 = Lerp(prev.u2, cur.u2, t);
    out.v2 = Lerp(prev.v2, cur.v2, t);
    LerpColours(out, prev, cur, t);
    return out;
}

}  // namespace Orvo
