// An area that reveals a secret when the hero enters it.
#pragma once

#include <cstdint>

#include "game/world/instance.hpp"

constexpr int16_t kTypeSecretTrigger = 212;

class cSecretTrigger : public cDynamic {
public:
    cSecretTrigger();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    uint8_t armed = 0;
};
