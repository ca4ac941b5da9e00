// Writing a level into the data set: its map and ".wrf" files, closed at
// its ends and bottom, with its drawn ground laid along its terrain; and
// the levels kept as editor maps, read into the data set the same way.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tools/mapwriter/tmx_level.hpp"

namespace DataGen {

// The look a level's ground is drawn in: a stage's (StageGroundLook) for
// the levels the world map opens, the plain meadow without far scenery
// (kMeadowLook) for the objects' test levels.
MapWriter::GroundLook LevelLook(int look);

// The level written as "<path>.map" and "<path>.wrf" (the path without its
// extension): first walls at its ends and a lose trigger across its bottom
// (MapWriter::AddLevelEdges), so that no hero leaves it alive, then ground
// sprites along its floors, walls and ceilings and its sky in the look
// given, a world-map level dressed with the decorations its map places.
// The level as given is kept in ctx.madeLevels.
void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level,
                        int look = MapWriter::kMeadowLook, const std::vector<MapWriter::Decoration>& decorations = {});

// Every editor map ("<name>.tmx") in ctx.levelsFolder converted into the
// level "data/maps/<name>" as AddLevelWithGround writes it. False with
// ctx.error (the map's name and the fault) when one is not a level.
bool AddEditorLevels(GeneratorContext& ctx);

// Writes every level made so far whose path is a world-map level
// ("data/maps/map<stage>-<level>") as "<name>.tmx" into the folder.
bool ExportWorldLevels(const GeneratorContext& ctx, const std::string& folder, std::string* error);

// True for the path of a level the world map opens.
bool IsWorldLevelPath(const std::string& path);

}  // namespace DataGen
