// The sample data of the level objects: the bonus kinds with their pickup
// strips and glows ("data/objects/bonus"), the exit gate with its flag
// ("data/objects/entrance"), the checkpoint ("data/objects/checkpoint") and
// a level that holds one of each: coins, a bonus box, a secret area made of
// two triggers, a pit with a lose trigger, a checkpoint and the gate.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// The pixels of one generated image, 0xAARRGGBB row by row.
struct GeneratedImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// A strip of `frames` cels of w x h stacked vertically, each pixel
// (0xAARRGGBB) painted by paint(frame, x, y).
GeneratedImage DrawStrip(int w, int h, int frames, const std::function<uint32_t(int, int, int)>& paint);
// The image as "<path>.png" in the data set.
void AddImage(GeneratorContext& ctx, const std::string& path, const GeneratedImage& image);

// "bonus.ini": the section "default" (the animation numbers every kind
// shares), then the 19 kinds in index order.
std::string BuildBonusIni();
// "entrance.ini": the flag animation, the eye plate, the eyes, the crystal
// and the gate.
std::string BuildEntranceIni();
// "checkpoint.ini": "sleep", "wake_up" and "idle1" to "idle6".
std::string BuildCheckpointIni();

// The wall of the exit gate: a stone wall of 128 x 128 pixels whose top
// corners outside a round arch are fully transparent.
GeneratedImage DrawGateWall();
// A pickup strip: `frames` cels of size x size stacked vertically; shape 0
// a spinning disc, 1 a rhombus, 2 a star.
GeneratedImage DrawBonusStrip(int size, int frames, int shape, uint32_t rgb);

// Where the generated level puts what a run through it meets.
struct ObjectsLevelLayout {
    float floorY = 400;
    float heroX = -1400, heroY = 390;  // the hero's feet
    float pitLeft = 200, pitRight = 300;
    float boxX = -600, boxY = 250;  // over the hero's head: a run passes under it
    float checkpointX = 0, checkpointY = 352;
    float gateX = 1300, gateY = 272;  // the wall's top-left; 128 x 128
    std::vector<uint8_t> coinKinds{0, 1, 2, 6, 10};  // the static coins, left to right
};

// The exit gate with its flag, in a folder of their own: the gate's wall
// (128 x 128) has its top-left corner at (x, y), the flag stands left of it.
void AddExitGate(MapWriter::Map& map, int32_t layer, float x, float y);

// The level "data/maps/map1-2.map": layers "back", "player" and "front"; the
// hero; a static coin of each kind of the layout; a bonus box; a folder of
// two secret triggers; a checkpoint; a lose trigger in the pit; a folder of
// the gate and its flag; the floor on both sides of the pit.
MapWriter::Map MakeObjectsLevel(const ObjectsLevelLayout& layout = {});

// Adds every file above to the data set.
bool AddLevelObjectData(GeneratorContext& ctx);

}  // namespace DataGen
