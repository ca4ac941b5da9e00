// The sample data of the level objects: the bonus kinds with their pickup
// strips and glows ("data/objects/bonus"), the exit gate with its flag
// ("data/objects/entrance") and the checkpoint ("data/objects/checkpoint");
// the level that holds one of each is levels/objects_level.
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
// The open gate behind the wall: a stone arch of the wall's outline on two
// pillars, its doorway clear but for a faint light, so that the crystal
// drawn behind it shows; and the sheen that sweeps across it, added to its
// colour (black where there is none).
GeneratedImage DrawOpenGate();
GeneratedImage DrawGateSheen();
// A pickup strip: `frames` cels of size x size stacked vertically; shape 0
// a spinning disc, 1 a rhombus, 2 a star.
GeneratedImage DrawBonusStrip(int size, int frames, int shape, uint32_t rgb);

// Adds every file above to the data set.
bool AddLevelObjectData(GeneratorContext& ctx);

}  // namespace DataGen
