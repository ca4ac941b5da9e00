// Pieces the levels made by code share (pickups, boxes, checkpoints, the
// hero's place), and the coast that opened the second stage before the
// editor, kept as a test level (the first stage's levels, its bonus level
// among them, are kept only as editor maps):
//  - "coast_test": a shore with a pond (the level's water lies below y = 0)
//    holding the fish, the bomb bird, the kamikaze and the traps over it,
//    the gate on the far bank under a hanging rock; behind the hero's
//    start the barrel, the boulder and the cannon.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The bonus kind of a lucky star.
constexpr uint8_t kLuckyStar = 18;

// Bonus pickups of `kind` at the points, numbered on from `number` (lucky
// stars count their own numbers).
void AddPickups(MapWriter::Map& map, int32_t layer, uint8_t kind, const std::vector<std::array<float, 2>>& points,
                uint16_t number = 0);
// `count` points from `left` on, `step` apart, at height y.
std::vector<std::array<float, 2>> Row(float left, float step, int count, float y);
// The level's hero moved to stand at x with his feet at feetY.
void PlaceHero(MapWriter::Map& map, float x, float feetY);
// Bonus boxes (32 x 32, top-left at the points).
void AddBoxes(MapWriter::Map& map, int32_t layer, const std::vector<std::array<float, 2>>& points);
// A checkpoint standing on the floor at x.
void AddCheckpoint(MapWriter::Map& map, int32_t layer, float x, float floorY);

MapWriter::Map MakeCoastLevel();

// "data/maps/coast_test.map" with its ".wrf" file, in the second stage's
// look: the fixed layout of the tests that look at the coast's water and
// hanging rock. No world map point leads to it.
bool AddCoastTestLevel(GeneratorContext& ctx);

}  // namespace DataGen
