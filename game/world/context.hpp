// The level context: the owner of a world, to which its objects report and
// whose random state the world's helpers draw from. The play screen and the
// world map derive from it.
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

class cWorld;

class cContext {
public:
    cContext() = default;
    // Objects report to their context by address.
    cContext(const cContext&) = delete;
    cContext& operator=(const cContext&) = delete;
    virtual ~cContext() = default;

    uint32_t playTimeMs = 0;   // play time of the level; the play screen adds 10 per tick
    cWorld* world = nullptr;   // the level's world
    int32_t randomSeed = kRandomSeed;  // the context's own linear random state
};
