// An enemy's state as tests reach it, for every kind of enemy: a case sets
// or reads its patrol, start delay, armour, life, harmlessness, freeze,
// sleep and preset. The level and the hero reach an enemy only through its
// methods.
#pragma once

#include <memory>

#include "game/objects/enemy_unit.hpp"

struct EnemyUnitFields {
    int16_t& patrolExtentX;
    int16_t& patrolExtentY;
    uint32_t& startDelay;
    uint8_t& armoured;
    uint8_t& alive;
    uint8_t& harmless;
    uint8_t& frozen;
    uint8_t& asleep;
    cEnemyPreset*& preset;
};

struct EnemyUnitTestAccess {
    static EnemyUnitFields Fields(cEnemyUnit& enemy)
    {
        return {enemy.patrolExtentX, enemy.patrolExtentY, enemy.startDelay, enemy.armoured, enemy.alive,
                enemy.harmless,      enemy.frozen,        enemy.asleep,     enemy.preset};
    }
};

inline EnemyUnitFields EnemyOf(cEnemyUnit& enemy) { return EnemyUnitTestAccess::Fields(enemy); }
inline EnemyUnitFields EnemyOf(cEnemyUnit* enemy) { return EnemyUnitTestAccess::Fields(*enemy); }
template <class T>
EnemyUnitFields EnemyOf(const std::unique_ptr<T>& enemy)
{
    return EnemyUnitTestAccess::Fields(*enemy);
}
