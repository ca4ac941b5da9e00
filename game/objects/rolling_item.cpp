// cRollingItem: construction.
#include "game/objects/rolling_item.hpp"

cRollingItem::cRollingItem() = default;
