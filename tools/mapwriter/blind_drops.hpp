// The map checker's look for blind drops: a fall that kills (into a lose
// area, or out of the map's bottom onto the lose area the converter puts
// there) where the cat, standing on the last ground before the gap, sees
// nothing of what kills him. The view reaches about 210 pixels below the
// cat; a fall whose lose area lies deeper, with no floor and no water
// above it, is blind.
//
// A designer who means such a fall (a shortcut into the dark, a fall that a
// sign warns of) lists it in the map property "blind_drops": editor x's of
// the ledges, or spans of them, separated by commas ("1200, 3400-3900").
#pragma once

#include <string>

#include "tools/mapwriter/tmx_level.hpp"

namespace MapWriter {

// The deepest a lose area may lie below the ledge a cat falls off and still
// be seen from it (what kills drawn on or over its top).
constexpr float kSeenBelowLedge = 210;
// How far past a ledge's end the checker follows a fall: a cat that walks
// off falls close to the wall, one that jumps short falls before the far
// bank (whose own ledge is checked from its side).
constexpr float kFallReach = 160;

// A blind drop: the ledge (editor place) and the lose area below it.
struct BlindDrop {
    double ledgeX = 0, ledgeY = 0;  // the end of the last ground, in the editor's pixels
    int direction = 1;              // +1 off the ground's right end, -1 off its left end
    double loseY = 0;               // the top of the lose area under the fall (editor's y)
    bool mapBottom = false;         // the lose area is the map's bottom
};

// Every blind drop of the level read from its map, left to right, the ones
// the map marks as meant left out.
std::vector<BlindDrop> FindBlindDrops(const TmxLevel& level);

// False with the error text (the map's name, the ledge's place, how deep
// the fall kills and what would show it) when the level has a blind drop
// the map does not mark, or when its "blind_drops" cannot be read.
bool CheckBlindDrops(const TmxLevel& level, const std::string& path, std::string* error);

}  // namespace MapWriter
