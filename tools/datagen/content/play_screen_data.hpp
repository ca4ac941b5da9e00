// The sample data of the play screen and the level loading screen: the HUD
// layout "data/game_menu.ini" with its images, the trees "mnGame" and
// "mnLoadLevel", and the banner texts.
#pragma once

#include <string>

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// The HUD layout's text.
std::string GameMenuIni();

// Adds the HUD images, the banner texts and the two screen trees to the
// database and the HUD layout to the files.
void AddPlayScreenData(GeneratorContext& ctx, DtmWriter& writer);

}  // namespace DataGen
