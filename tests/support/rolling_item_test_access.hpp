// A barrel's or stone's roll as tests reach it: a case sets the roll, the
// airborne flags and the standing count a step starts from, and reads the
// push, the timers and the ground a step left. The game reads IsRolling()
// and Dust().
#pragma once

#include "game/objects/rolling_item.hpp"

struct RollingItemState {
    float& rollAngle;
    uint8_t& rolling;
    uint32_t& restTimer;
    vec2& pushVector;
    uint32_t& pushDuration;
    uint8_t& kind;
    uint8_t& onGround;
    uint8_t& airborne;
    uint8_t& wasAirborne;
    uint32_t& ticksSinceStanding;
};

struct RollingItemTestAccess {
    static RollingItemState State(cRollingItem& item)
    {
        return {item.rollAngle,   item.rolling,  item.restTimer, item.pushVector,  item.pushDuration,
                item.kind,        item.onGround, item.airborne,  item.wasAirborne, item.ticksSinceStanding};
    }
};

inline RollingItemState RollingOf(cRollingItem& item) { return RollingItemTestAccess::State(item); }
