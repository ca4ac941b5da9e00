// A flag beside the exit gate.
#pragma once

#include <cstdint>

#include "game/world/unit.hpp"

constexpr int16_t kTypeEntranceFlag = 1106;

class cEntranceFlag : public cUnit {
public:
    cEntranceFlag();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    float scaleX = 1.0f, scaleY = 1.0f, alpha = 1.0f;
};
