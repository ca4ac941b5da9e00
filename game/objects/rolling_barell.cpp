// cRollingBarell: construction.
#include "game/objects/rolling_barell.hpp"

cRollingBarell::cRollingBarell() = default;

cInstance* cRollingBarell::Create() { return new cRollingBarell(); }
