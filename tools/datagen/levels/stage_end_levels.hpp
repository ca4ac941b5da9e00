// The last level of the first stage made by code, with the kinds the
// earlier ones leave out, coins and an exit gate at its right end (the
// harbour before it, "map1-6", is kept only as an editor map):
// "map1-7" (the woods): a run past the panda, the hyena, the hippo, the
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

MapWriter::Map MakeWoodsLevel();

// Adds the lantern's image (the harbour's posts show it) to the data set.
bool AddStageEndImages(GeneratorContext& ctx);
// Adds the woods level with its ".wrf" file to the data set.
bool AddStageEndLevels(GeneratorContext& ctx);

}  // namespace DataGen
