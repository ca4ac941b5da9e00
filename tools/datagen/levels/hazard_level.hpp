// The hazards' test level "data/maps/hazards.map": the dog and the archer,
// a mine, crushers, spikes and a spark jet.
#pragma once

#include <cstdint>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

constexpr const char* kHazardLevelPath = "data/maps/hazards.map";

// Where the hazard level puts its objects (world units, y downwards).
struct HazardLevelLayout {
    float floorY = 400;
    float heroX = -1200;
    float dogX = -800;           // patrols 200 pixels to the right
    int16_t dogPatrol = 200;
    uint32_t dogIdleTime = 1000;  // ms
    float archerX = 700;
    float mineX = -300, mineY = 250;
    float pressX = 0, pressY = 150;  // presses 150 pixels down onto the floor
    float spikeX = 250;
    float jetX = 400;
};

// Layers "back" and "player"; the hero; the dog and the archer; a mine on a
// small circle; a crusher with a phase offset; a row of spikes and a spark
// jet on the floor.
MapWriter::Map MakeHazardLevel(const HazardLevelLayout& layout = {});

// Adds the level with its ".wrf" file to the data set.
bool AddHazardLevel(GeneratorContext& ctx);

}  // namespace DataGen
