// The sample data of the story and the tutorial: the cast, the first level's
// story and the epilogues, the opening and final slide shows with their
// pictures, the tutorial plates with the tips' texts and pictures, the tutorial guide's
// animations, and the trees "mnSlide", "mnFinal" and "mnWin".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The key of the tip the sample guide and the first level's loading show.
constexpr const char* kSampleTipKey = "tu_jump";

// The files' texts, for the tests.
std::string StoryCastIni();
std::string TutorialPlatesIni();
std::string TutorialGuideIni();

// Adds the texts, images and trees to the database and the story, scene,
// tutorial and guide files to the set; false with ctx.error when a picture
// cannot be written.
bool AddStoryData(GeneratorContext& ctx, DtmWriter& writer);

// The keys of the tips (text and picture) the data hold, for the guides and
// the world map's level points: "tu_jump", "tu_run", "tu_stars", "tu_stomp",
// "tu_checkpoint", "tu_swim".
std::vector<std::string> TipKeys();

// A tutorial guide carrying a tip, standing at (x, y) in the layer.
void AddTutorialGuide(MapWriter::Map& level, int32_t layer, float x, float y, const char* tipKey = kSampleTipKey);

}  // namespace DataGen
