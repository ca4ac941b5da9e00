// Kinematic collision against the terrain and the line sweeps.
#include "game/world/kinematic.hpp"

#include <algorithm>

namespace {

float Dot(const vec2& a, const vec2& b) { return a.x * b.x + a.y * b.y; }

bool SegmentMeets(const cCollisionSegment& segment, const SweptRect& rect, bool strictly)
{
    const float left = std::min(segment.x0, segment.x1), right = std::max(segment.x0, segment.x1);
    const float top = std::min(segment.y0, segment.y1), bottom = std::max(segment.y0, segment.y1);
    if (strictly)
        return left < rect.right && right > rect.left && top < rect.bottom && bottom > rect.top;
    return left <= rect.right && right >= rect.left && top <= rect.bottom && bottom >= rect.top;
}

// The segment as a 2-point set starting at (0, 0).
void LocalSegment(const cCollisionSegment& segment, vec2 out[2])
{
    out[0] = {0.0f, 0.0f};
    out[1] = {segment.x1 - segment.x0, segment.y1 - segment.y0};
}

// The unit normal on the segment's left side (up for left to right).
vec2 LeftNormal(const cCollisionSegment& segment)
{
    vec2 normal{segment.y1 - segment.y0, -(segment.x1 - segment.x0)};
    Vec2SetLength(normal, 1.0f);
    return normal;
}

}  // namespace

SweptRect SweptBox(const vec2& boxOrigin, const vec2& boxSize, const vec2& position, const vec2& velocity)
{
    SweptRect rect;
    SweptSpan(rect.left, rect.right, position.x, velocity.x, boxOrigin.x, boxSize.x);
    SweptSpan(rect.top, rect.bottom, position.y, velocity.y, boxOrigin.y, boxSize.y);
    return rect;
}

void BuildFeetStrip(const vec2 box[4], vec2 feet[4])
{
    feet[0] = {box[1].x, box[1].y - kFeetStripHeight};
    feet[1] = box[1];
    feet[2] = box[2];
    feet[3] = {box[2].x, box[2].y - kFeetStripHeight};
}

void BuildMoveSweep(cMoveSweep& sweep, const float corners[10], const vec2& boxOrigin, const vec2& boxSize,
                    const vec2& position, const vec2& velocity, uint16_t mask, cContactList* contacts)
{
    for (int i = 0; i < 4; ++i)
        sweep.box[i] = {corners[2 * i], corners[2 * i + 1]};
    BuildFeetStrip(sweep.box, sweep.feet);
    sweep.position = position;
    sweep.velocity = velocity;
    sweep.swept = SweptBox(boxOrigin, boxSize, position, velocity);
    sweep.terrainMask = uint16_t(mask & (MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN));
    sweep.contacts = contacts;
}

void QueryMoveContacts(cCollisionGrid& grid, cMoveSweep& sweep)
{
    const SweptRect& r = sweep.swept;
    ForEachSegmentInRect(grid, r.left, r.top, r.right, r.bottom, [&](cCollisionSegment& segment) {
        if (!(segment.flags & SEGMENT_OFF))
            CollideSweepWithSegment(sweep, segment);
    });
}

void CollideSweepWithSegment(cMoveSweep& sweep, cCollisionSegment& segment)
{
    const bool solid = (segment.flags & SEGMENT_SOLID) != 0;
    if (!(sweep.terrainMask & (solid ? MASK_SOLID_TERRAIN : MASK_ONE_WAY_TERRAIN)))
        return;
    // Touching edges do not count.
    if (!SegmentMeets(segment, sweep.swept, true))
        return;
    vec2 local[2];
    LocalSegment(segment, local);
    const vec2 offset{sweep.position.x - segment.x0, sweep.position.y - segment.y0};
    cContact contact;
    contact.t = 1.0f;
    contact.segment = &segment;
    bool hit = false;
    if (solid)
        hit = SatPolygons(sweep.box, 4, local, 2, offset, sweep.velocity, contact.normal, contact.t);
    else if (sweep.velocity.y > kNotRisingY)
        hit = SatPolygonOneWay(sweep.feet, local, offset, sweep.velocity, contact.normal, contact.t);
    if (hit)
        AddContact(contact, *sweep.contacts);
}

void BuildSegmentSweep(cSegmentSweep& sweep, const vec2& start, const vec2& end, const vec2& displacement,
                       cContact* result, cInstance* ignored, bool skip, bool reportAll)
{
    sweep.segment[0] = {0.0f, 0.0f};
    sweep.segment[1] = {end.x - start.x, end.y - start.y};
    sweep.start = start;
    sweep.displacement = displacement;
    const vec2 origin{std::min(0.0f, sweep.segment[1].x), std::min(0.0f, sweep.segment[1].y)};
    const vec2 size{std::max(0.0f, sweep.segment[1].x) - origin.x, std::max(0.0f, sweep.segment[1].y) - origin.y};
    sweep.swept = SweptBox(origin, size, start, displacement);
    sweep.result = result;
    sweep.ignored = ignored;
    sweep.skip = skip;
    sweep.reportAll = reportAll;
}

void QuerySegmentSweep(cCollisionGrid& grid, cSegmentSweep& sweep)
{
    const SweptRect& r = sweep.swept;
    ForEachSegmentInRect(grid, r.left, r.top, r.right, r.bottom, [&](cCollisionSegment& segment) {
        if (!(segment.flags & SEGMENT_OFF))
            SweepSegmentVsTerrain(sweep, segment);
    });
}

void SweepSegmentVsTerrain(cSegmentSweep& sweep, cCollisionSegment& segment)
{
    if (!(segment.flags & SEGMENT_SOLID) && (sweep.skip || sweep.displacement.y <= kNotRisingY))
        return;
    // Touching edges count.
    if (!SegmentMeets(segment, sweep.swept, false))
        return;
    vec2 local[2];
    LocalSegment(segment, local);
    const vec2 offset{sweep.start.x - segment.x0, sweep.start.y - segment.y0};
    vec2 normal;
    float t = 1.0f;
    cContact& result = *sweep.result;
    const bool hit = SatSegmentSegment(sweep.segment, local, offset, sweep.displacement, normal, t);
    if (hit && t < result.t && (Dot(sweep.displacement, normal) < 0.0f || sweep.reportAll)) {
        result = {normal, t, nullptr, &segment};
    } else if (sweep.reportAll && result.segment == nullptr && result.object == nullptr) {
        // Asked for everything the sweep's rectangle meets: a segment that
        // the sweep does not reach is recorded with its own upper normal at
        // the end of the movement, and never displaces a real hit.
        result = {LeftNormal(segment), 1.0f, nullptr, &segment};
    }
}
