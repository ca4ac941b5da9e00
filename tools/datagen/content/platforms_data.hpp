// The sample data of the platforms: the crack that grows over breakable
// surfaces ("data/objects/crack/crack.tga", 9 cels), the jump pad INI files
// and their animation strips ("data/objects/jumpad"), the surface, plate
// and elevator images ("data/objects/platforms"); their test level is
// levels/platforms_level.
#pragma once

#include <cstdint>
#include <string>

#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The folders of the pads' files and of the platforms' images.
inline const std::string kJumpadFolder = "data/objects/jumpad/";
inline const std::string kPlatformsFolder = "data/objects/platforms/";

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

// Adds every file above to the data set.
bool AddPlatformsData(GeneratorContext& ctx);

}  // namespace DataGen
