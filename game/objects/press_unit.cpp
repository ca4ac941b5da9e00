// cPressUnit: construction.
#include "game/objects/press_unit.hpp"

cPressUnit::cPressUnit()
{
    collisionCategory = 512;
}

cInstance* cPressUnit::Create() { return new cPressUnit(); }
