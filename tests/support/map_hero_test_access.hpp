// The world map's token as tests reach it: a case sets its mode to skip its
// appearance and reads how far a fade has gone. The map screen walks it
// through WalkTo, sends it off through Leave and reads Target, Arrived and
// Mode.
#pragma once

#include "game/objects/map_hero.hpp"

struct MapHeroFields {
    int& mode;
    int& modeTicks;
};

struct MapHeroTestAccess {
    static MapHeroFields Fields(cMapHero& token) { return {token.mode, token.modeTicks}; }
};

inline MapHeroFields TokenOf(cMapHero* token) { return MapHeroTestAccess::Fields(*token); }
