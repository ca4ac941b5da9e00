// cJumpadBack: construction.
#include "game/objects/jumpad_back.hpp"

cJumpadBack::cJumpadBack() = default;

cInstance* cJumpadBack::Create() { return new cJumpadBack(); }
