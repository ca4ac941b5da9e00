// cTutorial: construction.
#include "game/objects/tutorial.hpp"

cTutorial::cTutorial() = default;

cInstance* cTutorial::Create() { return new cTutorial(); }
