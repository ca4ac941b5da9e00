// The base of every enemy: a kinematic body with a patrol area, a start delay
// and the alive, armoured, harmless, frozen and asleep flags.
#pragma once

#include <cstdint>

#include "game/world/kinematic.hpp"

class cEnemyUnit : public cKinematic {
public:
    cEnemyUnit();

    int16_t patrolExtentX = 0;  // the patrol area reaches from the spawn x to spawn x + extent
    int16_t patrolExtentY = 0;
    uint32_t startDelay = 0;
    uint8_t armoured = 0;
    uint8_t alive = 1;
    uint8_t harmless = 0;
    uint8_t frozen = 0;
    uint8_t asleep = 0;
};
