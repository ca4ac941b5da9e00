// A walking enemy that patrols, charges, bites or throws.
#pragma once

#include <cstdint>

#include "game/objects/enemy_unit.hpp"

constexpr int16_t kTypeWarrior = 1107;

class cWarrior : public cEnemyUnit {
public:
    cWarrior();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
