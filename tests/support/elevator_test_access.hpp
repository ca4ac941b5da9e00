// An elevator's ride as tests reach it: a case reads its mode, clock,
// direction, first wait, sink and ease and the plate's fade, to follow a ride
// tick by tick. The level only creates and runs the elevator.
#pragma once

#include "game/objects/elevator.hpp"

struct ElevatorFields {
    uint32_t& clock;
    uint8_t& direction;
    uint8_t& firstWaitPending;
    uint8_t& waitForHero;
    int32_t& sinkTime;
    int32_t& sinkCounter;
    int16_t& easePower;
    uint8_t& fade;
    int32_t& mode;
};

struct ElevatorTestAccess {
    static ElevatorFields Fields(cElevator& elevator)
    {
        return {elevator.clock,       elevator.direction,   elevator.firstWaitPending,
                elevator.waitForHero, elevator.sinkTime,    elevator.sinkCounter,
                elevator.easePower,   elevator.fade,        elevator.mode};
    }
};

inline ElevatorFields ElevatorOf(cElevator* elevator) { return ElevatorTestAccess::Fields(*elevator); }
