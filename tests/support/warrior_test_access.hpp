// A warrior's state as tests and benches reach it: a case sets the state,
// heading, timers and preset a step starts from, as the map and the
// warrior's own steps would have, and reads what the step left. The game
// reads Kind(), State() and Facing().
#pragma once

#include "game/objects/warrior.hpp"

struct WarriorFields {
    uint8_t& kind;
    int32_t& state;
    SoundLoop& rollLoop;
    uint32_t& idleTime;
    uint32_t& stateTimer;
    int32_t& facing;
    uint8_t& firstIdle;
    int32_t& headingRight;
    uint32_t& hitTimer;
    uint32_t& hitStartTime;
    cWarriorPreset*& warriorPreset;
};

struct WarriorTestAccess {
    static WarriorFields State(cWarrior& warrior)
    {
        return {warrior.kind,       warrior.state,        warrior.rollLoop, warrior.idleTime,
                warrior.stateTimer, warrior.facing,       warrior.firstIdle, warrior.headingRight,
                warrior.hitTimer,   warrior.hitStartTime, warrior.warriorPreset};
    }
};

inline WarriorFields WarriorOf(cWarrior& warrior) { return WarriorTestAccess::State(warrior); }
