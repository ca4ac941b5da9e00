// A falling plate and a breakable surface as tests reach them: a case reads
// and sets the plate's shake time, touch, fall, absence and timer to follow
// a shake, a fall and a return tick by tick, and reads a surface's hits
// left, crack target, crack phase and crack image as the group is hit. The
// level only creates and runs them; the hero meets them through OnImpact.
#pragma once

#include "game/objects/destroy_surface.hpp"
#include "game/objects/fall_surface.hpp"

struct FallSurfaceFields {
    uint32_t& shakeTime;
    uint8_t& touched;
    uint8_t& falling;
    uint8_t& gone;
    uint32_t& timer;
};

struct DestroySurfaceFields {
    int32_t& hitsLeft;
    int32_t& crackTarget;
    int32_t& crackPhase;
    Orvo::Image*& crackImage;
};

struct SurfaceTestAccess {
    static FallSurfaceFields Fields(cFallSurface& plate)
    {
        return {plate.shakeTime, plate.touched, plate.falling, plate.gone, plate.timer};
    }
    static DestroySurfaceFields Fields(cDestroySurface& surface)
    {
        return {surface.hitsLeft, surface.crackTarget, surface.crackPhase, surface.crackImage};
    }
};

inline FallSurfaceFields PlateOf(cFallSurface* plate) { return SurfaceTestAccess::Fields(*plate); }
inline DestroySurfaceFields SurfaceOf(cDestroySurface* surface) { return SurfaceTestAccess::Fields(*surface); }
