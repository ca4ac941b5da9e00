// A barrel's or stone's roll as tests reach it: a case sets the roll, the
// airborne flags and the standing count a step starts from, and reads the
// push, the timers and the ground a step left. The game reads IsRolling()
// and Dust(). A rolling stone's push and start delay, which only its map
// properties set, a case sets and reads too, and a thrown stone's thrower.
#pragma once

#include "game/objects/launch_stone.hpp"
#include "game/objects/rolling_item.hpp"
#include "game/objects/rolling_stone.hpp"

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

struct RollingStoneFields {
    int16_t& pushX;
    int16_t& pushY;
    uint32_t& startDelay;
    uint32_t& pushTime;
};

struct RollingItemTestAccess {
    static RollingItemState State(cRollingItem& item)
    {
        return {item.rollAngle,   item.rolling,  item.restTimer, item.pushVector,  item.pushDuration,
                item.kind,        item.onGround, item.airborne,  item.wasAirborne, item.ticksSinceStanding};
    }
    static cObjectHandle& Thrower(cLaunchStone& stone) { return stone.thrower; }
    static RollingStoneFields Stone(cRollingStone& stone)
    {
        return {stone.pushX, stone.pushY, stone.startDelay, stone.pushTime};
    }
};

inline RollingItemState RollingOf(cRollingItem& item) { return RollingItemTestAccess::State(item); }
inline RollingStoneFields StoneOf(cRollingStone& stone) { return RollingItemTestAccess::Stone(stone); }
inline cObjectHandle& ThrowerOf(cLaunchStone& stone) { return RollingItemTestAccess::Thrower(stone); }
