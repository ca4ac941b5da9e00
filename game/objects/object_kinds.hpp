// The kinds' table: one row per object kind, from which the game's object
// factory, the map converter's vocabulary and the editor's object-types file
// are all made. Adding a kind is adding its class and its row here.
#pragma once

#include <cstddef>

#include "game/world/object_factory.hpp"

extern const ObjectKindRow kObjectKinds[];
extern const size_t kObjectKindCount;
