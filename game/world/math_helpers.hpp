// Value helpers shared by the world objects, the hero and the drawing code:
// single-precision trigonometry, two-component vectors, a 2x3 affine
// transform, angle wrapping, clamped acceleration, swept spans, point to
// segment relation, colour packing and the game's random generator.
#pragma once

#include <cstdint>

struct vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// Nine floats row by row; the first two rows are used:
// x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
struct Matrix23 {
    float m[9] = {};
};

// Bytes blue, green, red, alpha in memory order (the 32-bit value 0xAARRGGBB).
struct PackedColor {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;
};

constexpr int32_t kRandomSeed = 125423;
// The shared random state.
extern int32_t gRandomState;

// Sine and cosine of i * 2 * 3.14159 / 1024 for i = 0 .. 1023, filled once
// by BuildSinCosTables before any level loads.
extern float gSinTable[1024];
extern float gCosTable[1024];
void BuildSinCosTables();
// The table index of an angle in degrees: round(radians * 1024 / (2 pi)) & 1023.
int SinCosTableIndex(float degrees);

float CosF(float angle);
float SinF(float angle);
float SqrtF(float value);
float AbsF(float value);
// -1, 0 or 1 by the sign of the value.
inline float SignF(float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; }

void Vec2Set(vec2& out, float x, float y);
float Vec2Length(const vec2& v);
// Divides by the length; a zero-length vector stays as it is.
void Vec2Normalize(vec2& v);
// Multiplies by 1/s, or by 0.0001 when s is 0.
vec2& Vec2DivScalar(vec2& v, float s);
vec2& Vec2DivScalarTo(vec2& out, const vec2& v, float s);

void Matrix23Set(Matrix23& out, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8);
void TransformPoint(const Matrix23& transform, const vec2& point, vec2& out);

// a - b wrapped once into -pi..pi (an exact difference of pi gives -pi).
float AngleDifference(float a, float b);
// Adds the acceleration and clamps to +-cap, but only while the speed is
// below the cap in magnitude (an impulse beyond the cap is not pulled back).
void AccelerateClamped(float& speed, float acceleration, float cap);
// The interval covered by an object of the given offset and size while it
// moves by delta from position.
void SweptSpan(float& start, float& end, float position, float delta, float offset, float size);
// out = (signed distance from the line, distance along the segment from a);
// -1 before a, 1 beyond b, 0 alongside.
int PointToSegment(const vec2& a, const vec2& b, const vec2& p, float out[2]);
// A value above 255 is stored as 255, any other as its low byte.
void PackColorClamped(PackedColor& out, int red, int green, int blue, int alpha);
// Advances the state and gives a value from 0 to n - 1 (for n > 0).
int NextRandom(int32_t& state, int n);
