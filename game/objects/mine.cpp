// cMine: construction.
#include "game/objects/mine.hpp"

cMine::cMine()
{
    collisionCategory = 1024;
}

cInstance* cMine::Create() { return new cMine(); }
