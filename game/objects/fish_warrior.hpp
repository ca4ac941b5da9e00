// A swimming enemy that leaps out of the water.
#pragma once

#include <cstdint>

#include "game/objects/enemy_unit.hpp"

constexpr int16_t kTypeFishWarrior = 1119;

class cFishWarrior : public cEnemyUnit {
public:
    cFishWarrior();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
