// cWayPoint: its index property, the path view and the sort key.
#include "game/objects/way_point.hpp"

cWayPoint::cWayPoint() = default;

cInstance* cWayPoint::Create() { return new cWayPoint(); }

bool cWayPoint::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId == 99) {
        TransferU32(read, text, buffer, index);
        return true;
    }
    return cUnit::Transfer(propertyId, read, text, buffer, typeCode);
}

cPathPoint* cWayPoint::AsWayPoint() { return this; }

uint32_t cWayPoint::GetSortKey() { return index; }
