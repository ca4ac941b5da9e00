// cCannon: construction.
#include "game/objects/cannon.hpp"

cCannon::cCannon() = default;

cInstance* cCannon::Create() { return new cCannon(); }
