// Each world-map level's own look over its stage's scenery: a time of day
// (its sky, a sun or moon, a tint over the far scenery and the ground), a
// nearer band of scenery at half speed carrying the level's landmark, and
// its ground dressed: lips of the cover over cliff edges, a fringe under
// every overhang (roots, dripstone, icicles), posts under every plank and
// hanging block that has ground below it and chains up to the rock above
// the others, and plants, rocks, fences and signs along the floors. The
// level's name chooses the variation, so that each level opens on a
// picture of its own; only sprites are added, none of them touched by play.
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/decorations.hpp"
#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

constexpr int kDayTimes = 7;
constexpr int kLandmarks = 9;

// The variation of one level: its stage (0 to 4), its number in the stage
// (from 1), the time of day and the landmark it shows at its start.
struct LevelScenery {
    int stage = 0, level = 1;
    int time = 0, landmark = 0;
};

// The variation of the level of that name ("map3-9": stage 3, level 9) in
// the stage's look (from 0). Levels of one stage differ in their landmark;
// neighbours differ in their time of day too. A name of another form takes
// its variation from a hash of the name.
LevelScenery LevelSceneryOf(const std::string& name, int stage);

// The ground images of the level: its stage's, under the sky of its time.
MapWriter::GroundLook LevelGroundLook(const LevelScenery& scenery);

// Dresses a level whose ground sprites are laid (MapWriter::AddGroundSprites
// with LevelGroundLook): adds the layer "hills" (half speed) behind the
// level's own layers, the sun or moon, the landmarks and the ground's
// dressing in sprites after every other object (the decorations the map
// places among them), tints the scenery and ground by the time of day, and
// shows the snow's falling cones as icicles.
void DressLevel(MapWriter::Map& map, const LevelScenery& scenery,
                const std::vector<MapWriter::Decoration>& decorations = {});

// Draws every image the dressing uses into the data set.
bool AddLevelDressingImages(GeneratorContext& ctx);

// The image of a snow level's falling traps.
constexpr const char* kIcicleImage = "data\\objects\\trap\\icicle";
constexpr const char* kConeImage = "data\\objects\\trap\\cone";

}  // namespace DataGen
