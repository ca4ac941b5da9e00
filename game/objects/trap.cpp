// cTrap: construction.
#include "game/objects/trap.hpp"

cTrap::cTrap() = default;

cInstance* cTrap::Create() { return new cTrap(); }
