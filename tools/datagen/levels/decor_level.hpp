// The decor objects of the sample level: a cloud, a swaying tile, a bubble
// vent and a bubble, a blinking light, a fire, the water plane, border,
// mirror and caustic and a waterfall, with the images they draw (drawn by
// code), laid out to fill one view centred on (0, 200).
#pragma once

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// Where the screenshot of the decor is taken: the view centre.
constexpr float kDecorViewCenterX = 0.0f;
constexpr float kDecorViewCenterY = 200.0f;

// Adds the decor's images to the data set and its protos, layers and
// objects to the level. False with ctx.error set when an image cannot be
// written.
bool AddDecorObjects(GeneratorContext& ctx, MapWriter::Map& level);

}  // namespace DataGen
