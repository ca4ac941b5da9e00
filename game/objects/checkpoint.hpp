// A checkpoint flag the hero restarts from.
#pragma once

#include <cstdint>

#include "game/world/action_unit.hpp"

constexpr int16_t kTypeCheckpoint = 1104;

class cCheckpoint : public cActionUnit {
public:
    cCheckpoint();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
