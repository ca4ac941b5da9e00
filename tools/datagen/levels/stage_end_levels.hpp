// Pieces the generator's levels share (the start with the hero, the end
// walls, riders, warriors, a jump pad's ledge) and the harbour's lantern
// image. The first stage's last levels, the harbour and the woods
// ("map1-6", "map1-7"), are kept only as editor maps.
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

// Adds the lantern's image (the harbour's posts show it) to the data set.
bool AddStageEndImages(GeneratorContext& ctx);

}  // namespace DataGen
