// A map point's price, stars taken and preset as tests reach them: a case
// prices points to build a map, sets the stars a point shows and compares
// its look with the preset's. The map screen reads them through the point's
// getters and fills them through SetProgress.
#pragma once

#include "game/objects/map_point.hpp"

struct MapPointFields {
    uint8_t& starCost;
    uint8_t& starsTaken;
    cMapPointPreset* preset;
};

struct MapPointTestAccess {
    static MapPointFields Fields(cMapPoint& point) { return {point.starCost, point.starsTaken, point.preset}; }
};

inline MapPointFields MapPointOf(cMapPoint* point) { return MapPointTestAccess::Fields(*point); }
