// A trap's clocks, held projectile and sounds as tests reach them: a case
// sets the time in a state, the self-firing time or the projectile held
// and reads the sounds a kind loaded. The game reads Kind() and State().
#pragma once

#include "game/objects/trap.hpp"

struct TrapFields {
    uint32_t& stateTimer;
    int32_t& autoFireTime;
    cObjectHandle& heldProjectile;
    const std::string& landSound;
};

struct TrapTestAccess {
    static TrapFields Fields(cTrap& trap)
    {
        return {trap.stateTimer, trap.autoFireTime, trap.heldProjectile, trap.landSound};
    }
};

inline TrapFields TrapOf(cTrap& trap) { return TrapTestAccess::Fields(trap); }
