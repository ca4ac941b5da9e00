// cCheckpoint: construction.
#include "game/objects/checkpoint.hpp"

cCheckpoint::cCheckpoint()
{
    collisionCategory = 8;
}

cInstance* cCheckpoint::Create() { return new cCheckpoint(); }
