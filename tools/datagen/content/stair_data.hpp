// The sample data of ropes, ladders and bridges: the link images
// ("data/objects/stair").
#pragma once

#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds the images to the data set.
bool AddStairData(GeneratorContext& ctx);

}  // namespace DataGen
