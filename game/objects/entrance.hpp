// The level's exit gate.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeEntrance = 1105;

class cEntrance : public cUnit {
public:
    cEntrance();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    int32_t state = 0;  // 3 once its destruction has finished
};
