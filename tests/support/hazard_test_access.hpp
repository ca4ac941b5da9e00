// The crushers as tests reach them: a case reads a crusher's state, its
// state timer and its return loop to follow its cycle tick by tick. The
// level only creates and runs them; the hero meets them through contacts.
#pragma once

#include "game/objects/press_unit.hpp"

struct PressUnitFields {
    uint32_t& state;
    int32_t& stateTimer;
    SoundLoop& returnLoop;
};

struct HazardTestAccess {
    static PressUnitFields Fields(cPressUnit& unit) { return {unit.state, unit.stateTimer, unit.returnLoop}; }
};

inline PressUnitFields PressOf(cPressUnit* unit) { return HazardTestAccess::Fields(*unit); }
