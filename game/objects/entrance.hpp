// The level's exit gate.
#pragma once

#include <cstdint>

#include "game/world/level_links.hpp"
#include "game/world/unit.hpp"

constexpr int16_t kTypeEntrance = 1105;

class cEntrance : public cUnit, public cExitGate {
public:
    cEntrance();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
    // The level context asks whether the gate has opened.
    int32_t GetGateState() override { return state; }

    int32_t state = 0;  // 3 once its destruction has finished
};
