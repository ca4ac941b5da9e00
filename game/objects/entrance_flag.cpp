// cEntranceFlag: construction.
#include "game/objects/entrance_flag.hpp"

cEntranceFlag::cEntranceFlag() = default;

cInstance* cEntranceFlag::Create() { return new cEntranceFlag(); }
