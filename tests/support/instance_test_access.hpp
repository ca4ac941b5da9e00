// An instance's placement and state as tests and benches reach it: a case
// places an object where it starts (position, size, layer, flags, corner
// colours) without the map loader, or reads what the world left there that
// the game itself never reads, and sets the local box of an object that has
// one. The game goes through the instance's getters and its few narrow
// setters.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/bound_instance.hpp"
#include "game/world/instance.hpp"

// References into one instance.
struct InstanceFieldRefs {
    cFolder*& parent;
    int16_t& parentNumber;
    float& x;
    float& y;
    float& offsetX;
    float& offsetY;
    float& width;
    float& height;
    float& rotation;
    cLayer*& layer;
    cProto*& proto;
    uint16_t& flags;
    uint32_t (&cornerColor)[4];
    uint32_t (&secondColor)[4];
    int32_t& id;
    float& boundsMinX;
    float& boundsMinY;
    float& boundsMaxX;
    float& boundsMaxY;
    int32_t& cellX0;
    int32_t& cellY0;
    int32_t& cellX1;
    int32_t& cellY1;
    uint16_t& collisionCategory;
    cWorld*& world;
};

struct InstanceTestAccess {
    static InstanceFieldRefs Fields(cInstance& o)
    {
        return {o.parent,      o.parentNumber, o.x,          o.y,          o.offsetX,    o.offsetY,
                o.width,       o.height,       o.rotation,   o.layer,      o.proto,      o.flags,
                o.cornerColor, o.secondColor,  o.id,         o.boundsMinX, o.boundsMinY, o.boundsMaxX,
                o.boundsMaxY,  o.cellX0,       o.cellY0,     o.cellX1,     o.cellY1,     o.collisionCategory,
                o.world};
    }
    static cProto& ProtoCopy(cDynamic& o) { return o.protoCopy; }
    static cProto& ProtoCopy(cDynamic* o) { return o->protoCopy; }
    template <class T> static cProto& ProtoCopy(const std::unique_ptr<T>& o) { return o->protoCopy; }
    // The local box of an object with one, relative to its position.
    static float& BoxX(cBoundInstance& o) { return o.boxX; }
    static float& BoxY(cBoundInstance& o) { return o.boxY; }
    static float& BoxWidth(cBoundInstance& o) { return o.boxWidth; }
    static float& BoxHeight(cBoundInstance& o) { return o.boxHeight; }
};

inline InstanceFieldRefs InstanceFields(cInstance& o) { return InstanceTestAccess::Fields(o); }
inline InstanceFieldRefs InstanceFields(cInstance* o) { return InstanceTestAccess::Fields(*o); }
template <class T> InstanceFieldRefs InstanceFields(const std::unique_ptr<T>& o) { return InstanceTestAccess::Fields(*o); }
