// cDynamicCoin: construction.
#include "game/objects/dynamic_coin.hpp"

#include "game/world/context.hpp"
#include "game/world/world.hpp"

cDynamicCoin::cDynamicCoin() = default;

cInstance* cDynamicCoin::Create() { return new cDynamicCoin(); }

void cDynamicCoin::SetCoinType(uint8_t kindIndex, const vec2& startVelocity)
{
    kind = kindIndex;
    cContext* context = world != nullptr ? world->owner : nullptr;
    kindRecord = context != nullptr && kindIndex < kBonusKindCount ? &context->bonusKinds[kindIndex] : nullptr;
    velocity = startVelocity;
}

void cDynamicCoin::MakeRainCoin(uint32_t lifetimeTicks)
{
    fadeIn = 25;
    lifetime = lifetimeTicks;
    gravityX = gravityY = 0.0f;
    rainCoin = 1;
}
