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

// A level of its own: the shared start (layers "back", "player" and
// "front", the given size) and the hero in the player layer with his feet
// at (x, feetY). The hero's proto shares the lights' channel.
MapWriter::LevelStart StartLevelWithHero(int32_t width, int32_t height, float heroX, float feetY);
// The walls at both ends of the map, `height` above the floor at y.
void AddEndWalls(MapWriter::Map& map, float floorY, float height);
// A lantern on a post standing on the floor at x, warming what it reaches
// toward the colour.
void AddLanternPost(MapWriter::Map& map, int32_t layer, float x, float floorY, uint32_t rgb);
// A rider of the kind crossing the view to the heading's side on a wave,
// back after waitMs out of view.
void AddRider(MapWriter::Map& map, int32_t layer, uint8_t kind, float x, float y, int16_t heading, uint16_t waitMs);
// A ground warrior of the kind standing on the floor at x, patrolling
// `patrol` pixels to the right and idling idleMs at each end.
void AddWarrior(MapWriter::Map& map, int32_t layer, uint8_t kind, float x, float floorY, int16_t patrol,
                uint32_t idleMs);
// A jump pad on the floor at x throwing a hero running over it up to a
// ledge 300 above the floor with a lucky star (of the number) on it.
void AddPadLedge(MapWriter::Map& map, int32_t layer, float x, float floorY, uint16_t starNumber);

MapWriter::Map MakeHarbourLevel();
MapWriter::Map MakeWoodsLevel();

// Adds the lantern's image (the harbour's posts show it) to the data set.
bool AddStageEndImages(GeneratorContext& ctx);
// Adds the two levels with their ".wrf" files to the data set.
bool AddStageEndLevels(GeneratorContext& ctx);

}  // namespace DataGen
