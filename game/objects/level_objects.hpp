// Installs the kinds' table (game/objects/object_kinds.hpp) into the
// world's object factory at start-up.
#pragma once

#include "game/objects/object_kinds.hpp"

// Installs kObjectKinds into the object factory (makers and traits) and
// the static coins' order reader into the world.
void InstallLevelObjects();
