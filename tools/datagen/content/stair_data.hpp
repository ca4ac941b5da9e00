// The sample data of ropes, ladders and bridges: the link images
// ("data/objects/stair") and the paths level "data/maps/hero_paths.map".
#pragma once

#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds the images and the level to the data set.
bool AddStairData(GeneratorContext& ctx);

}  // namespace DataGen
