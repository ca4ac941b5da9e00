// Contact lists, swept separating-axis tests and the contact response.
#include "game/world/contact.hpp"

#include <cmath>

namespace {

float Dot(const vec2& a, const vec2& b) { return a.x * b.x + a.y * b.y; }

// The perpendicular (-dy, dx) of the edge from p to q.
vec2 EdgeNormal(const vec2& p, const vec2& q) { return {-(q.y - p.y), q.x - p.x}; }

// Divides by count, so the set must not be empty; SatPolygons turns away sets of fewer than two
// points before it gets here.
vec2 Centroid(const vec2* points, int count)
{
    vec2 sum;
    for (int i = 0; i < count; ++i) {
        sum.x += points[i].x;
        sum.y += points[i].y;
    }
    return {sum.x / float(count), sum.y / float(count)};
}

// Runs every axis; false as soon as one rules a contact out.
bool TestAxes(const vec2* axes, float* values, int axisCount, const vec2* a, int countA, const vec2* b, int countB,
              const vec2& offset, const vec2& velocity, float tMax)
{
    // The entries of values after a failing axis stay unset, so callers must not read values when
    // this returns false.
    for (int i = 0; i < axisCount; ++i) {
        if (!SatAxisTest(axes[i], a, countA, b, countB, offset, velocity, tMax, values[i]))
            return false;
    }
    return true;
}

// A moving set against a one-way segment: the moving set's first edge and
// its perpendicular, then the segment's direction and its perpendicular.
bool SatAgainstOneWay(const vec2* moving, int count, const vec2 segment[2], const vec2& offset,
                      const vec2& velocity, vec2& normal, float& t)
{
    // Only the first edge is used, so these two axes cover all edge normals of a rectangle or a
    // lone segment, but not those of a polygon with other angles.
    const vec2 edge{moving[0].x - moving[1].x, moving[0].y - moving[1].y};
    const vec2 direction{segment[0].x - segment[1].x, segment[0].y - segment[1].y};
    const vec2 axes[4] = {edge, {-edge.y, edge.x}, direction, {-direction.y, direction.x}};
    float values[4];
    if (!TestAxes(axes, values, 4, moving, count, segment, 2, offset, velocity, t))
        return false;
    // Until this call t still holds the caller's time limit; from here on it holds the contact's
    // t.
    if (!ChooseContactAxis(axes, values, 4, normal, t))
        return false;
    // Turn the normal to the segment's left side.
    const vec2 left{segment[1].y - segment[0].y, -(segment[1].x - segment[0].x)};
    // For a segment from (0, 0) to (10, 0), left is (0, -10). A normal of (0, 1) gives a dot
    // product of -10 and is turned to (0, -1).
    if (Dot(normal, left) < 0.0f) {
        normal.x = -normal.x;
        normal.y = -normal.y;
    }
    return true;
}

}  // namespace

void Vec2SetLength(vec2& v, float length)
{
    const float current = Vec2Length(v);
    // A zero vector has no direction to scale, and dividing by its length would spoil both
    // components.
    if (current == 0.0f)
        return;
    const float k = length / current;
    v.x *= k;
    v.y *= k;
}

void ProjectPoints(const vec2& axis, const vec2* points, int count, float& min, float& max)
{
    // Starting from the first point needs at least one point. The interval is scaled by the axis
    // length, which the callers have to allow for.
    min = max = Dot(axis, points[0]);
    for (int i = 1; i < count; ++i) {
        const float p = Dot(axis, points[i]);
        if (p < min)
            min = p;
        if (p > max)
            max = p;
    }
}

bool SatAxisTest(const vec2& axis, const vec2* a, int countA, const vec2* b, int countB, const vec2& offset,
                 const vec2& velocity, float tMax, float& value)
{
    float minA, maxA, minB, maxB;
    ProjectPoints(axis, a, countA, minA, maxA);
    ProjectPoints(axis, b, countB, minB, maxB);
    // Moving every point of A by offset moves its whole interval by this one amount, so the points
    // themselves need no copy.
    const float shift = Dot(axis, offset);
    minA += shift;
    maxA += shift;
    // d0 is the gap when A lies above B on the axis and d1 the gap when it lies below. Their sum
    // is minus both interval lengths, so at most one is positive.
    const float d0 = minA - maxB;
    const float d1 = minB - maxA;
    if (d0 > 0.0f || d1 > 0.0f) {
        const float v = Dot(axis, velocity);
        // Sets that are apart and do not move along this axis stay apart, which rules out the
        // contact.
        if (std::fabs(v) < 1e-7f)
            return false;
        // These are the times at which the intervals start and stop overlapping, in either order.
        // With A at 10..12, B at 0..4 and v = -3, d0 is 6 and d1 is -12, giving 2 and 4, so value
        // is 2. With v = 3 both times are negative and the axis rejects.
        float t0 = -d0 / v;
        float t1 = d1 / v;
        if (t0 > t1) {
            const float swap = t0;
            t0 = t1;
            t1 = swap;
        }
        value = t0 > 0.0f ? t0 : t1;
        return !(value < 0.0f || value > tMax);
    }
    // The gap nearer to zero is the shallower way out. Unlike the times above it grows with the
    // axis length, so ChooseContactAxis divides it by that length.
    value = d0 > d1 ? d0 : d1;
    return true;
}

