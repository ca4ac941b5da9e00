// Kinematic collision: the moving body cKinematic, whose Move resolves the
// terrain segments its velocity runs into one contact at a time, and the
// line sweeps through terrain and objects (SweepAndCollide,
// SweepUnitVertically).
#pragma once

#include <cstdint>

#include "game/world/action_unit.hpp"
#include "game/world/collision_grid.hpp"
#include "game/world/contact.hpp"
#include "game/world/math_helpers.hpp"

class cWorld;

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

// A moving body: its Move resolves the terrain segments the velocity runs
// into, in time order; the object-pair pass pushes it by other objects.
class cKinematic : public cActionUnit {
public:
    // Without a terrain bit in the mask nothing happens. Otherwise every
    // contact of the sweep, in time order, pushes the working position out,
    // moves it to the touching point and takes the velocity's part into the
    // surface away (with bounce and friction); OnCollide hears of each, and
    // the terrain is queried again from the new working values.
    void Move() override;
    // position += velocity.
    void Advance() override;
    // Stores the working position and velocity into the object.
    void OnCollide(cContact* contact, vec2* position, vec2* velocity) override;
    cKinematic* AsKinematic() override;

    // What the object-pair pass reads of a body.
    uint16_t GetMask() const { return mask; }
    uint16_t GetResponseMask() const { return responseMask; }
    float GetMass() const { return mass; }
    float GetBounce() const { return bounce; }
    float GetFriction() const { return friction; }
    // How a body kicked by another object meets surfaces from then on.
    void SetSurfaceResponse(float newBounce, float newFriction)
    {
        bounce = newBounce;
        friction = newFriction;
    }

protected:
    // Each kind of body sets its own masks and response.
    uint16_t mask = 0;          // terrain bits, and the categories of objects tested
    uint16_t responseMask = 0;  // the categories of objects that move this one
    float mass = 0;             // 0.001 or less counts as none
    float bounce = 0;           // restitution of the normal velocity
    float friction = 0;         // fraction of the tangential velocity removed

private:
    friend struct KinematicTestAccess;
};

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
// Records a hit of an active object nearer than the result's: a body's
// whole box, or a passive object's top edge while the sweep is not rising.
void SweepSegmentVsObjects(cSegmentSweep& sweep, cWorld& world, uint16_t mask);

// Sweeps the segment from start to end by the displacement through the
// terrain (when the mask has a terrain bit) and the world's active objects
// (whose category the mask selects). True when something was hit; the
// result then holds the normal, the fraction of the displacement and the
// object or segment, else t 1.01. The skip flag passes over one-way
// segments and bodies; report-all records what the sweep touches.
bool SweepAndCollide(cContact& result, const vec2& start, const vec2& end, const vec2& displacement, uint16_t mask,
                     cInstance* ignored, bool skip, cWorld& world, bool reportAll);
// Moves the unit vertically by the displacement's y until its box meets
// something: falling, the box's bottom comes to rest on the hit; rising or
// standing, its top. Without a hit the position stays.
void SweepUnitVertically(cUnit& unit, const vec2& displacement, uint16_t mask);
