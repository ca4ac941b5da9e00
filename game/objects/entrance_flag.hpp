// A flag beside the exit gate.
#pragma once

#include <cstdint>

#include "game/world/anim_desc.hpp"
#include "game/world/unit.hpp"

constexpr int16_t kTypeEntranceFlag = 1106;

class cEntranceFlag : public cUnit {
public:
    cEntranceFlag();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    cAnimDesc flagAnimation;
    cAnimPlayer player;  // scale and speed start at 1
    float frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;  // the current frame, scaled
    uint32_t timer = 0;  // ms since the flag was raised
    int32_t raised = 0;
};
