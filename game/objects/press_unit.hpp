// A crusher that slams up and down.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypePressUnit = 1110;

class cPressUnit : public cUnit {
public:
    cPressUnit();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
