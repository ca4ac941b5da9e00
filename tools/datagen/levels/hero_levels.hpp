// The hero's test levels, made by the map writer: "data/maps/hero_test.map"
// (a floor, a one-way platform and two walls, drawn in test tiles) and
// "data/maps/hero_paths.map" (ropes, ladders and bridges).
#pragma once

#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds both levels with their ".wrf" files to the data set.
bool AddHeroLevels(GeneratorContext& ctx);

}  // namespace DataGen
