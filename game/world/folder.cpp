// Folders: sorted children, group moves, activation and impacts, and paths
// along folders of way points.
#include "game/world/folder.hpp"

#include "game/world/property_ids.hpp"
#include "game/world/world.hpp"

cFolder::cFolder() { protoCopy.flags &= uint16_t(~PROTO_DYNAMIC); }

bool cFolder::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId == PROP_FOLDER_EXTRA_BYTE) {
        TransferByte(read, text, buffer, extraByte);
        return true;
    }
    if (propertyId == PROP_FOLDER_SORT) {
        TransferByte(read, text, buffer, sortMode);
        return true;
    }
    return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
}

void cFolder::Init()
{
    UpdateBounds();
    protoCopy.flags |= PROTO_DYNAMIC;
}

cFolder* cFolder::AsFolder() { return this; }

cLayer* cFolder::GetLayer()
{
    for (uint32_t i = 0; i < children.count; ++i)
        if (cLayer* found = children.At<cInstance>(i)->GetLayer())
            return found;
    return nullptr;
}

bool cFolder::IsNonEmpty() { return children.count != 0; }

void cFolder::DebugDrawRect(uint32_t color)
{
    for (uint32_t i = 0; i < children.count; ++i)
        children.At<cInstance>(i)->DebugDrawRect(color);
}

void cFolder::DebugDrawShape()
{
    for (uint32_t i = 0; i < children.count; ++i)
        children.At<cInstance>(i)->DebugDrawShape();
}

void cFolder::SetPosition(float px, float py)
{
    const float dx = px - x, dy = py - y;
    x = px;
    y = py;
    for (uint32_t i = 0; i < children.count; ++i) {
        cInstance* child = children.At<cInstance>(i);
        const vec2 at = child->GetPosition();
        child->SetPosition(at.x + dx, at.y + dy);
    }
}

bool cFolder::IsInRange()
{
    for (uint32_t i = 0; i < children.count; ++i)
        if (children.At<cInstance>(i)->IsInRange())
            return true;
    return false;
}

void cFolder::Activate()
{
    for (uint32_t i = 0; i < children.count; ++i) {
        cInstance* child = children.At<cInstance>(i);
        if (!child->HasFlag(INSTANCE_ENABLED))
            continue;
        // Folders, lights and layers are activated again each time.
        if (child->GetProto()->type < kTypePlain) {
            child->SetFlag(INSTANCE_ACTIVE);
            child->Activate();
            continue;
        }
        // Dynamic objects are listed for good when the lists are built;
        // listing them again would update and draw them twice.
        if (!child->HasFlag(INSTANCE_LISTED) && !(child->GetProto()->flags & PROTO_DYNAMIC)) {
            ListWorldObject(child->GetWorld(), child);
            child->SetFlag(INSTANCE_LISTED);
        }
        if (!child->HasFlag(INSTANCE_ACTIVE)) {
            child->SetFlag(INSTANCE_ACTIVE);
            child->Activate();
        }
    }
}

bool cFolder::OnImpact(float force, cInstance* source, const vec2& point, uint8_t)
{
    for (uint32_t i = 0; i < children.count; ++i)
        children.At<cInstance>(i)->OnImpact(force, source, point, 0);
    return true;
}

// Whether the new child goes before an existing one under the sort mode.
static bool InsertsBefore(uint8_t sortMode, cInstance* child, cInstance* existing)
{
    switch (sortMode) {
    case FOLDER_SORT_CENTER_X:
        return existing->GetCenter().x > child->GetCenter().x;
    case FOLDER_SORT_CENTER_Y:
        return existing->GetCenter().y > child->GetCenter().y;
    case FOLDER_SORT_KEY:
        return existing->GetSortKey() > child->GetSortKey();
    default:
        return false;
    }
}

void cFolder::AddChild(cInstance* child)
{
    uint32_t at = children.count;
    for (uint32_t i = 0; i < children.count && sortMode != FOLDER_SORT_APPEND; ++i) {
        if (InsertsBefore(sortMode, child, children.At<cInstance>(i))) {
            at = i;
            break;
        }
    }
    InsertObject(children, at, child);
    child->SetParent(this);
}

// ---- paths

static float SegmentLength(cInstance* wayPoint)
{
    const cPathPoint* point = wayPoint->AsWayPoint();
    return point != nullptr ? point->segmentLength : 0.0f;
}

// A step of length t along A to B: the direction is divided by the stored
// segment length when that is not (nearly) zero. A segment stored without
// length (its points met when the path was set up, and have moved apart
// since) is walked along its present direction, made a unit vector, so a
// step never reaches further than t.
static vec2 PointAlong(const vec2& a, const vec2& b, float length, float t)
{
    vec2 direction{b.x - a.x, b.y - a.y};
    if (length > 0.0001f) {
        direction.x /= length;
        direction.y /= length;
    } else {
        Vec2Normalize(direction);
    }
    return {a.x + direction.x * t, a.y + direction.y * t};
}

bool PathDistanceOfPoint(cFolder* folder, const vec2& point, float& distance)
{
    distance = 0;
    const cPtrList& nodes = folder->GetChildren();
    if (nodes.count == 0)
        return false;
    if (nodes.count == 1)
        return true;
    float best = 0, before = 0;
    bool first = true;
    for (uint32_t i = 0; i + 1 < nodes.count; ++i) {
        cInstance* node = nodes.At<cInstance>(i);
        const vec2 a = node->GetCenter(), b = nodes.At<cInstance>(i + 1)->GetCenter();
        const float length = SegmentLength(node);
        float relation[2];
        PointToSegment(a, b, point, relation);
        const float t = relation[1];
        const vec2 candidate = PointAlong(a, b, length, t);
        const float dx = candidate.x - point.x, dy = candidate.y - point.y;
        const float squared = dx * dx + dy * dy;
        if (first || squared < best) {
            first = false;
            best = squared;
            distance = before + t;
        }
        before += length;
    }
    return best < 1.0f;
}

uint8_t PathPointAtDistance(float& distance, cFolder* folder, vec2& point)
{
    const cPtrList& nodes = folder->GetChildren();
    if (nodes.count == 0) {
        point = {0, 0};
        distance = 0;
        return PATH_POINT_AT_START;
    }
    if (distance <= 0) {
        point = nodes.At<cInstance>(0)->GetCenter();
        distance = 0;
        return PATH_POINT_AT_START;
    }
    float start = 0;
    for (uint32_t i = 0; i + 1 < nodes.count; ++i) {
        cInstance* node = nodes.At<cInstance>(i);
        const float length = SegmentLength(node);
        if (start <= distance && distance < start + length) {
            point = PointAlong(node->GetCenter(), nodes.At<cInstance>(i + 1)->GetCenter(), length, distance - start);
            return PATH_POINT_ON_PATH;
        }
        start += length;
    }
    point = nodes.At<cInstance>(nodes.count - 1)->GetCenter();
    distance = start;
    return PATH_POINT_BEYOND_END;
}
