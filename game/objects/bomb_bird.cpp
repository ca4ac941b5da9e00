// cBombBird: construction.
#include "game/objects/bomb_bird.hpp"

cBombBird::cBombBird() = default;

cInstance* cBombBird::Create() { return new cBombBird(); }
