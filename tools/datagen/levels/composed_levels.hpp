// The levels of the second to fifth stages, each composed of a seeded
// choice of two to four pieces laid out left to right on one floor, with
// seeded gaps: beasts of seeded kinds under planks to hop over them by, the
// hazards' run (a mine, crushers, spikes, a spark jet and an archer), a jump
// pad throwing the hero up to a ledge with a lucky star, a ladder up to a
// ledge of coins under a hanging rope, riders crossing with their bombs.
// Each level starts with a row of coins, has a checkpoint and a lucky star
// before its middle piece, and ends at an exit gate. Later stages choose
// from more kinds of piece, take more of them, and put more beasts in a row
// that patrol further and rest less.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// How many levels each stage has, from the first; the first stage's and
// the second's first level are made elsewhere.
constexpr int kStageCount = 5;
constexpr int kStageLevelCounts[kStageCount] = {7, 8, 9, 8, 7};

// The composed level of the stage and level (both from 0): the same for
// the same pair on every run.
MapWriter::Map ComposeLevel(int stage, int level);

// True for a level (stage and level from 0) designed further in its
// editor map: the map is its only source, and no composed level stands in
// for it.
bool IsKeptOnlyAsEditorMap(int stage, int level);

// Adds "data/maps/map<stage>-<level>" for every composed level with its
// ".wrf" and drawn ground, but for those kept only as editor maps.
bool AddComposedLevels(GeneratorContext& ctx);

}  // namespace DataGen
