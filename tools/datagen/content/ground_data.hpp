// The drawn ground of the generated levels: its images (the levels lay
// them along their terrain when they are written, levels/level_files).
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The water's body, and every stage's ground, sky and far scenery
// (stage_scenery).
bool AddGroundImages(GeneratorContext& ctx);

}  // namespace DataGen
