// A drawing stratum of the level: a name, parallax factors and the draw
// list of the objects the world has listed in it.
#pragma once

#include <cstdint>
#include <vector>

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

    // What the world, the lights and the objects drawn in the layer read.
    float GetParallaxX() const { return parallaxX; }
    float GetParallaxY() const { return parallaxY; }
    const char* GetName() const { return name; }
    uint8_t GetIndex() const { return index; }
    const cPtrList& GetDrawList() const { return drawList; }
    cViewGrid* GetGrid() const { return grid; }
    uint16_t GetUnknownMembers() const { return unknownMembers; }
    // The map reader numbers the layers in the world's list as it reads them.
    void SetIndex(uint8_t position) { index = position; }

private:
    // The world's list keeping enters the layer's members into its draw
    // list and takes them out, and gives it the view grid of its parallax.
    friend void BuildWorldLists(cWorld* world);
    friend void ListWorldObject(cWorld* world, cInstance* object);
    friend void ListWorldObjects(cWorld* world, const std::vector<cInstance*>& objects);
    friend void RemoveWorldObject(cWorld* world, cInstance* object, bool detach);
    friend void PruneVisibleLists(cWorld* world);
    friend void AddSpawnedObjects(cWorld* world);
    friend struct LayerTestAccess;

    float parallaxX = 1.0f, parallaxY = 1.0f;
    char name[128] = {};  // "player": the world particles are drawn after it
    uint8_t index = 0;    // position in the world's layer list
    cPtrList drawList;
    cViewGrid* grid = nullptr;  // shared with the layers of the same parallax; not owned
    // Member numbers of the map's list that named no object (a damaged
    // map); the map reader reports them.
    uint16_t unknownMembers = 0;
};
