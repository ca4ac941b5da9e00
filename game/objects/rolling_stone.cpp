// cRollingStone: construction.
#include "game/objects/rolling_stone.hpp"

cRollingStone::cRollingStone() = default;

cInstance* cRollingStone::Create() { return new cRollingStone(); }
