// The last two levels of the first stage, with the kinds the earlier ones
// leave out, each with coins and an exit gate at its right end:
//  - "map1-6" (the harbour): a plank pier over a sea (the level's water
//    lies below y = 0; its surface line, body and light drawn) with lanterns
//    (lights that warm the hero as he passes); the bird, fish and shark
//    riders cross over it, a shark and a fish swim beneath it and a flying
//    bird swoops from above; a bubble vent on the sea bed; coins, a bonus
//    box and a lucky star over the pier to jump for; a checkpoint, a dog
//    and a second lucky star on the far bank;
//  - "map1-7" (the woods): a run past the panda, the hyena, the hippo, the
//    beaver, the hedgehog, the turtle and the jaguar, each under a plank
//    the player may hop over it by, in a grove lit by braziers with lights;
//    a jump pad, a checkpoint, bonus boxes and a lucky star.
#pragma once

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

MapWriter::Map MakeHarbourLevel();
MapWriter::Map MakeWoodsLevel();

// Adds the two levels with their ".wrf" files and the lantern's image to
// the data set.
bool AddStageEndLevels(GeneratorContext& ctx);

}  // namespace DataGen
