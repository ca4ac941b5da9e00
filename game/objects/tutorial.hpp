// The tutorial guide.
#pragma once

#include <cstdint>

#include "game/world/action_unit.hpp"

constexpr int16_t kTypeTutorial = 207;

class cTutorial : public cActionUnit {
public:
    cTutorial();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
};
