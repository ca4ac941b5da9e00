// A cannon's barrel as tests reach it: a case sets the barrel's image,
// angle, swing, rest and hold and the reload clock, and reads how the spring
// and the bounce moved them. The riding hero reaches the barrel only through
// the cannon's own methods.
#pragma once

#include <memory>

#include "game/objects/cannon.hpp"

struct CannonFields {
    Orvo::Image*& barrelImage;
    float& angle;
    int32_t& reloadTimer;
    float& angularSpeed;
    float& restAngle;
    uint8_t& held;
};

struct CannonTestAccess {
    static CannonFields Fields(cCannon& cannon)
    {
        return {cannon.barrelImage,  cannon.angle,     cannon.reloadTimer,
                cannon.angularSpeed, cannon.restAngle, cannon.held};
    }
};

inline CannonFields CannonOf(cCannon& cannon) { return CannonTestAccess::Fields(cannon); }
inline CannonFields CannonOf(const std::unique_ptr<cCannon>& cannon) { return CannonTestAccess::Fields(*cannon); }
