// A cannon the hero rides, aims and fires.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeCannon = 1115;

class cCannon : public cUnit {
public:
    cCannon();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    float angle = 0;        // radians, for facing
    float aim = 0;          // radians, where the barrel turns to
    uint8_t manualAim = 0;  // 1 aimed by keys, 0 by the mouse
};
