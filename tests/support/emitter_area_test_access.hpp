// An emitter's spawn shape as tests reach it: a case reads every word a
// setter, a move or an emitter left in an area, and writes the words of the
// shapes no caller of the game builds (triangles, parallelograms) or of an
// unknown kind. The game builds areas through their setters and reads only
// their kind and point.
#pragma once

#include "game/effects/emitter_area.hpp"

template <typename Int, typename Float>
struct EmitterAreaWords {
    Int& kind;
    Float& x;
    Float& y;
    Float& dx;
    Float& dy;
    Float& e1x;
    Float& e1y;
    Float& e2x;
    Float& e2y;
    Float& outerRadius;
    Float& innerRadius;
};

using EmitterAreaFields = EmitterAreaWords<int32_t, float>;
using ConstEmitterAreaFields = EmitterAreaWords<const int32_t, const float>;

struct EmitterAreaTestAccess {
    static EmitterAreaFields Fields(cEmitterArea& a)
    {
        return {a.kind, a.x, a.y, a.dx, a.dy, a.e1x, a.e1y, a.e2x, a.e2y, a.outerRadius, a.innerRadius};
    }
    static ConstEmitterAreaFields Fields(const cEmitterArea& a)
    {
        return {a.kind, a.x, a.y, a.dx, a.dy, a.e1x, a.e1y, a.e2x, a.e2y, a.outerRadius, a.innerRadius};
    }
};

inline EmitterAreaFields AreaOf(cEmitterArea& area) { return EmitterAreaTestAccess::Fields(area); }
inline ConstEmitterAreaFields AreaOf(const cEmitterArea& area) { return EmitterAreaTestAccess::Fields(area); }
