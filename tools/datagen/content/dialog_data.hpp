// The sample data of the game's dialogs: the trees of the player, settings,
// game-menu, exit, highscore and bonus-level dialogs with their texts and the
// panel and check box images they draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds the dialog trees, their texts and images to the database; the images
// go to "data/ui".
void AddDialogTrees(GeneratorContext& ctx, DtmWriter& writer);

// A message over its buttons, each 160 wide: a question (yes and no) or a
// notice (OK).
DtmNode Message(const std::string& name, const std::string& textKey, bool question);

// A w x h dialog panel: a deep blue plate, lighter toward the top, with a
// two-pixel pale rim.
std::vector<uint32_t> DrawDialogPanel(int w, int h);
// The options dialog's check boxes and volume sliders.
constexpr int kCheckBoxSize = 32;
constexpr int kSliderWidth = 240, kSliderHeight = 24;
constexpr int kSliderKnobWidth = 16, kSliderKnobHeight = 32;

// Two check box cells of size x size side by side: empty, then ticked.
std::vector<uint32_t> DrawCheckBoxCells(int size);
// A slider's rounded track of w x h with a pale rim: dark when empty, warm
// orange where filled.
std::vector<uint32_t> DrawSliderTrack(int w, int h, bool lit);
// The slider's oval knob.
std::vector<uint32_t> DrawSliderKnob(int w, int h);

}  // namespace DataGen
