// A barrel or stone that rolls when pushed.
#pragma once

#include <cstdint>

#include "game/world/kinematic.hpp"

class cRollingItem : public cKinematic {
public:
    cRollingItem();

    uint8_t rolling = 0;  // set by any push
};
