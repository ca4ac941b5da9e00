// Writing a level into the data set: its map and ".wrf" files, with the
// drawn ground laid along its terrain.
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The level written as "<path>.map" and "<path>.wrf" (the path without its
// extension), with ground sprites along its floors, walls and ceilings and
// a sky backdrop.
void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level);

}  // namespace DataGen
