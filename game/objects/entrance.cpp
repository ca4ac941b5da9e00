// cEntrance: construction.
#include "game/objects/entrance.hpp"

cEntrance::cEntrance()
{
    collisionCategory = 8;
}

cInstance* cEntrance::Create() { return new cEntrance(); }
