// The sample data of the game's dialogs: the trees of the player, settings,
// game-menu, exit, highscore and bonus-level dialogs with their texts and the
// panel and check box images they draw.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds the dialog trees, their texts and images to the database; the images
// go to "data/ui".
void AddDialogTrees(GeneratorContext& ctx, DtmWriter& writer);

// A w x h dialog panel: a deep blue plate, lighter toward the top, with a
// two-pixel pale rim.
std::vector<uint32_t> DrawDialogPanel(int w, int h);
// Two check box cells of size x size side by side: empty, then ticked.
std::vector<uint32_t> DrawCheckBoxCells(int size);

}  // namespace DataGen
