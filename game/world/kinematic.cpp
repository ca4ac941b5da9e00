// Kinematic collision against the terrain and the line sweeps.
#include "game/world/kinematic.hpp"

#include <algorithm>

#include "game/world/world.hpp"

namespace {

// Two ways of running shapes into the world share one grid query and the same narrow tests. Move
// sweeps a body's box by its velocity, gathers terrain contacts in a list, answers the first
// unhandled one on working copies of position and speed, then sweeps again from the new values.
// SweepAndCollide instead moves a single line and keeps just the nearest hit, first from terrain,
// then from active objects, all written through one shared result. SweepUnitVertically builds on
// it to place a unit against a floor or ceiling. In both, a rectangle test goes first and the
// separating-axis test sets normal and time fraction.
float Dot(const vec2& a, const vec2& b) { return a.x * b.x + a.y * b.y; }

// The strict form leaves out mere contact: a floor at y 100 under a rectangle whose bottom is
// exactly 100 fails it, but passes the loose form.
bool SegmentMeets(const cCollisionSegment& segment, const SweptRect& rect, bool strictly)
{
    // The ends may come in either order, so they are sorted before comparing.
    const float left = std::min(segment.x0, segment.x1), right = std::max(segment.x0, segment.x1);
    const float top = std::min(segment.y0, segment.y1), bottom = std::max(segment.y0, segment.y1);
    if (strictly)
        return left < rect.right && right > rect.left && top < rect.bottom && bottom > rect.top;
    return left <= rect.right && right >= rect.left && top <= rect.bottom && bottom >= rect.top;
}

// The terrain query rule: every segment under the rectangle once, those
// switched off left out.
template <typename Visit>
void ForEachSwitchedOnSegment(cCollisionGrid& grid, const SweptRect& r, Visit&& visit)
{
    ForEachSegmentInRect(grid, r.left, r.top, r.right, r.bottom, [&](cCollisionSegment& segment) {
        if (!(segment.flags & SEGMENT_OFF))
            visit(segment);
    });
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

// The four corners (top-left, bottom-left, bottom-right, top-right) of an
// object relative to its position.
void ObjectCorners(cInstance& object, vec2 out[4])
{
    // GetCorners fills ten floats, so the buffer needs all ten although four points are read.
    float points[10];
    object.GetCorners(points);
    for (int i = 0; i < 4; ++i)
        out[i] = {points[2 * i], points[2 * i + 1]};
}

// The object's box at its position extended by its velocity.
SweptRect ObjectSweptBox(cInstance& object)
{
    vec2 origin, size;
    object.GetLocalBox(origin, size);
    return SweptBox(origin, size, object.GetPosition(), object.GetVelocity());
}

bool RectsMeet(const SweptRect& a, const SweptRect& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

}  // namespace

// ---- cKinematic

void cKinematic::Move()
{
    if (!(mask & (MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN)) || world == nullptr)
        return;
    vec2 position{x, y};
    vec2 speed = velocity;
    float corners[10];
    // Corners and local box are relative to the position, so one reading serves every later sweep
    // while the working position moves.
    GetCorners(corners);
    vec2 boxOrigin, boxSize;
    GetLocalBox(boxOrigin, boxSize);
    cCollisionGrid& grid = world->GetCollisionGrid();
    cContactList contacts;
    cMoveSweep sweep;
    BuildMoveSweep(sweep, corners, boxOrigin, boxSize, position, speed, mask, &contacts);
    QueryMoveContacts(grid, sweep);

    // Each contact may add new ones (segments already listed are refused),
    // so the list holds at most 64 and the loop ends.
    int32_t i = 0;
    while (i != contacts.count) {
        cContact contact = contacts.entries[i];
        // A negative time means the box already overlaps the segment; it is pushed out before any
        // movement is considered.
        if (contact.t < 0.0f)
            PushAlongNormal(position, contact.normal, contact.t);
        // A negative dot product means moving into the surface: speed (3, 4) against normal (0,
        // -1) gives -4. A body that slides along or leaves keeps its speed, yet OnCollide is still
        // called.
        if (Dot(speed, contact.normal) < 0.0f) {
            if (contact.t > 0.0f) {
                position.x += speed.x * contact.t;
                position.y += speed.y * contact.t;
            }
            // The impulse goes in as the current speed and comes back as the change to add to it.
            vec2 impulse = speed;
            ContactImpulse(impulse, contact.normal, bounce, friction);
            speed.x += impulse.x;
            speed.y += impulse.y;
        }
        OnCollide(&contact, &position, &speed);
        ++i;
        // Contacts after this one were computed from the old position and speed, so they are
        // dropped and found anew. The handled ones stay listed, which is what keeps the next query
        // from adding their segments again.
        if (contacts.count > i)
            contacts.count = i;
        // The new sweep covers a whole speed from the touching point; the fraction already
        // travelled is not taken off.
        BuildMoveSweep(sweep, corners, boxOrigin, boxSize, position, speed, mask, &contacts);
        QueryMoveContacts(grid, sweep);
    }
}

void cKinematic::Advance()
{
    x += velocity.x;
    y += velocity.y;
}

void cKinematic::OnCollide(cContact*, vec2* position, vec2* speed)
{
    // Move changes nothing but its working copies, so this is where its result reaches the object.
    // An override that leaves this out keeps the object's old values, while changes it makes
    // through the two pointers carry on into Move's next sweep.
    x = position->x;
    y = position->y;
    velocity = *speed;
}

cKinematic* cKinematic::AsKinematic() { return this; }

// ---- sweeps

SweptRect SweptBox(const vec2& boxOrigin, const vec2& boxSize, const vec2& position, const vec2& velocity)
{
    SweptRect rect;
    SweptSpan(rect.left, rect.right, position.x, velocity.x, boxOrigin.x, boxSize.x);
    SweptSpan(rect.top, rect.bottom, position.y, velocity.y, boxOrigin.y, boxSize.y);
    return rect;
}

void BuildFeetStrip(const vec2 box[4], vec2 feet[4])
{
    // The points keep the box's order, top-left first. With the bottom at y 0 the strip runs from
    // -8 to 0, whatever the height of the box.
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
    // The list is attached as it is, not emptied, because Move rebuilds the sweep with handled
    // contacts still in it.
    sweep.contacts = contacts;
}

void QueryMoveContacts(cCollisionGrid& grid, cMoveSweep& sweep)
{
    ForEachSwitchedOnSegment(grid, sweep.swept, [&](cCollisionSegment& s) { CollideSweepWithSegment(sweep, s); });
}

void CollideSweepWithSegment(cMoveSweep& sweep, cCollisionSegment& segment)
{
    const bool solid = (segment.flags & SEGMENT_SOLID) != 0;
    // A segment without the solid flag counts as one-way, and each kind needs its own mask bit.
    if (!(sweep.terrainMask & (solid ? MASK_SOLID_TERRAIN : MASK_ONE_WAY_TERRAIN)))
        return;
    // Touching edges do not count.
    if (!SegmentMeets(segment, sweep.swept, true))
        return;
    vec2 local[2];
    LocalSegment(segment, local);
    // Both shapes are given relative to their own origin, so the test needs the distance from the
    // segment's start to the body.
    const vec2 offset{sweep.position.x - segment.x0, sweep.position.y - segment.y0};
    cContact contact;
    contact.t = 1.0f;
    contact.segment = &segment;
    bool hit = false;
    // One-way segments are tried against the feet alone, and not while rising: a y velocity of 0
    // passes, -2 does not, so a body can jump up through them.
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
    // The end may lie left of or above the start, and the box must still have a size of 0 or more:
    // from (50, 10) to (20, 10) the origin is (-30, 0) and the size (30, 0).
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
    ForEachSwitchedOnSegment(grid, sweep.swept, [&](cCollisionSegment& s) { SweepSegmentVsTerrain(sweep, s); });
}

void SweepSegmentVsTerrain(cSegmentSweep& sweep, cCollisionSegment& segment)
{
    // One-way segments are passed over when the caller skips them or the line is rising, even if
    // everything touched is to be reported.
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
    // Only a strictly earlier hit replaces the result, so on a tie the first one found stays.
    // Surfaces the line moves along or away from count only with reportAll.
    if (hit && t < result.t && (Dot(sweep.displacement, normal) < 0.0f || sweep.reportAll)) {
        result = {normal, t, nullptr, &segment};
    } else if (sweep.reportAll && result.segment == nullptr && result.object == nullptr) {
        // Asked for everything the sweep's rectangle meets: a segment that
        // the sweep does not reach is recorded with its own upper normal at
        // the end of the movement, and never displaces a real hit.
        result = {LeftNormal(segment), 1.0f, nullptr, &segment};
    }
}

void SweepSegmentVsObjects(cSegmentSweep& sweep, cWorld& world, uint16_t mask)
{
    cContact& result = *sweep.result;
    for (uint32_t i = 0; i < world.GetActiveList().count; ++i) {
        cInstance* object = world.GetActiveList().At<cInstance>(i);
        if (object == nullptr || object == sweep.ignored || !object->HasFlag(INSTANCE_ENABLED) ||
            !(object->GetCollisionCategory() & mask))
            continue;
        // Objects with a contact shape are hit on their whole outline, the others only on their
        // top edge.
        const bool body = (object->GetProto()->flags & PROTO_CONTACT_SHAPE) != 0;
        if (body && sweep.skip)
            continue;
        if (!RectsMeet(ObjectSweptBox(*object), sweep.swept))
            continue;
        const vec2 at = object->GetPosition(), moving = object->GetVelocity();
        const vec2 offset{sweep.start.x - at.x, sweep.start.y - at.y};
        // The object moves in the same step, so the test uses the difference of both movements. A
        // line falling 10 towards a top 3 below that falls 4 closes in by 6: t is 0.5, with both
        // then 5 below the line's start.
        const vec2 relative{sweep.displacement.x - moving.x, sweep.displacement.y - moving.y};
        vec2 corners[4];
        ObjectCorners(*object, corners);
        vec2 normal;
        float t = 1.0f;
        if (!body) {
            if (!(sweep.displacement.y > kNotRisingY))
                continue;
            // Corners 0 and 3 are the top-left and top-right.
            const vec2 top[2] = {corners[0], corners[3]};
            if (SatSegmentSegment(sweep.segment, top, offset, relative, normal, t) && t < result.t &&
                (Dot(sweep.displacement, normal) < 0.0f || sweep.reportAll))
                result = {normal, t, object, nullptr};
        } else if (SatPolygons(sweep.segment, 2, corners, 4, offset, relative, normal, t) && t < result.t &&
                   Dot(sweep.displacement, normal) < 0.0f) {
            // The direction check uses the line's own displacement, not the relative one, so a
            // body running into a line that stands still is not recorded. Here reportAll makes no
            // exception.
            result = {normal, t, object, nullptr};
        }
    }
}

bool SweepAndCollide(cContact& result, const vec2& start, const vec2& end, const vec2& displacement, uint16_t mask,
                     cInstance* ignored, bool skip, cWorld& world, bool reportAll)
{
    // Starting just above 1 lets a hit at the very end of the movement, t 1.0, still pass the
    // "nearer than" comparison.
    result = {{0.0f, 0.0f}, 1.01f, nullptr, nullptr};
    cSegmentSweep sweep;
    BuildSegmentSweep(sweep, start, end, displacement, &result, ignored, skip, reportAll);
    if (mask & (MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN))
        QuerySegmentSweep(world.GetCollisionGrid(), sweep);
    // Objects compete with the terrain hit already in the result and replace it only when strictly
    // nearer.
    SweepSegmentVsObjects(sweep, world, mask);
    return result.object != nullptr || result.segment != nullptr;
}

void SweepUnitVertically(cUnit& unit, const vec2& displacement, uint16_t mask)
{
    if (unit.GetWorld() == nullptr)
        return;
    vec2 origin, size;
    unit.GetLocalBox(origin, size);
    const float left = unit.GetX() + origin.x, right = left + size.x, top = unit.GetY() + origin.y;
    // Only the displacement's y is used.
    const float h = size.y, dy = displacement.y;
    cContact hit;
    // Sweeping from the far edge also finds a surface already inside the box. With h 40, dy 10 and
    // a floor 4 below the bottom, t is 44 / 50 = 0.88 and the unit moves 50 * 0.88 - 40 = 4 down;
    // a floor 5 above the bottom gives -5 and lifts it.
    if (dy > 0.0f) {
        // The top edge swept down over the box and the displacement.
        if (SweepAndCollide(hit, {left, top}, {right, top}, {0.0f, h + dy}, mask, &unit, false, *unit.GetWorld(), false))
            unit.PlaceAt(unit.GetX(), unit.GetY() + (h + dy) * hit.t - h);
    } else {
        // The mirror case: with h 40, dy -10 and a ceiling 4 above the top, the shift is 40 - 50 *
        // 0.88 = -4. A dy of 0 comes here too and checks the box's own height.
        const float bottom = top + h;
        if (SweepAndCollide(hit, {left, bottom}, {right, bottom}, {0.0f, dy - h}, mask, &unit, false, *unit.GetWorld(),
                            false))
            unit.PlaceAt(unit.GetX(), unit.GetY() + h + (dy - h) * hit.t);
    }
}
