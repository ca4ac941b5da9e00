// cWayPoint: its index property, the path view and the sort key.
#include "game/objects/way_point.hpp"

#include "game/world/folder.hpp"

// Measures a path point's straight distance to the next child of its parent once, at set-up, so
// the length belongs to whichever child follows it at that moment.
cWayPoint::cWayPoint() = default;

std::unique_ptr<cInstance> cWayPoint::Create() { return std::make_unique<cWayPoint>(); }

namespace {

// Position plus the local box's origin plus half its size.
vec2 BoxCentre(cInstance* object)
{
    vec2 origin, size;
    object->GetLocalBox(origin, size);
    // With x 100, origin -16 and width 32 the centre is 100 + -16 + 16 = 100.
    return vec2{object->GetX() + origin.x + size.x / 2.0f, object->GetY() + origin.y + size.y / 2.0f};
}

}  // namespace

void cWayPoint::Init()
{
    InitAtPosition();
    // Without a parent, the folder position and segment length keep their earlier values.
    if (parent == nullptr)
        return;
    const cPtrList& children = parent->GetChildren();
    const int32_t found = FindObject(children, this);
    folderPosition = found >= 0 ? uint32_t(found) : children.count;
    // The negative test comes first: -1 cast to unsigned plus 1 wraps to 0, which would pick the
    // first child as the next.
    if (found < 0 || uint32_t(found) + 1 >= children.count)
        return;
    const vec2 here = BoxCentre(this);
    const vec2 next = BoxCentre(children.At<cInstance>(uint32_t(found) + 1));
    segmentLength = Vec2Length(vec2{next.x - here.x, next.y - here.y});
}

bool cWayPoint::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId == PROP_WAY_POINT_INDEX) {
        TransferU32(read, text, buffer, index);
        return true;
    }
    return cUnit::Transfer(propertyId, read, text, buffer, typeCode);
}

cPathPoint* cWayPoint::AsWayPoint() { return this; }

uint32_t cWayPoint::GetSortKey() { return index; }
