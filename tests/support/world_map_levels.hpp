// The levels the world map opens, read from the generated map itself, for
// the tests that go through every level a player can reach.
#pragma once

#include <string>
#include <vector>

class cWorld;

namespace TestSupport {

// The level files the loaded world map's points open, as "map<stage>-<level>"
// (both from 1, without the ".map"), each once and sorted.
std::vector<std::string> WorldMapLevels(const cWorld& map);

}  // namespace TestSupport
