// cStaticCoin: construction.
#include "game/objects/static_coin.hpp"

cStaticCoin::cStaticCoin()
{
    collisionCategory = 8;
}

cInstance* cStaticCoin::Create() { return new cStaticCoin(); }

uint16_t cStaticCoin::OrderOf(cInstance* coin)
{
    const auto* staticCoin = dynamic_cast<const cStaticCoin*>(coin);
    return staticCoin != nullptr ? staticCoin->orderNumber : 0;
}
