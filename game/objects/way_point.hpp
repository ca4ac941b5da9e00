// A point of a path: a child of a folder, ordered by its index, knowing the
// length of its segment to the next point.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

// The way point's own map property: its index, the sort key of its folder.
enum WayPointProperty : uint16_t {
    PROP_WAY_POINT_INDEX = 99,
};

class cWayPoint : public cUnit, public cPathPoint {
public:
    cWayPoint();
    static std::unique_ptr<cInstance> Create();

    // Bounds and spawn position; then its position among its folder's
    // children and the distance from its box centre to the next child's.
    void Init() override;
    // The index, else the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    cPathPoint* AsWayPoint() override;
    // The index: a folder of sort mode 3 orders its points by it.
    uint32_t GetSortKey() override;

protected:
    // Position among the folder's children (the child count when it is not
    // among them); the distance to the next child is the path point's
    // segment length, 0 for the last.
    uint32_t FolderPosition() const { return folderPosition; }

    uint8_t bent = 0;             // set by the hero when it moved this point

private:
    friend struct PathTestAccess;

    uint32_t index = 0;           // PROP_WAY_POINT_INDEX
    uint32_t folderPosition = 0;
};
