// The sample data of the five diamond slide shows that follow the last
// level of each stage: for each colour ("diamond_red", "diamond_yellow",
// "diamond_green", "diamond_blue", "diamond_magenta") two scenes, the
// diamond found (rising out of the dark, turning and sparkling) and the
// cat carrying it home, with the diamond's picture and their texts; the
// cave backdrop they share.
#pragma once

#include <string>

#include "tools/datagen/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// The shows' names, in stage order.
constexpr const char* kDiamondShows[5] = {"diamond_red", "diamond_yellow", "diamond_green", "diamond_blue",
                                          "diamond_magenta"};
constexpr int kDiamondScenes = 2;

// The text of scene `scene` of the show of stage `stage` (0-4).
std::string DiamondSceneIni(int stage, int scene);

// Adds the scene files, the pictures and the texts.
void AddDiamondSlides(GeneratorContext& ctx, DtmWriter& writer);

}  // namespace DataGen
