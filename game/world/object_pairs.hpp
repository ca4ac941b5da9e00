// The object-pair pass: once per tick, before anything moves, every pair of
// active objects in which a kinematic side selects the other's category is
// tested with the swept separating-axis tests; responding sides are pushed,
// bounced and slowed and hear of it through OnCollide, and every touching
// pair is told through OnContact.
#pragma once

#include "game/world/math_helpers.hpp"

class cWorld;
class cKinematic;

// How the pass finds the later objects an object may meet: through a grid
// of the swept rectangles, or by trying every later object (the plain
// reference the grid is checked against).
enum class ObjectPairSearch { Grid, EveryPair };

// The pass over the world's active list.
void CollideObjectPairs(cWorld& world, ObjectPairSearch search = ObjectPairSearch::Grid);

// A responding object's working position p and velocity v after a contact
// with another object moving with w (normal n towards the responder, t, the
// relative velocity r). A moving platform carries the responder along.
void RespondToObject(vec2& p, vec2& v, float bounce, float friction, const vec2& n, float t, const vec2& r,
                     const vec2& w, bool otherIsPlatform);
// Two responding kinematic objects: a penetration is pushed out through both
// velocities, then the relative velocity's change is shared by mass (half
// each when either has no mass), unless both already move apart.
void RespondToKinematics(const vec2& n, float t, const cKinematic& a, vec2& velocityA, const cKinematic& b,
                         vec2& velocityB);
// A gains n * (-t / 2), B loses the same.
void PushApartHalf(vec2& velocityA, vec2& velocityB, const vec2& n, float t);
