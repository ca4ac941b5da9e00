// The hero's test level: a floor, a raised one-way platform and two walls,
// with the hero standing on the floor; drawn with tiles so that a frame of
// it shows where the terrain is.
#pragma once

#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

// Where the level's parts lie (world units, y downwards).
struct HeroLevelLayout {
    float floorY = 200;                  // across the level
    uint8_t floorFlags = SEGMENT_SOLID;  // tests add dusty (0x2) or icy (0x4) ground
    float platformLeft = 120, platformRight = 440, platformY = 80;  // one-way
    float wallLeftX = -900, wallRightX = 900;  // solid, from the floor up to wallTopY
    float wallTopY = -400;
    float heroX = 0, heroY = 196;        // the hero's feet, just above the floor
    int32_t width = 2000, height = 1200;
};

// The level: layers "back" and "player"; the tiles and the hero in
// "player"; the images are those the sample data writes.
Map MakeHeroTestLevel(const HeroLevelLayout& layout = HeroLevelLayout{});

constexpr const char* kHeroLevelGroundImage = "data/images/hero_level_ground.png";
constexpr const char* kHeroLevelPlatformImage = "data/images/hero_level_platform.png";
constexpr const char* kHeroLevelWallImage = "data/images/hero_level_wall.png";

}  // namespace MapWriter
