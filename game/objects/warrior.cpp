// cWarrior: construction.
#include "game/objects/warrior.hpp"

cWarrior::cWarrior() = default;

cInstance* cWarrior::Create() { return new cWarrior(); }
