// The hero's sample data: "data/objects/hero/cat.ini" (its 24 animations
// and 8 ambient sounds) and the animation strips it names, a cat drawn by
// code in every pose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// One animation of the hero: its section (the action name), the strip's
// file name in "data/objects/hero" and its frames and time.
struct HeroAnimation {
    const char* action;
    int frames;
    int timeMs;
};

// Every frame of the strips is this size; frames stand one above the other.
constexpr int kHeroFrameSize = 64;

// The 24 animations in the hero's action order.
extern const HeroAnimation kHeroAnimations[24];

// The text of cat.ini.
std::string BuildHeroIni();
// One frame of an action's strip (0xAARRGGBB, row by row), the phase being
// the frame's place in the animation from 0 to 1.
std::vector<uint32_t> DrawHeroFrame(const std::string& action, double phase);
// The whole vertical strip of an animation.
std::vector<uint32_t> DrawHeroStrip(const HeroAnimation& animation);

// cat.ini and the strips, and the hero's test level "data/maps/hero_test.map"
// with its tile images, into the data set.
bool AddHeroData(GeneratorContext& ctx);

}  // namespace DataGen
