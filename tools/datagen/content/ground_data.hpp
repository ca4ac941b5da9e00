// The drawn ground of the generated levels: its images (the levels lay
// them along their terrain when they are written, levels/level_files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The inside of a pit in the ground, stretched over the hole between its
// walls: earth that darkens to black with depth, its walls in shadow.
constexpr const char* kPitImage = "data/images/pit.png";
constexpr int kPitImageWidth = 128, kPitImageHeight = 256;
std::vector<uint32_t> DrawPit();
// The pit's picture over [left, right) x [top, bottom) in a layer of its
// own just before the layer "player", behind the ground that a level's
// writing adds later (which covers its edges).
void AddPitShade(MapWriter::Map& map, float left, float right, float top, float bottom);

// The water's body, the pit, and every stage's ground, sky and far scenery
// (stage_scenery).
bool AddGroundImages(GeneratorContext& ctx);

}  // namespace DataGen
