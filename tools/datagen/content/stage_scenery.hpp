// The scenery of each stage, so that a player sees the journey go on: the
// meadow, then the coast, the forest, the desert and the snow. Each stage
// has its own sky, far scenery along the horizon, grass (or sand, moss,
// snow) over its earth, and rock; the images are drawn here and the level
// builders lay them along their terrain (levels/level_files).
#pragma once

#include <cstdint>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/ground_sprites.hpp"

namespace DataGen {

// The shape of a stage's far scenery.
enum class Horizon { kHills, kSea, kPines, kMesas, kPeaks };

struct StageScenery {
    const char* name;                  // the stage's image folder under "data/images/scenery"
    uint32_t skyTop, skyHorizon;       // RGB
    uint32_t surface, surfaceEdge;     // the top strip's cover (grass, sand, snow) and its rim
    uint32_t earth, earthSpeck;        // the fill below it
    int rockRed, rockGreen, rockBlue;  // added to the grey of the rock
    Horizon horizon;
    uint32_t farColor, nearColor;      // the far scenery's two rows, far behind near
};

constexpr int kSceneryStages = 5;
extern const StageScenery kStageScenery[kSceneryStages];

// The ground images of the stage (from 0; later stages than the table has
// take the last one's). The first stage's are the default look.
MapWriter::GroundLook StageGroundLook(int stage);

// Draws every stage's images into the data set.
bool AddStageSceneryImages(GeneratorContext& ctx);

}  // namespace DataGen
