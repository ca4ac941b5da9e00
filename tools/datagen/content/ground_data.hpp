// The drawn ground of the generated levels: its images, and the levels
// written with their ground sprites.
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The ground's top, fill and rock tiles and the sky gradient.
bool AddGroundImages(GeneratorContext& ctx);

// The level written as "<path>.map" and "<path>.wrf" (the path without its
// extension), with ground sprites along its floors, walls and ceilings and
// a sky backdrop.
void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level);

}  // namespace DataGen
