// cJumpad: construction.
#include "game/objects/jumpad.hpp"

cJumpad::cJumpad() = default;

cInstance* cJumpad::Create() { return new cJumpad(); }
