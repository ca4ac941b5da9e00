// Flying sprites as tests reach them: a case holds a template back, turns a
// sprite in flight, frees a pool slot out of turn and reads where a flight
// was sent. The game fills templates with FillFlyingPickup.
#pragma once

#include "game/effects/flying_pickups.hpp"

struct FlyingPickupTestAccess {
    static int32_t& Timer(cFlyingPickup& pickup) { return pickup.timer; }
    static float& Heading(cFlyingPickup& pickup) { return pickup.heading; }
    static float TargetX(const cFlyingPickup& pickup) { return pickup.targetX; }
    static cFlyingPickup& Slot(cFlyingPickups& pickups, int i) { return pickups.pool[i]; }
    static void Free(cFlyingPickup& pickup) { pickup.active = 0; }
    // Takes entry i off the list of sprites in flight.
    static void Unlist(cFlyingPickups& pickups, int i) { pickups.activeList.erase(pickups.activeList.begin() + i); }
};
