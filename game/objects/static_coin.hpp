// A coin, diamond or other bonus placed in the level.
#pragma once

#include <cstdint>

#include "game/world/action_unit.hpp"
#include "game/world/level_links.hpp"
#include "game/world/world.hpp"

struct cBonusType;

class cStaticCoin : public cActionUnit, public cCollectible {
public:
    cStaticCoin();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
    // The order number of a static coin (0 for any other object).
    static uint16_t OrderOf(cInstance* coin);

    // What the level context reads: the kind; every static coin taken counts.
    uint8_t GetBonusKind() override { return kind; }
    bool CountsAsCoinTaken() override { return true; }

    uint8_t kind = 0;                  // bonus kind index 0-18
    cBonusType* kindRecord = nullptr;  // the level context's record of the kind; not owned
    uint16_t orderNumber = 0;          // the coin rain visits its sources in this order
};
