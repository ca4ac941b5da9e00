// The first level of the first stage, "Green Meadow": a short run over a
// meadow that teaches running and jumping, and the decor objects' test scene.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// Where the first level puts what a run through it meets, left to right.
struct FirstLevelLayout {
    int32_t width = 4000, height = 1200;  // the map spans x -2000..2000, y -600..600
    float floorY = 400;
    float heroX = -1800;
    float coinsLeft = -1620;  // the first row of coins, 50 apart
    int firstCoins = 6;
    float dogX = -1330;  // patrols 50 to the right
    float gap1Left = -1050, gap1Right = -930;
    float stepLeft = -600, stepRight = -250, stepHeight = 80;  // a raised block with coins on it
    int stepCoins = 3;
    float checkpointX = 0;
    float gap2Left = 350, gap2Right = 510;
    float ditchDepth = 150;  // below each gap
    float gateX = 1100;  // the gate's wall's left edge; 128 wide
    std::vector<float> grassTufts{-1950, -1150, -800, -150, 150, 700, 900, 1350, 1700};
};

// The level: the sky and the drawn ground (added when it is written), walls
// at both ends, the floor with two gaps (each a ditch with spikes at its
// bottom and a lose area over them) and a
// raised step, a lose area along the map's bottom; clouds drifting behind
// and grass tufts swaying on the ground; the tutorial guide behind the
// hero's start, a row of coins, a dog, coins on the step, a checkpoint and
// the exit gate.
MapWriter::Map MakeFirstLevel(const FirstLevelLayout& layout = {});

// "data/maps/map1-1.map" with its ".wrf" file.
bool AddFirstLevel(GeneratorContext& ctx);

// "data/maps/decor_test.map" with its ".wrf" file: the generated sample
// level (plain sprites of the sample sheet and a floor) with every decor
// object, laid out for the decor's test. No world map point leads to it.
// False with ctx.error set when the decor's images cannot be written.
bool AddDecorTestLevel(GeneratorContext& ctx);

}  // namespace DataGen
