// A fish warrior as tests reach it: a case reads and sets its kind, state,
// heading, wave phase and resync, leap start, tilt and preset to follow a
// swim, a leap or a sleep tick by tick. The level only creates and runs the
// fish; the hero and the bubbles meet it through its methods.
#pragma once

#include <memory>

#include "game/objects/fish_warrior.hpp"

struct FishWarriorFields {
    uint8_t& kind;
    int32_t& state;
    float& direction;
    uint8_t& resync;
    uint32_t& phase;
    float& jumpStartY;
    float& tilt;
    cFishPreset*& fishPreset;
};

struct FishWarriorTestAccess {
    static FishWarriorFields Fields(cFishWarrior& fish)
    {
        return {fish.kind,  fish.state,      fish.direction, fish.resync,
                fish.phase, fish.jumpStartY, fish.tilt,      fish.fishPreset};
    }
};

inline FishWarriorFields FishOf(cFishWarrior* fish) { return FishWarriorTestAccess::Fields(*fish); }
inline FishWarriorFields FishOf(const std::unique_ptr<cFishWarrior>& fish)
{
    return FishWarriorTestAccess::Fields(*fish);
}
