// The sample data of the story and the tutorial: the cast, the first level's
// story and the epilogues, the opening and final slide shows with their
// pictures, the tutorial plates with a tip picture, the tutorial guide's
// animations, and the trees "mnSlide", "mnFinal" and "mnWin".
#pragma once

#include <cstdint>
#include <string>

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

// A tutorial guide carrying the sample tip, standing at (x, y) in the layer.
void AddTutorialGuide(MapWriter::Map& level, int32_t layer, float x, float y);

}  // namespace DataGen
