// Way points and stair links as tests reach them: a case reads a point's
// index and its position in its folder, reads and sets whether the hero
// moved it, and reads and sets a stair link's flags, swing angle, speed and
// slope to step a chain by hand. The level only creates and runs them; the
// hero meets a chain through cHeroStair.
#pragma once

#include "game/objects/stair.hpp"
#include "game/objects/way_point.hpp"

struct WayPointFields {
    uint32_t& index;
    uint32_t& folderPosition;
    uint8_t& bent;
};

struct StairFields {
    uint16_t& pathFlags;
    float& swingAngle;
    float& speed;
    float& slope;
};

struct PathTestAccess {
    static WayPointFields Fields(cWayPoint& point) { return {point.index, point.folderPosition, point.bent}; }
    static StairFields Fields(cStair& link) { return {link.pathFlags, link.swingAngle, link.speed, link.slope}; }
};

inline WayPointFields PointOf(cWayPoint* point) { return PathTestAccess::Fields(*point); }
inline WayPointFields PointOf(cWayPoint& point) { return PathTestAccess::Fields(point); }
inline StairFields StairOf(cStair* link) { return PathTestAccess::Fields(*link); }
inline StairFields StairOf(cStair& link) { return PathTestAccess::Fields(link); }
