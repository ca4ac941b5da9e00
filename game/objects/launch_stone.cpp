// cLaunchStone: construction.
#include "game/objects/launch_stone.hpp"

cLaunchStone::cLaunchStone() = default;

cInstance* cLaunchStone::Create() { return new cLaunchStone(); }
