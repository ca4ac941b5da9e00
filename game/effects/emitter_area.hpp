// The spawn shape of a particle emitter: where its particles appear, or how
// fast they start (a velocity is sampled exactly like a point).
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

// A random fraction of the particle engine: (Rand mod 10000) / 10000, from 0
// to 0.9999 in steps of 0.0001, computed in double and stored as a float.
float RandomFraction();

// The kinds of spawn shape.
enum eEmitterAreaKind : int32_t {
    kAreaPoint = 0,
    kAreaSegment = 1,
    kAreaRect = 2,
    kAreaTriangle = 3,
    kAreaParallelogram = 4,
    kAreaRing = 5,
    kAreaSector = 6,
    kAreaTrail = 7,
};

// A kind and ten floats; the kind decides what each word means. In storage
// order: x, y; dx (rectangle: max x); dy (max y); e1x (ring: x scale,
// sector: smallest angle); e1y (y scale, largest angle); e2x (sector:
// smallest speed); e2y (largest speed); outer radius; inner radius.
// A setter writes the kind and the words that kind reads, and leaves the
// others as they were.
class cEmitterArea {
public:
    // The point (px, py).
    cEmitterArea& SetPoint(float px, float py);
    // The segment from (px, py) along (vx, vy).
    cEmitterArea& SetSegment(float px, float py, float vx, float vy);
    // A trail that starts at (px, py): its vector follows the moves.
    cEmitterArea& SetTrail(float px, float py);
    // Rectangle from two corners in any order (sorted into min and max).
    cEmitterArea& SetRect(float x1, float y1, float x2, float y2);
    void SetRectFromCorners(float x1, float y1, float x2, float y2);
    // Ring about (cx, cy); the larger radius becomes the outer one.
    cEmitterArea& SetRing(float cx, float cy, float radiusA, float radiusB, float scaleX, float scaleY);
    // Sector about (cx, cy); radii, speeds and angles (radians) each sorted.
    void SetSector(float cx, float cy, float radiusA, float radiusB, float speedA, float speedB, float angleA,
                   float angleB);

    // A random point of the area; (0, 0) for a sector or an unknown kind.
    void SamplePoint(vec2& out) const;
    // A sector position: writes the position, adds the radial speed to the
    // velocity and returns the angle (counter-clockwise on the screen).
    float SampleSector(vec2& position, vec2& velocity) const;
    // Moves the area with its emitter; a trail remembers the path travelled.
    void Move(const vec2& delta);
    // Where a new emitter stands; nothing is written for an unknown kind.
    void GetCentre(vec2& out) const;

    int32_t Kind() const { return kind; }
    // The point, origin, centre, smallest corner or trail's current point.
    float X() const { return x; }
    float Y() const { return y; }

private:
    friend struct EmitterAreaTestAccess;

    // A ring sample: a direction from a random point of the unit square
    // about the centre (so not uniform in angle), normalised unless it is
    // almost zero, at a radius between the inner and the outer one.
    void SampleRing(vec2& out) const;

    int32_t kind = kAreaPoint;
    float x = 0.0f;    // point, origin, centre, min x, trail's current point
    float y = 0.0f;
    float dx = 0.0f;   // segment or trail vector; rectangle max x
    float dy = 0.0f;   // rectangle max y
    float e1x = 0.0f;  // first edge; ring x scale; sector smallest angle
    float e1y = 0.0f;  // ring y scale; sector largest angle
    float e2x = 0.0f;  // second edge; sector smallest speed
    float e2y = 0.0f;  // sector largest speed
    float outerRadius = 0.0f;
    float innerRadius = 0.0f;
};
