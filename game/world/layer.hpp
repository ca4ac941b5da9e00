// A drawing stratum of the level: a name, parallax factors and the draw
// list of the objects the world has listed in it.
#pragma once

#include <cstdint>

#include "game/world/instance.hpp"
#include "game/world/ptr_list.hpp"

class cViewGrid;

class cLayer : public cDynamic {
public:
    cLayer();
    // Frees the draw list's storage (the objects are the world's).
    ~cLayer() override = default;

    // Ids 49 and 50 (parallax), else the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The instance header, the name and the member list: each member
    // number (1-based in the world's object list) gets this layer; numbers
    // that name no object are counted in unknownMembers.
    void ReadHeader(cTransferBuffer* buffer) override;
    // Each enabled draw-list member draws itself, in list order.
    void Draw() override;
    cLayer* GetLayer() override;

    float parallaxX = 1.0f, parallaxY = 1.0f;
    char name[128] = {};  // "player": the world particles are drawn after it
    uint8_t index = 0;    // position in the world's layer list
    cPtrList drawList;
    cViewGrid* grid = nullptr;  // shared with the layers of the same parallax; not owned
    // Member numbers of the map's list that named no object (a damaged
    // map); the map reader reports them.
    uint16_t unknownMembers = 0;
};
