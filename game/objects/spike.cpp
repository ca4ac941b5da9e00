// cSpike: construction.
#include "game/objects/spike.hpp"

cSpike::cSpike()
{
    collisionCategory = 128;
}

cInstance* cSpike::Create() { return new cSpike(); }
