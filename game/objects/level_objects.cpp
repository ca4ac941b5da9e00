// The level-object classes by map type id: the kinds' table installed.
#include "game/objects/level_objects.hpp"

#include "game/objects/static_coin.hpp"

void InstallLevelObjects()
{
    InstallObjectKinds(kObjectKinds, kObjectKindCount);
    SetStaticCoinOrderReader(&cStaticCoin::OrderOf);
}
