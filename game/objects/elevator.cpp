// cElevator: construction.
#include "game/objects/elevator.hpp"

cElevator::cElevator() = default;

cInstance* cElevator::Create() { return new cElevator(); }