bool ChooseContactAxis(const vec2* axes, const float* values, int count, vec2& normal, float& t)
{
    // First pass: the latest time of impact among the separated axes.
    int best = -1;
    // The sets touch only once they overlap on every axis, so the last axis to close decides. On
    // equal times the earlier axis stays.
    for (int i = 0; i < count; ++i) {
        if (values[i] > 0.0f && (best < 0 || values[i] > values[best]))
            best = i;
    }
    if (best >= 0) {
        normal = axes[best];
        Vec2SetLength(normal, 1.0f);
        t = values[best];
        return true;
    }
    // Second pass: the shallowest penetration per unit of axis length. An
    // axis of zero length keeps its raw value.
    bool found = false;
    for (int i = 0; i < count; ++i) {
        vec2 unit = axes[i];
        float value = values[i];
        const float length = Vec2Length(unit);
        if (length != 0.0f) {
            Vec2SetLength(unit, 1.0f);
            value /= length;
        }
        // Values here are 0 or negative, so the greater one is the shallower: -20 on an axis of
        // length 10 becomes -2 and beats -3 on a unit axis. On a tie a later slanted axis replaces
        // the one held.
        if (!found || value > t || (value == t && unit.x != 0.0f && unit.y != 0.0f)) {
            normal = unit;
            t = value;
            found = true;
        }
    }
    return found;
}

bool SatPolygons(const vec2* a, int countA, const vec2* b, int countB, const vec2& offset, const vec2& velocity,
                 vec2& normal, float& t)
{
    // The upper limit keeps the two local arrays large enough: one normal per point of each set
    // plus two extra axes.
    if (countA < 2 || countB < 2 || countA > kMaxSatPoints || countB > kMaxSatPoints)
        return false;
    vec2 axes[2 * kMaxSatPoints + 2];
    int axisCount = 0;
    // Index 0 pairs with the last point, which closes the outline.
    for (int i = 0; i < countA; ++i)
        axes[axisCount++] = EdgeNormal(a[i == 0 ? countA - 1 : i - 1], a[i]);
    for (int i = 0; i < countB; ++i)
        axes[axisCount++] = EdgeNormal(b[i == 0 ? countB - 1 : i - 1], b[i]);
    // Both edge normals of a segment lie on one line, so its own direction is added to notice sets
    // that are apart beyond its ends.
    if (countB == 2)
        axes[axisCount++] = {b[1].x - b[0].x, b[1].y - b[0].y};
    if (countA == 2)
        axes[axisCount++] = {a[1].x - a[0].x, a[1].y - a[0].y};

    float values[2 * kMaxSatPoints + 2];
    if (!TestAxes(axes, values, axisCount, a, countA, b, countB, offset, velocity, t))
        return false;
    if (!ChooseContactAxis(axes, values, axisCount, normal, t))
        return false;
    // The normal points from B towards A.
    const vec2 centreA = Centroid(a, countA);
    const vec2 centreB = Centroid(b, countB);
    const vec2 apart{centreA.x + offset.x - centreB.x, centreA.y + offset.y - centreB.y};
    if (Dot(normal, apart) < 0.0f) {
        normal.x = -normal.x;
        normal.y = -normal.y;
    }
    return true;
}

bool SatPolygonOneWay(const vec2 polygon[4], const vec2 segment[2], const vec2& offset, const vec2& velocity,
                      vec2& normal, float& t)
{
    return SatAgainstOneWay(polygon, 4, segment, offset, velocity, normal, t);
}

bool SatSegmentSegment(const vec2 moving[2], const vec2 segment[2], const vec2& offset, const vec2& velocity,
                       vec2& normal, float& t)
{
    return SatAgainstOneWay(moving, 2, segment, offset, velocity, normal, t);
}

void ContactImpulse(vec2& v, const vec2& normal, float bounce, float friction)
{
    // The split needs a unit normal. With v = (3, 4), normal (0, -1), bounce 0.5 and friction 0.1,
    // vn is (0, 4) and vt is (3, 0), so v becomes (-0.3, -6); added to the old velocity that
    // leaves (2.7, -2).
    const float along = Dot(v, normal);
    const vec2 vn{along * normal.x, along * normal.y};
    const vec2 vt{v.x - vn.x, v.y - vn.y};
    const float k = -(1.0f + bounce);
    v.x = k * vn.x - friction * vt.x;
    v.y = k * vn.y - friction * vt.y;
}

void PushAlongNormal(vec2& v, const vec2& normal, float t)
{
    // A t of -2 with normal (0, -1) adds (0, -2), moving out by the depth. A positive t would push
    // into the thing hit.
    v.x += normal.x * -t;
    v.y += normal.y * -t;
}

bool ContactListHas(const cContact& contact, const cContactList& list)
{
    for (int32_t i = 0; i < list.count; ++i) {
        const cContact& entry = list.entries[i];
        if (contact.object != nullptr ? entry.object == contact.object : entry.segment == contact.segment)
            return true;
    }
    return false;
}

bool AddContact(const cContact& contact, cContactList& list)
{
    // The first contact stored for a thing stays, even when a later one for it has a smaller t.
    if (list.count >= cContactList::kCapacity || ContactListHas(contact, list))
        return false;
    int32_t at = 0;
    // Passing equal times keeps contacts with the same t in the order they were added.
    while (at < list.count && !(list.entries[at].t > contact.t))
        ++at;
    // Shifting from the end copies each entry before it is overwritten.
    for (int32_t i = list.count; i > at; --i)
        list.entries[i] = list.entries[i - 1];
    list.entries[at] = contact;
    list.count++;
    return true;
}
