// The base of the stones: a rolling item that breaks.
#pragma once

#include <cstdint>

#include "game/objects/rolling_item.hpp"

class cBaseStone : public cRollingItem {
public:
    cBaseStone();
};
