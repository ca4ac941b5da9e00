// The first level of the first stage.
#pragma once

#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// The first level, "data/maps/map1-1.map" with its ".wrf" file: layers,
// plain sprites of the sample sheet and a floor.
bool AddFirstLevel(GeneratorContext& ctx);

}  // namespace DataGen
