// A stone that rolls down slopes.
#pragma once

#include <cstdint>

#include "game/objects/base_stone.hpp"

constexpr int16_t kTypeRollingStone = 1111;

class cRollingStone : public cBaseStone {
public:
    cRollingStone();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
