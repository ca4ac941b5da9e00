// Kinematic collision: the moving body cKinematic, whose Move resolves the
// terrain segments its velocity runs into one contact at a time, and the
// line sweeps through terrain and objects (SweepAndCollide,
// SweepUnitVertically).
#pragma once

#include <cstdint>

#include "game/world/collision_grid.hpp"
#include "game/world/contact.hpp"
#include "game/world/math_helpers.hpp"

class cInstance;

// Collision mask bits of a kinematic object; the whole mask is also tested
// against other objects' collision categories.
enum KinematicMask : uint16_t {
    MASK_SOLID_TERRAIN = 0x20,
    MASK_ONE_WAY_TERRAIN = 0x40,
};

// Velocities above this y (not rising) land on one-way segments and tops.
constexpr float kNotRisingY = -0.0001f;
// The height of the feet strip at the bottom of a box.
constexpr float kFeetStripHeight = 8.0f;

// An axis-aligned rectangle in world coordinates.
struct SweptRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The box at a position extended by a velocity.
SweptRect SweptBox(const vec2& boxOrigin, const vec2& boxSize, const vec2& position, const vec2& velocity);
// The bottom 8 units of a box polygon (top-left, bottom-left, bottom-right,
// top-right): bottom-left raised by 8, bottom-left, bottom-right,
// bottom-right raised by 8.
void BuildFeetStrip(const vec2 box[4], vec2 feet[4]);

// One Move's sweep of a box through the terrain.
struct cMoveSweep {
    vec2 box[4];   // top-left, bottom-left, bottom-right, top-right, relative to the position
    vec2 feet[4];  // the feet strip
    vec2 position;
    vec2 velocity;
    SweptRect swept;
    uint16_t terrainMask = 0;
    cContactList* contacts = nullptr;
};

// Fills the sweep from the box corners (the first four of the ten floats of
// cInstance::GetCorners), the local box, the working position and velocity.
void BuildMoveSweep(cMoveSweep& sweep, const float corners[10], const vec2& boxOrigin, const vec2& boxSize,
                    const vec2& position, const vec2& velocity, uint16_t mask, cContactList* contacts);
// Adds the contacts of every segment in the cells under the swept rectangle
// (switched-off ones skipped).
void QueryMoveContacts(cCollisionGrid& grid, cMoveSweep& sweep);
// Tests one segment: solid ones against the box, one-way ones against the
// feet strip while the velocity is not rising.
void CollideSweepWithSegment(cMoveSweep& sweep, cCollisionSegment& segment);

// One SweepAndCollide's moving segment.
struct cSegmentSweep {
    vec2 segment[2];  // (0, 0) and end - start
    vec2 start;
    vec2 displacement;
    SweptRect swept;  // the segment's bounding box extended by the displacement
    cContact* result = nullptr;
    cInstance* ignored = nullptr;
    bool skip = false;       // skips one-way segments and body objects
    bool reportAll = false;  // records what the sweep touches, reached or not
};

void BuildSegmentSweep(cSegmentSweep& sweep, const vec2& start, const vec2& end, const vec2& displacement,
                       cContact* result, cInstance* ignored, bool skip, bool reportAll);
// Visits the segments in the cells under the swept rectangle (switched-off
// ones skipped) with SweepSegmentVsTerrain.
void QuerySegmentSweep(cCollisionGrid& grid, cSegmentSweep& sweep);
// Records a terrain hit nearer than the result's.
void SweepSegmentVsTerrain(cSegmentSweep& sweep, cCollisionSegment& segment);
