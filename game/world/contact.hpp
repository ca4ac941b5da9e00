// A collision contact and the time-ordered contact list, the swept
// separating-axis tests on small convex point sets that find contacts, and
// the contact response shared by terrain and object collisions.
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

class cInstance;
struct cCollisionSegment;

// One contact of a mover with a terrain segment or an object.
struct cContact {
    vec2 normal;  // unit length, from the thing hit towards the mover
    // When positive, the time of impact as a fraction of the movement; when
    // 0 or negative, minus the penetration depth along the normal.
    float t = 0;
    cInstance* object = nullptr;            // null for terrain
    cCollisionSegment* segment = nullptr;   // null for objects
};

// Contacts sorted by t ascending; a full list drops further contacts.
struct cContactList {
    static constexpr int kCapacity = 64;
    cContact entries[kCapacity];
    int32_t count = 0;
};

// The most points of one set in the separating-axis tests.
constexpr int kMaxSatPoints = 8;

// Scales v to the given length; a zero vector stays zero.
void Vec2SetLength(vec2& v, float length);
// The interval of the points projected on the axis (not normalised).
void ProjectPoints(const vec2& axis, const vec2* points, int count, float& min, float& max);
// One axis of a swept test of set A (moved by offset, moving with velocity)
// against set B. Separated sets give the time of impact along the axis, true
// when it lies in 0..tMax; overlapping sets give true and the larger of the
// two gaps (0 or negative).
bool SatAxisTest(const vec2& axis, const vec2* a, int countA, const vec2* b, int countB, const vec2& offset,
                 const vec2& velocity, float tMax, float& value);
// Picks the contact axis from the values of SatAxisTest: the latest positive
// time of impact, else the shallowest penetration per unit of axis length.
bool ChooseContactAxis(const vec2* axes, const float* values, int count, vec2& normal, float& t);
// Convex set A against convex set B (2 points make a segment); the normal
// points from B towards A. t gives the largest time accepted and takes the
// contact's t.
bool SatPolygons(const vec2* a, int countA, const vec2* b, int countB, const vec2& offset, const vec2& velocity,
                 vec2& normal, float& t);
// A 4-point polygon (a feet strip) against a one-way segment; the normal
// faces the segment's left side (up for a segment drawn left to right).
bool SatPolygonOneWay(const vec2 polygon[4], const vec2 segment[2], const vec2& offset, const vec2& velocity,
                      vec2& normal, float& t);
// A moving segment against a one-way segment, with the same normal rule.
bool SatSegmentSegment(const vec2 moving[2], const vec2 segment[2], const vec2& offset, const vec2& velocity,
                       vec2& normal, float& t);

// The change a contact makes to a velocity: with vn its part along the
// normal and vt the rest, v becomes -(1 + bounce) vn - friction vt, so that
// adding it to the velocity leaves (1 - friction) vt - bounce vn.
void ContactImpulse(vec2& v, const vec2& normal, float bounce, float friction);
// v += normal * -t: pushes out of a penetration.
void PushAlongNormal(vec2& v, const vec2& normal, float t);

// Whether the list already has a contact with the same object (object
// contacts) or the same segment (terrain contacts).
bool ContactListHas(const cContact& contact, const cContactList& list);
// Inserts the contact after the entries with a t not greater than its own.
// False, and nothing stored, when the list is full or has the same thing.
bool AddContact(const cContact& contact, cContactList& list);
