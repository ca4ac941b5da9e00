// Moving stairs and ropes: a chain of way points that swing or hang
// straight, which the hero climbs.
#pragma once

#include <cstdint>

#include "game/objects/way_point.hpp"

constexpr int16_t kTypeStair = 1109;

// Path flag bits of a stair link.
enum StairFlag : uint16_t {
    STAIR_STATIC = 0x1,
    STAIR_SWINGING = 0x2,
};

class cStair : public cWayPoint {
public:
    cStair();
    static cInstance* Create();

    uint16_t pathFlags = 0;  // StairFlag bits; the first link's decide for the chain
    float slope = 0;         // dy / dx of a straight chain, 1.0 for a swinging one
};
