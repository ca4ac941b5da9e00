// A trap that holds a projectile and lets it go near the hero.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeTrap = 1113;

class cTrap : public cUnit {
public:
    cTrap();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
