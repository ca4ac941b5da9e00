// The sample data of the platforms: the crack that grows over breakable
// surfaces ("data/objects/crack/crack.tga", 9 cels), the jump pad INI files
// and their animation strips ("data/objects/jumpad"), the surface, plate
// and elevator images ("data/objects/platforms") and a level holding a
// breakable wall, a falling plate, three elevators and four jump pads.
#pragma once

#include <cstdint>
#include <string>

#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// One jump pad INI file: its name in "data/objects/jumpad" (without
// extension) and what its preset asks for.
struct JumpadFile {
    const char* name;
    const char* sound;
    uint32_t rgb;
    int sphere, destroy, animate;
    int timeMs;                     // the wobble after a throw
    int deformPeriod, breathPeriod; // ms, 0 for none
    int offsetPeriod, skew;
};
// The twelve files the pad kinds name.
extern const JumpadFile kJumpadFiles[12];

// The INI text of one pad file: "idle", "active", "offset", "deform",
// "breath" and "options".
std::string BuildJumpadIni(const JumpadFile& file);
// 9 cels of size x size stacked vertically: a crack from the middle whose
// branches grow cel by cel, dark on clear.
GeneratedImage DrawCrackStrip(int size);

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

// Adds every file above to the data set.
bool AddPlatformsData(GeneratorContext& ctx);

}  // namespace DataGen
