// The later levels of the first stage and the first of the second, built
// from the pieces the objects' own test levels show, each with coins and
// an exit gate at its right end:
//  - "map1-4" (the bonus level): the rope, the ladder and the rope bridge,
//    a long row of coins, three lucky stars and two bonus boxes;
//  - "map1-5": the breakable wall (lifted over the path), the falling
//    plate, the elevators and the jump pads, a checkpoint and a lucky star,
//    then the ground warriors (a dog and an archer), a mine, two crushers,
//    spikes and a spark jet;
//  - "map2-1": a shore with a pond (the level's water lies below y = 0)
//    holding the fish, the bomb bird, the kamikaze and the traps over it,
//    the gate on the far bank under a hanging rock; behind the hero's
//    start the barrel, the boulder and the cannon.
#pragma once

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

MapWriter::Map MakeBonusLevel();
MapWriter::Map MakeHillLevel();
MapWriter::Map MakeCoastLevel();

// Adds the three levels with their ".wrf" files to the data set.
bool AddStageLevels(GeneratorContext& ctx);

}  // namespace DataGen
