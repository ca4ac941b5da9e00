// cDynamicCoin: construction.
#include "game/objects/dynamic_coin.hpp"

cDynamicCoin::cDynamicCoin() = default;

cInstance* cDynamicCoin::Create() { return new cDynamicCoin(); }
