// A layer as tests and benches set it up without the map reader: its name,
// parallax and place in the world's list, and a draw list filled or emptied
// by hand. The game reads these through the layer's getters.
#pragma once

#include <cstdint>

#include "game/world/layer.hpp"

struct LayerTestAccess {
    static char (&Name(cLayer& layer))[128] { return layer.name; }
    static float& ParallaxX(cLayer& layer) { return layer.parallaxX; }
    static float& ParallaxY(cLayer& layer) { return layer.parallaxY; }
    static uint8_t& Index(cLayer& layer) { return layer.index; }
    static cPtrList& DrawList(cLayer& layer) { return layer.drawList; }
};
