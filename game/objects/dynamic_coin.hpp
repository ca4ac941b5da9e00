// A flying coin: dropped, thrown out of boxes or rained on the level.
#pragma once

#include <cstdint>

#include "game/world/kinematic.hpp"

struct cBonusType;

constexpr int16_t kTypeDynamicCoin = 1118;

class cDynamicCoin : public cKinematic {
public:
    cDynamicCoin();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    uint8_t kind = 0;                   // bonus kind index 0-18
    cBonusType* kindRecord = nullptr;   // the level context's record of the kind; not owned
    uint32_t counter = 0;               // fade-in ticks
    uint32_t lifetime = 1000;           // ticks; 0 never expires
    float driftX = 0, driftY = 0.3f;    // added to the velocity every tick
    uint8_t countsAsTaken = 0;          // a rain coin: taking it counts in the level statistics
};
