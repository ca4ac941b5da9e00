// Value helpers and the game's linear congruential random generator.
#include "game/world/math_helpers.hpp"

#include <cmath>

int32_t gRandomState = kRandomSeed;
float gSinTable[1024];
float gCosTable[1024];

// pi and two pi as the nearest floats.
static constexpr float kPi = 3.1415927f;
static constexpr float kTwoPi = 6.2831855f;

float CosF(float angle) { return float(std::cos(double(angle))); }
float SinF(float angle) { return float(std::sin(double(angle))); }
float SqrtF(float value) { return float(std::sqrt(double(value))); }
float AbsF(float value) { return std::fabs(value); }

void Vec2Set(vec2& out, float x, float y)
{
    out.x = x;
    out.y = y;
}

float Vec2Length(const vec2& v) { return SqrtF(v.x * v.x + v.y * v.y); }

void Vec2Normalize(vec2& v)
{
    float length = Vec2Length(v);
    if (length == 0.0f)
        return;
    v.x /= length;
    v.y /= length;
}

static float Reciprocal(float s) { return s == 0.0f ? 0.0001f : 1.0f / s; }

vec2& Vec2DivScalar(vec2& v, float s)
{
    float k = Reciprocal(s);
    v.x *= k;
    v.y *= k;
    return v;
}

vec2& Vec2DivScalarTo(vec2& out, const vec2& v, float s)
{
    float k = Reciprocal(s);
    out.x = v.x * k;
    out.y = v.y * k;
    return out;
}

void Matrix23Set(Matrix23& out, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8)
{
    const float values[9] = {m0, m1, m2, m3, m4, m5, m6, m7, m8};
    for (int i = 0; i < 9; ++i)
        out.m[i] = values[i];
}

void TransformPoint(const Matrix23& t, const vec2& point, vec2& out)
{
    // Computed into locals first so that point and out may be the same.
    float x = t.m[0] * point.x + t.m[1] * point.y + t.m[2];
    float y = t.m[3] * point.x + t.m[4] * point.y + t.m[5];
    out.x = x;
    out.y = y;
}

float AngleDifference(float a, float b)
{
    float d = a - b;
    if (AbsF(d) < kPi)
        return d;
    return a > b ? d - kTwoPi : d + kTwoPi;
}

void AccelerateClamped(float& speed, float acceleration, float cap)
{
    if (!(cap > AbsF(speed)))
        return;
    speed += acceleration;
    if (speed > cap)
        speed = cap;
    else if (speed < -cap)
        speed = -cap;
}

void SweptSpan(float& start, float& end, float position, float delta, float offset, float size)
{
    start = position + offset;
    end = start + size;
    if (delta > 0.0f)
        end += delta;
    else
        start += delta;
}

int PointToSegment(const vec2& a, const vec2& b, const vec2& p, float out[2])
{
    vec2 u{b.x - a.x, b.y - a.y};
    vec2 v{p.x - a.x, p.y - a.y};
    float along = u.x * v.x + u.y * v.y;
    float length = Vec2Length(u);
    if (length > 0.001f)
        along = along / length;
    float distance = SqrtF(AbsF(v.x * v.x + v.y * v.y - along * along));
    if (u.x * v.y - u.y * v.x < 0.0f)
        distance = -distance;
    out[0] = distance;
    out[1] = along;
    if (along < 0.0f)
        return -1;
    if (along > length)
        return 1;
    return 0;
}

void PackColorClamped(PackedColor& out, int red, int green, int blue, int alpha)
{
    auto clamp = [](int value) { return value > 255 ? uint8_t(255) : uint8_t(value & 0xFF); };
    out.blue = clamp(blue);
    out.green = clamp(green);
    out.red = clamp(red);
    out.alpha = clamp(alpha);
}

int NextRandom(int32_t& state, int n)
{
    // 32-bit wrap-around, done unsigned so that it is defined.
    state = int32_t(uint32_t(state) * 214013u + 2531011u);
    int32_t r = (state >> 16) & 0x7FFF;
    // The product is formed in 64 bits so that a large n cannot overflow;
    // for the n the game uses the result is the same.
    return int(int64_t(n) * r / 32768);
}

void BuildSinCosTables()
{
    // The constant 3.14159 is part of the table's values, not pi.
    for (int i = 0; i < 1024; ++i) {
        const float angle = float(double(i) * 2.0 * 3.14159 / 1024.0);
        gSinTable[i] = float(std::sin(double(angle)));
        gCosTable[i] = float(std::cos(double(angle)));
    }
}

int SinCosTableIndex(float degrees)
{
    // 1024 / (2 pi) as the float 162.97479248046875; the index rounds to
    // the nearest entry.
    const float radians = degrees * kPi / 180.0f;
    return int(std::lrint(radians * 162.97479f)) & 1023;
}
