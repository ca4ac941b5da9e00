// A flying coin: dropped, thrown out of boxes or rained on the level.
#pragma once

#include <cstdint>

#include "game/world/kinematic.hpp"
#include "game/world/level_links.hpp"
#include "game/world/object_handle.hpp"

struct cBonusType;

constexpr int16_t kTypeDynamicCoin = 1118;

class cDynamicCoin : public cKinematic, public cCollectible, public cRainCoin {
public:
    cDynamicCoin();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();

    // What the level context reads: the kind, and whether taking it counts
    // (rain coins only).
    uint8_t GetBonusKind() override { return kind; }
    bool CountsAsCoinTaken() override { return rainCoin != 0; }
    // The kind with the level context's record of it, and the velocity.
    void SetCoinType(uint8_t kindIndex, const vec2& startVelocity) override;
    // Fade-in 25 ticks, the lifetime, no gravity, the rain flag.
    void MakeRainCoin(uint32_t lifetimeTicks) override;

    uint8_t kind = 0;                   // bonus kind index 0-18 (map property 75)
    cBonusType* kindRecord = nullptr;   // the level context's record of the kind; not owned
    cObjectHandle owner;                // the object that released it; may be none
    uint8_t touchingOwner = 1;          // a contact with the owner this tick
    float gravityX = 0, gravityY = 0.3f;  // added to the velocity every tick outside water
    uint32_t age = 0;                   // ticks since Init
    uint32_t fadeIn = 0;                // ticks to fade in over (the coin rain gives 25)
    uint32_t lifetime = 1000;           // ticks; 0 never expires
    uint8_t rainCoin = 0;               // always in range; taking it counts in the statistics
};
