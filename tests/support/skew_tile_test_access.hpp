// A swaying tile's settings and spring as tests reach them: a case sets the
// wave, the spring and its clock directly instead of through map properties,
// and reads what a step left there.
#pragma once

#include "game/effects/skew_tile.hpp"

struct SkewTileState {
    uint8_t& side;
    float& springX;
    float& springY;
    int16_t& periodX;
    int16_t& periodY;
    float& amplitudeX;
    float& amplitudeY;
    float& maxOffsetX;
    float& maxOffsetY;
    float& pushFactor;
    float& pushBias;
    float& velocityX;
    float& velocityY;
    float& stiffness;
    float& response;
    float& damping;
    int32_t& timeMs;
};

struct SkewTileTestAccess {
    static SkewTileState State(cSkewTile& tile)
    {
        return {tile.side,       tile.springX,    tile.springY,    tile.periodX,    tile.periodY,
                tile.amplitudeX, tile.amplitudeY, tile.maxOffsetX, tile.maxOffsetY, tile.pushFactor,
                tile.pushBias,   tile.velocityX,  tile.velocityY,  tile.stiffness,  tile.response,
                tile.damping,    tile.timeMs};
    }
};

inline SkewTileState SkewTileOf(cSkewTile& tile) { return SkewTileTestAccess::State(tile); }
