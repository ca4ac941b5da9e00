// The objects' test level "data/maps/objects_test.map" (the world's second
// level before the editor), which holds one of each level object, and the
// exit gate every level ends with. No world map point leads to it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// Where the generated level puts what a run through it meets.
struct ObjectsLevelLayout {
    float floorY = 400;
    float heroX = -1400, heroY = 390;  // the hero's feet
    float pitLeft = 200, pitRight = 300;
    float boxX = -600, boxY = 250;  // over the hero's head: a run passes under it
    float checkpointX = 0, checkpointY = 352;
    float gateX = 1300, gateY = 272;  // the wall's top-left; 128 x 128
    std::vector<uint8_t> coinKinds{0, 1, 2, 6, 10};  // the static coins, left to right
};

// The exit gate with its flag, in a folder of their own: the gate's wall
// (128 x 128) has its top-left corner at (x, y), the flag stands left of it.
void AddExitGate(MapWriter::Map& map, int32_t layer, float x, float y);

// The level "data/maps/objects_test.map": layers "back", "player" and "front"; the
// hero; a static coin of each kind of the layout; a bonus box; a folder of
// two secret triggers; a checkpoint; a lose trigger in the pit; a folder of
// the gate and its flag; the floor on both sides of the pit.
MapWriter::Map MakeObjectsLevel(const ObjectsLevelLayout& layout = {});

// Adds the level with its ".wrf" file to the data set.
bool AddObjectsLevel(GeneratorContext& ctx);

}  // namespace DataGen
