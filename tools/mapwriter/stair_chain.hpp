// Chains of stair links in a map: a folder ordered by the links' index
// property holding one link per point (a ladder, a hanging rope, a rope
// bridge), as the level objects read them.
#pragma once

#include <string>
#include <vector>

#include "tools/mapwriter/hero_level.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

struct StairChain {
    std::vector<std::array<float, 2>> points;  // the links' centres, first (the anchor) to last
    bool isStatic = false;                     // the stair's static flag
    bool swinging = false;                     // the stair's swinging flag
    float linkSize = 16;                       // each link's box, centred on its point
    std::string image;                         // the links' proto image, none when empty
};

// Adds the folder (sorted by key) and the links with indices 0, 1, ... in
// the layer; returns the folder's object number.
uint16_t AddStairChain(Map& map, int32_t layer, const StairChain& chain);

// The paths level: the hero's test level with a rope hanging from
// (-300, -250), a ladder at x -600 from the floor up to y -150, and a rope
// bridge from the one-way platform's right end to the right wall, drawn
// with the rope and ladder images.
constexpr const char* kRopeImage = "data/objects/stair/rope.png";
constexpr const char* kLadderImage = "data/objects/stair/ladder.png";
struct HeroPathsLayout {
    float ropeX = -300, ropeTop = -250, ropeLink = 30;
    int ropeLinks = 7;
    float ladderX = -600, ladderTop = -150;
    float bridgeLeft = 460, bridgeRight = 860, bridgeY = 60;
};
Map MakeHeroPathsLevel(const HeroPathsLayout& layout = HeroPathsLayout{});

}  // namespace MapWriter
