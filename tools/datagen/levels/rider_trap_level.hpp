// The riders' and traps' test level "data/maps/riders_traps.map".
#pragma once

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The level: a floor at y 500, the hero, a bomber, three fish and a
// jumping fish in a pond, a kamikaze and two traps (a cone that falls on a
// hero below, an acid drop that charges and fires by itself in bursts).
MapWriter::Map MakeRiderTrapLevel();

// Adds the level with its ".wrf" file to the data set.
bool AddRiderTrapLevel(GeneratorContext& ctx);

}  // namespace DataGen
