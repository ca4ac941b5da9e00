// A level's recorded run, data/levels/runs/<level>.txt: the game's input
// script lines "N keydown VK" and "N keyup VK", N counting the level's
// updates from its first.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.hpp"

namespace TestSupport {

struct RunEvent {
    int update = 0;  // from 1
    uint32_t key = 0;
    bool down = false;
};

// Reads a run; false with the line's number and text on a line that is not
// "N keydown VK" or "N keyup VK" (blank lines and '#' comments aside), or
// on updates out of order.
inline bool ReadRun(const std::string& path, std::vector<RunEvent>& events, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        RunEvent event;
        std::string kind, rest;
        if (!(words >> event.update >> kind >> event.key) || (words >> rest) || event.update < 1 ||
            (kind != "keydown" && kind != "keyup") || (!events.empty() && event.update < events.back().update)) {
            error = path + ":" + std::to_string(number) + ": " + line;
            return false;
        }
        event.down = kind == "keydown";
        events.push_back(event);
    }
    return true;
}

// The recorded run of a level ("map1-1").
inline std::string RunPath(const std::string& level) { return std::string(LevelsDir()) + "/runs/" + level + ".txt"; }

}  // namespace TestSupport
