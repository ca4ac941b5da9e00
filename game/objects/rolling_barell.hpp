// A barrel that lies still until the hero kicks it.
#pragma once

#include <cstdint>

#include "game/objects/rolling_item.hpp"

constexpr int16_t kTypeRollingBarell = 1112;

class cRollingBarell : public cRollingItem {
public:
    cRollingBarell();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
