// cStaticCoin: construction.
#include "game/objects/static_coin.hpp"

cStaticCoin::cStaticCoin()
{
    collisionCategory = 8;
}

cInstance* cStaticCoin::Create() { return new cStaticCoin(); }
