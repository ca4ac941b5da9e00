// cBaseStone: construction.
#include "game/objects/base_stone.hpp"

cBaseStone::cBaseStone() = default;
