// A jump pad that throws the hero into the air.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeJumpad = 1102;

class cJumpad : public cUnit {
public:
    cJumpad();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    uint16_t active = 0;  // the pad can be ridden only while not 0
};
