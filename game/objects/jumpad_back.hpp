// The backdrop of a jump pad, drawn with the pad's turn and wobble.
#pragma once

#include <cstdint>

#include "game/world/instance.hpp"

constexpr int16_t kTypeJumpadBack = 209;

class cJumpadBack : public cDynamic {
public:
    cJumpadBack();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    float deformation[8] = {};  // corner offsets, in the pad's order
};
