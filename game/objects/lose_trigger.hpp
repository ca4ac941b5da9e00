// An area in which the hero loses a life.
#pragma once

#include <cstdint>

#include "game/world/bound_instance.hpp"

constexpr int16_t kTypeLoseTrigger = 1126;

class cLoseTrigger : public cBoundInstance {
public:
    cLoseTrigger();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
    // The bounds, and the category through which the hero meets it.
    void Init() override;
};
