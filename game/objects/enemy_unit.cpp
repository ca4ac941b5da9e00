// cEnemyUnit: construction.
#include "game/objects/enemy_unit.hpp"

cEnemyUnit::cEnemyUnit()
{
    mass = 10.0f;
}
