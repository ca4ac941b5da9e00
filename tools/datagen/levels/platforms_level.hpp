// The platforms' test level "data/maps/platforms.map": breakable tiles, a
// falling plate, elevators and jump pads.
#pragma once

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// Where the level puts its objects; the floor runs at floorY from -2000 to
// 2000.
struct PlatformsLevelLayout {
    float floorY = 400;
    float heroX = -1800, heroY = 390;
    float wallX = -1500, wallTop = 272;  // two 64 x 64 breakable tiles, one above the other
    float plateX = -1200, plateY = 300;  // 96 x 24
    float elevatorX = -900, elevatorY = 376;
    float pathElevatorX = -650, pathElevatorY = 300;
    float vanishingX = -300, vanishingY = 320;
    float padsX = 200, padStep = 300;  // four pads on the floor
};

// The level "data/maps/platforms.map" with its segments: the hero; a folder
// of two breakable tiles (edge segments switchable); a falling plate; a
// straight elevator; a folder of an elevator and three way points; a
// vanishing plate; the pads of kinds 0, 10 and 3 and, in a folder with a
// backdrop, a turning pad of kind 14.
MapWriter::Map MakePlatformsLevel(const PlatformsLevelLayout& layout = {});

// Adds the level with its ".wrf" file to the data set.
bool AddPlatformsLevel(GeneratorContext& ctx);

}  // namespace DataGen
