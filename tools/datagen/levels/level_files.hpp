// Writing a level into the data set: its map and ".wrf" files, closed at
// its ends and bottom, with its drawn ground laid along its terrain.
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The level written as "<path>.map" and "<path>.wrf" (the path without its
// extension): first walls at its ends and a lose trigger across its bottom
// (MapWriter::AddLevelEdges), so that no hero leaves it alive, then ground
// sprites along its floors, walls and ceilings and its sky in the look
// given: a stage's look (StageGroundLook) for the levels the world map
// opens, the plain meadow without far scenery for the objects' test levels.
void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level,
                        const MapWriter::GroundLook& look = {});

}  // namespace DataGen
