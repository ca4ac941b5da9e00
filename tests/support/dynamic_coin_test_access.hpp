// A dropped coin as tests reach it: a case reads its kind and record, owner,
// gravity and rain flag as it is dropped, and sets its age, fade-in and
// lifetime to look at one moment of its life. The level and the droppers
// reach a coin only through its methods.
#pragma once

#include <memory>

#include "game/objects/dynamic_coin.hpp"

struct DynamicCoinFields {
    uint8_t& kind;
    cBonusType*& kindRecord;
    cObjectHandle& owner;
    uint8_t& touchingOwner;
    float& gravityX;
    float& gravityY;
    uint32_t& age;
    uint32_t& fadeIn;
    uint32_t& lifetime;
    uint8_t& rainCoin;
};

struct DynamicCoinTestAccess {
    static DynamicCoinFields Fields(cDynamicCoin& coin)
    {
        return {coin.kind, coin.kindRecord, coin.owner,  coin.touchingOwner, coin.gravityX,
                coin.gravityY, coin.age,   coin.fadeIn, coin.lifetime,      coin.rainCoin};
    }
};

inline DynamicCoinFields CoinOf(cDynamicCoin& coin) { return DynamicCoinTestAccess::Fields(coin); }
inline DynamicCoinFields CoinOf(cDynamicCoin* coin) { return DynamicCoinTestAccess::Fields(*coin); }
inline DynamicCoinFields CoinOf(const std::unique_ptr<cDynamicCoin>& coin)
{
    return DynamicCoinTestAccess::Fields(*coin);
}
