// Spikes and flames that hurt the hero.
#pragma once

#include <cstdint>

#include "game/hero/hero_links.hpp"
#include "game/world/bound_instance.hpp"

constexpr int16_t kTypeSpike = 206;

class cSpike : public cBoundInstance, public cHeroHazard {
public:
    cSpike();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
    bool IsFlame() override { return kind == 1; }

    uint8_t kind = 0;  // 1: flames, harmless while the hero wears boots
};
