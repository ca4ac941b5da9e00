// A stone thrown by a warrior.
#pragma once

#include <cstdint>

#include "game/objects/base_stone.hpp"

constexpr int16_t kTypeLaunchStone = 1123;

class cLaunchStone : public cBaseStone {
public:
    cLaunchStone();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
