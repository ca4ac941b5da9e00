// cFishWarrior: construction.
#include "game/objects/fish_warrior.hpp"

cFishWarrior::cFishWarrior() = default;

cInstance* cFishWarrior::Create() { return new cFishWarrior(); }
