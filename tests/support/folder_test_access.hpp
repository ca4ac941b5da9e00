// A folder's settings and child list as tests set them up without the map
// reader: its sort mode and extra byte, and children entered or read by
// hand. The game adds children through AddChild and reads them through
// GetChildren.
#pragma once

#include <cstdint>

#include "game/world/folder.hpp"

struct FolderTestAccess {
    static uint8_t& ExtraByte(cFolder& folder) { return folder.extraByte; }
    static uint8_t& SortMode(cFolder& folder) { return folder.sortMode; }
};
