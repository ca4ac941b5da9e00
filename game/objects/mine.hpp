// A mine that explodes on contact.
#pragma once

#include <cstdint>

#include "game/world/action_unit.hpp"

constexpr int16_t kTypeMine = 1124;

class cMine : public cActionUnit {
public:
    cMine();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
