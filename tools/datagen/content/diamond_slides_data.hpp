// The sample data of the five diamond slide shows, one a stage, that the
// level results lead to (the first after the sixth level of the first
// stage): for each colour ("diamond_red", "diamond_yellow",
// "diamond_green", "diamond_blue", "diamond_magenta") two scenes, the
// diamond found (rising out of the dark, turning and sparkling) and the
// cat carrying it home, with the diamond's picture and their texts; the
// cave backdrop they share.
#pragma once

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds the scene files ("data/story/<show>_0.ini" and "_1.ini"), the
// pictures and the texts.
void AddDiamondSlides(GeneratorContext& ctx, DtmWriter& writer);

}  // namespace DataGen
