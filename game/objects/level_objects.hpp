// The table of the level-object classes by map type id, which the game
// installs into the world's object factory at start-up.
#pragma once

#include <cstddef>

#include "game/world/object_factory.hpp"

extern const ObjectFactoryEntry kLevelObjectTable[];
extern const size_t kLevelObjectCount;

// Installs kLevelObjectTable into the object factory and the static coins'
// order reader into the world.
void InstallLevelObjects();
