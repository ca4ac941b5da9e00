// Writing a level into the data set: its map and ".wrf" files, closed at
// its ends and bottom, with the drawn ground of its stage laid along its
// terrain.
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The level written as "<path>.map" and "<path>.wrf" (the path without its
// extension): first walls at its ends and a lose trigger across its bottom
// (MapWriter::AddLevelEdges), so that no hero leaves it alive, then ground
// sprites along its floors, walls and ceilings, its sky and far scenery, in
// the look of the stage (from 0).
void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level, int stage = 0);

}  // namespace DataGen
