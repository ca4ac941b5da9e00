// The world container of one loaded level: its object lists, its layers and
// its view; beside it the view globals every drawing routine maps world
// points to the screen with. The map reader, the world update and draw and
// the remaining fields build on this.
#pragma once

#include <cstdint>

#include "game/world/collision_grid.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/ptr_list.hpp"

class cInstance;
class cContext;
class cParticleSystem;

// The view published by the world's draw: centre, screen offset, size and
// half size (800 x 600 until a world is drawn).
extern float gViewCenterX, gViewCenterY;
extern float gViewOriginX, gViewOriginY;
extern float gViewWidth, gViewHeight;
extern float gViewHalfWidth, gViewHalfHeight;

class cWorld {
public:
    cWorld() = default;
    // The world owns its objects; it is never copied.
    cWorld(const cWorld&) = delete;
    cWorld& operator=(const cWorld&) = delete;

    uint8_t rawHeader[128] = {};
    int32_t levelWidth = 0, levelHeight = 0;
    cPtrList objectList;   // every object in file order, then the spawned ones
    cPtrList activeList;   // listed, updated (0x0008) and not always updated
    cPtrList layers;       // cLayer, in drawing order
    cPtrList spawnQueue;
    cPtrList lights;
    cPtrList alwaysList;   // listed, updated and always updated (0x1000)
    int32_t viewWidth = 800, viewHeight = 600;
    float viewLeft = 0, viewTop = 0, viewRight = 800, viewBottom = 600;
    float viewCenterX = 400, viewCenterY = 300;
    cContext* owner = nullptr;
    cParticleSystem* particles = nullptr;
    cCollisionGrid collisionGrid;  // the terrain segments
    uint8_t settings[64] = {1};
};

// Whether the rectangle overlaps the world's view: in x, a rectangle that
// starts on or right of the view's left edge must start before its right
// edge, else it must end past the left edge (y the same).
bool RectIntersectsView(const cWorld* world, const vec2& min, const vec2& max);
// Enters an object into its layer's draw list (grouped by image pair, by
// instance id within a group) and into the world's update or light list.
void ListWorldObject(cWorld* world, cInstance* object);
