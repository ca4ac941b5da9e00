// cStair: construction.
#include "game/objects/stair.hpp"

cStair::cStair() { collisionCategory = 8; }

cInstance* cStair::Create() { return new cStair(); }
