// A group of objects that are moved, activated and hit together, kept in a
// sorted child list; a folder of way points is also a path.
#pragma once

#include <cstdint>

#include "game/world/instance.hpp"
#include "game/world/ptr_list.hpp"

// How a folder orders its children.
enum FolderSortMode : uint8_t {
    FOLDER_SORT_APPEND = 0,
    FOLDER_SORT_CENTER_X = 1,
    FOLDER_SORT_CENTER_Y = 2,
    FOLDER_SORT_KEY = 3,  // cInstance::GetSortKey, unsigned
};

// Returns: PathPointAtDistance's results.
enum PathPointResult : uint8_t {
    PATH_POINT_ON_PATH = 0,
    PATH_POINT_BEYOND_END = 1,
    PATH_POINT_AT_START = 255,
};

class cFolder : public cDynamic {
public:
    cFolder();
    // Frees the children's storage (the children are the world's).
    ~cFolder() override = default;

    // Ids 47 and 48, else the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // UpdateBounds, then the folder is made dynamic: always in the lists.
    void Init() override;
    cFolder* AsFolder() override;
    // The first layer among the children, in child order.
    cLayer* GetLayer() override;
    bool IsNonEmpty() override;
    void DebugDrawRect(uint32_t color) override;
    void DebugDrawShape() override;
    // Moves itself and every child by the same difference.
    void SetPosition(float px, float py) override;
    bool IsInRange() override;
    // Activates (and lists) every enabled child.
    void Activate() override;
    // Passes the impact on to every child with flag 0; always true.
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag) override;

    // Inserts by the sort mode and makes this folder the child's parent.
    void AddChild(cInstance* child);

    // The children in their order (a path's points from its start).
    const cPtrList& GetChildren() const { return children; }

private:
    // Taking an object out of the world takes it out of its folder.
    friend void RemoveWorldObject(cWorld* world, cInstance* object, bool detach);
    friend void AddSpawnedObjects(cWorld* world);
    friend struct FolderTestAccess;

    uint8_t extraByte = 0;
    uint8_t sortMode = FOLDER_SORT_APPEND;
    cPtrList children;
};


// The along-path distance of the path point closest to point (projections
// are not clamped to their segments); true when that point lies within 1
// unit. A folder without children gives distance 0 and false.
bool PathDistanceOfPoint(cFolder* folder, const vec2& point, float& distance);
// The point at distance along the path: 255 (distance 0, first centre) at or
// before the start, 0 on the path, 1 (distance the total, last centre)
// beyond the end. A folder without children gives (0, 0), distance 0, 255.
uint8_t PathPointAtDistance(float& distance, cFolder* folder, vec2& point);
