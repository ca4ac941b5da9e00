// The sample data of the play screen and the level loading screen: the HUD
// layout "data/game_menu.ini" with its images, the trees "mnGame" and
// "mnLoadLevel", and the banner texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// The HUD layout's text.
std::string GameMenuIni();

// The level loading screen's picture of a stage (0-4), which shows while
// the stage's levels load: its landscape in a round window with a rim,
// smooth at every edge, kEmblemSize square.
constexpr int kEmblemSize = 128;
std::vector<uint32_t> DrawStageEmblem(int stage);

// Adds the HUD images, the banner texts and the two screen trees to the
// database and the HUD layout to the files.
void AddPlayScreenData(GeneratorContext& ctx, DtmWriter& writer);

}  // namespace DataGen
