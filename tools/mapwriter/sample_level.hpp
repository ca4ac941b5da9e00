// Generated levels for tests, benchmarks and the sample data: a floor of
// terrain segments, plain sprites and dynamic boxes spread over the level.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

struct SampleLevelOptions {
    int32_t width = 4000, height = 2000;
    int32_t sprites = 100;        // plain static sprites in the layer "back"
    int32_t boxes = 0;            // dynamic, updated objects of the given type in the layer "player"
    int16_t boxType = 300;
    int32_t boxSpan = 0;          // boxes lie within this width about x = 0 (0: the whole level)
    int32_t segments = 0;         // terrain segments beyond the floor
    float floorY = 500;           // the floor: one solid segment across the level
    uint32_t seed = 1;
    std::string spriteImage = "data/images/sample_sheet.png";
};

// The level: layers "back" (parallax 0.5), "player" and "front"; the floor
// at floorY and the extra segments as short steps above it.
Map MakeSampleLevel(const SampleLevelOptions& options);

}  // namespace MapWriter
