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
    float heroX = -1600;  // where the camera, held inside the map, has him in the middle
    float coinsLeft = -1420;  // the first row of coins, 50 apart
    int firstCoins = 6;
    float dogX = -730;  // patrols 50 to the right, well after the coins
    float gap1Left = -450, gap1Right = -330;
    // A raised block with coins on it; its sides away from where the drawn
    // ground cuts its pieces (multiples of 1024), so that no seam shows.
    float stepLeft = 10, stepRight = 360, stepHeight = 80;
    int stepCoins = 3;
    float checkpointX = 600;
    float gap2Left = 950, gap2Right = 1110;
    // Below each gap; the lose area along the map's bottom stays clear of the
    // ditches' bottoms, so the map keeps its height.
    float ditchDepth = 60;
    float gateX = 1600;  // the gate's wall's left edge; 128 wide
    std::vector<float> grassTufts{-1950, -1800, -1000, -550, -200, 450, 750, 1300, 1850};
};

// The level: the floor with two gaps (each a ditch with spikes at its bottom
// and a lose area over them) and a raised step; clouds drifting behind
// and grass tufts swaying on the ground; the tutorial guide behind the
// hero's start, a row of coins, a dog, coins on the step, a checkpoint and
// the exit gate.
MapWriter::Map MakeFirstLevel(const FirstLevelLayout& layout = {});

// "data/maps/first_test.map" with its ".wrf" file: the world's first level
// as it was before the editor, kept as the fixed layout of the tests that
// run through it. No world map point leads to it.
bool AddFirstLevel(GeneratorContext& ctx);

// "data/maps/decor_test.map" with its ".wrf" file: the generated sample
// level (plain sprites of the sample sheet and a floor) with every decor
// object, laid out for the decor's test. No world map point leads to it.
// False with ctx.error set when the decor's images cannot be written.
bool AddDecorTestLevel(GeneratorContext& ctx);

}  // namespace DataGen
