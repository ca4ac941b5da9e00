// Chains of stair links in a map: a folder ordered by the links' index
// property holding one link per point (a ladder, a hanging rope, a rope
// bridge), as the level objects read them.
#pragma once

#include <string>
#include <vector>

#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

struct StairChain {
    std::vector<std::array<float, 2>> points;  // the links' centres, first (the anchor) to last
    bool isStatic = false;                     // property 100
    bool swinging = false;                     // property 101
    float linkSize = 16;                       // each link's box, centred on its point
    std::string image;                         // the links' proto image, none when empty
};

// Adds the folder (sorted by key) and the links with indices 0, 1, ... in
// the layer; returns the folder's object number.
uint16_t AddStairChain(Map& map, int32_t layer, const StairChain& chain);

}  // namespace MapWriter
