// An elevator platform moving along a curve.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeElevator = 1101;

class cElevator : public cUnit {
public:
    cElevator();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
