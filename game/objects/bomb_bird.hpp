// A flying enemy that drops bombs.
#pragma once

#include <cstdint>

#include "game/objects/enemy_unit.hpp"

constexpr int16_t kTypeBombBird = 1122;

class cBombBird : public cEnemyUnit {
public:
    cBombBird();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
