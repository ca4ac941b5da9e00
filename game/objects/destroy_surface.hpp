// A breakable surface.
#pragma once

#include <cstdint>

#include "game/world/instance.hpp"

constexpr int16_t kTypeDestroySurface = 208;

class cDestroySurface : public cDynamic {
public:
    cDestroySurface();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
