// A plate that falls when stepped on.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeFallSurface = 1117;

class cFallSurface : public cUnit {
public:
    cFallSurface();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
