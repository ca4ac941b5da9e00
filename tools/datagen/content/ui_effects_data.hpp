// Sample UI data of the menu decorations and the shop: the effect sprites'
// images drawn by code, a screen tree holding one of every effect subtype,
// the shop screen "mnShop" with its four items of five priced stages, the
// shop's button and small images and its tutorial dialog.
#pragma once

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// A screen of the main menu's effect sprites alone, over a backdrop of its
// own: what the effects tests and benchmarks draw.
constexpr const char* kEffectsTreeName = "mnEffects";

// Appends one sprite of every effect subtype to a screen's tree (after its
// backdrop); their images come with AddUiEffectsAndShop.
void AddMainMenuEffects(DtmNode& menu);

// The title screen's living decorations, placed on its evening lake: two
// drifting clouds, the sun's slow glow, glints rising over its reflection,
// the lake's ripple and the fish in it, eyes blinking in the bush.
void AddTitleScreenEffects(DtmNode& menu);

// Adds the images (files under "data/ui/fx" and "data/ui/shop" and their
// table entries), the texts and the trees "mnEffects", "mnShop" and
// "dlgShopTutorial". False with ctx.error when the lettering of the shop's
// buttons cannot be made.
bool AddUiEffectsAndShop(GeneratorContext& ctx, DtmWriter& writer);

}  // namespace DataGen
