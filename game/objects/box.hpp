// A breakable bonus box.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeBox = 1116;

class cBox : public cUnit {
public:
    cBox();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
