// Spawn shapes of the particle emitters and their random sampling.
#include "game/effects/emitter_area.hpp"

#include <utility>

#include "framework/app/rand.hpp"

// Each call uses up one Rand, so the number and order of calls in the samplers below decide which
// value goes to which coordinate. The fraction stops at 0.9999, so a sample stays just short of
// the far end of its range.
float RandomFraction() { return float(double(Rand() % 10000u) / 10000.0); }

template <typename T>
static void SortPair(T& low, T& high)
{
    if (high < low)
        std::swap(low, high);
}

cEmitterArea& cEmitterArea::SetPoint(float px, float py)
{
    kind = kAreaPoint;
    x = px;
    y = py;
    return *this;
}

// The second pair is a vector, not an end point. Used as a velocity, (0, 0) along (0, -1.5) gives
// speeds between rest and 1.5 upwards.
cEmitterArea& cEmitterArea::SetSegment(float px, float py, float vx, float vy)
{
    kind = kAreaSegment;
    x = px;
    y = py;
    dx = vx;
    dy = vy;
    return *this;
}

// The vector is not written here. In a new area it is zero, so samples fall on the start point
// until the first Move.
cEmitterArea& cEmitterArea::SetTrail(float px, float py)
{
    kind = kAreaTrail;
    x = px;
    y = py;
    return *this;
}

cEmitterArea& cEmitterArea::SetRect(float x1, float y1, float x2, float y2)
{
    SetRectFromCorners(x1, y1, x2, y2);
    return *this;
}

void cEmitterArea::SetRectFromCorners(float x1, float y1, float x2, float y2)
{
    // For this kind dx and dy hold the far corner, not a size. The axes are sorted separately:
    // (10, 0) and (4, 8) become x 4 to 10, y 0 to 8.
    kind = kAreaRect;
    x = x1;
    dx = x2;
    SortPair(x, dx);
    y = y1;
    dy = y2;
    SortPair(y, dy);
}

cEmitterArea& cEmitterArea::SetRing(float cx, float cy, float radiusA, float radiusB, float scaleX, float scaleY)
{
    kind = kAreaRing;
    x = cx;
    y = cy;
    e1x = scaleX;
    e1y = scaleY;
    innerRadius = radiusA;
    outerRadius = radiusB;
    SortPair(innerRadius, outerRadius);
    return *this;
}

void cEmitterArea::SetSector(float cx, float cy, float radiusA, float radiusB, float speedA, float speedB,
                             float angleA, float angleB)
{
    kind = kAreaSector;
    x = cx;
    y = cy;
    innerRadius = radiusA;
    outerRadius = radiusB;
    SortPair(innerRadius, outerRadius);
    e2x = speedA;
    e2y = speedB;
    SortPair(e2x, e2y);
    e1x = angleA;
    e1y = angleB;
    // Because the angles are sorted, 5.5 and 0.5 cover the long way from 0.5 to 5.5. An arc across
    // zero needs a negative lower angle.
    SortPair(e1x, e1y);
}

void cEmitterArea::SampleRing(vec2& out) const
{
    vec2 direction{RandomFraction() - 0.5f, RandomFraction() - 0.5f};
    // Guards the division by a length near zero. Such a direction stays tiny, so its sample lands
    // almost on the centre even when the inner radius is not 0.
    if (Vec2Length(direction) > 0.001f)
        Vec2Normalize(direction);
    float radius = outerRadius;
    // With equal radii no third random number is drawn.
    if (outerRadius != innerRadius)
        radius = innerRadius + (outerRadius - innerRadius) * RandomFraction();
    out.x = x + direction.x * radius * e1x;
    out.y = y + direction.y * radius * e1y;
}

void cEmitterArea::SamplePoint(vec2& out) const
{
    switch (kind) {
    case kAreaPoint:
        out = {x, y};
        return;
    case kAreaSegment:
    case kAreaTrail: {
        // One fraction serves both axes, which keeps the sample on the line.
        const float f = RandomFraction();
        out = {x + f * dx, y + f * dy};
        return;
    }
    case kAreaRect:
        // Two statements: the x fraction is drawn before the y fraction.
        out.x = x + (dx - x) * RandomFraction();
        out.y = y + (dy - y) * RandomFraction();
        return;
    case kAreaTriangle:
    case kAreaParallelogram: {
        float f1 = RandomFraction();
        float f2 = RandomFraction();
        // Folding the far half of the parallelogram back keeps triangle
        // samples uniform.
        if (kind == kAreaTriangle && f1 + f2 >= 1.0f) {
            // Fractions 0.8 and 0.6 add up to 1.4 and become 0.2 and 0.4, back inside the
            // triangle.
            f1 = 1.0f - f1;
            f2 = 1.0f - f2;
        }
        out = {x + f1 * e1x + f2 * e2x, y + f1 * e1y + f2 * e2y};
        return;
    }
    case kAreaRing:
        SampleRing(out);
        return;
    default:
        // A sector ends up here because its sample needs a velocity as well; use SampleSector for
        // it.
        out = {0.0f, 0.0f};
        return;
    }
}

float cEmitterArea::SampleSector(vec2& position, vec2& velocity) const
{
    const float angle = e1x + (e1y - e1x) * RandomFraction();
    const float speed = e2x + (e2y - e2x) * RandomFraction();
    const float radius = outerRadius + (innerRadius - outerRadius) * RandomFraction();
    // y points down the screen: the minus turns angles counter-clockwise.
    const float c = CosF(angle);
    const float s = -SinF(angle);
    position = {x + c * radius, y + s * radius};
    // The speed is added, so the caller must have set the velocity first. It acts along the same
    // ray as the position: at angle 0 a speed of -5 adds -5 to x, towards the centre.
    velocity.x += c * speed;
    velocity.y += s * speed;
    return angle;
}

void cEmitterArea::Move(const vec2& delta)
{
    switch (kind) {
    case kAreaRect:
        // The far corner is an absolute point and has to move too, or the rectangle would change
        // size. Vectors and edges of the other kinds are relative and stay.
        dx += delta.x;
        dy += delta.y;
        x += delta.x;
        y += delta.y;
        return;
    // A trail at x 10 moved by 4 gets x 14 and dx -4, so samples spread over the stretch just
    // travelled. A zero move shrinks it to a point.
    case kAreaTrail:
        // The vector points from the new point back to the old one.
        dx = -delta.x;
        dy = -delta.y;
        x += delta.x;
        y += delta.y;
        return;
    case kAreaPoint:
    case kAreaSegment:
    case kAreaTriangle:
    case kAreaParallelogram:
    case kAreaRing:
    case kAreaSector:
        x += delta.x;
        y += delta.y;
        return;
    default:
        return;
    }
}

void cEmitterArea::GetCentre(vec2& out) const
{
    // Only a rectangle gets its true middle. A segment, triangle or parallelogram gives its
    // origin.
    if (kind == kAreaRect)
        out = {(x + dx) * 0.5f, (y + dy) * 0.5f};
    else if (kind >= kAreaPoint && kind <= kAreaTrail)
        out = {x, y};
}
