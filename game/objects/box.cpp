// cBox: construction.
#include "game/objects/box.hpp"

cBox::cBox()
{
    collisionCategory = 256;
}

cInstance* cBox::Create() { return new cBox(); }
