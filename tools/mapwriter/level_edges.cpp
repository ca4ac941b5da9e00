// The walls at a level's ends and the lose trigger under it.
#include "tools/mapwriter/level_edges.hpp"

#include <algorithm>
#include <cmath>

namespace MapWriter {

namespace {

int32_t PlayerLayer(const Map& map)
{
    const int32_t player = FindLayer(map, "player");
    return player < 0 ? int32_t(map.layers.size()) - 1 : player;
}

}  // namespace

void AddLevelEdges(Map& map)
{
    // The lowest point of the terrain decides how tall the map must be.
    float lowest = -float(map.height) * 0.5f;
    for (const cCollisionSegment& s : map.segments)
        lowest = std::max({lowest, s.y0, s.y1});
    const float needed = 2.0f * std::ceil(lowest + kLoseTriggerClearance + kLoseTriggerRise);
    if (float(map.height) < needed)
        map.height = int32_t(needed);

    const float halfW = float(map.width) * 0.5f, halfH = float(map.height) * 0.5f;
    const float top = -halfH - kEdgeOverreach, bottom = halfH + kEdgeOverreach;
    // Solid from both sides; drawn down on the left and up on the right, so
    // that by their winding the solid lies outside the map.
    const float wallX = halfW - kEndWallInset;
    map.segments.push_back({-wallX, top, -wallX, bottom, 0, SEGMENT_SOLID, 0});
    map.segments.push_back({wallX, bottom, wallX, top, 0, SEGMENT_SOLID, 0});

    const uint16_t lose = AddProto(map, kTypeLoseTrigger, Touched());
    AddObject(map, lose, PlayerLayer(map), -halfW - kEdgeOverreach, halfH - kLoseTriggerRise,
              2.0f * (halfW + kEdgeOverreach), kEdgeOverreach + kLoseTriggerRise);
}

}  // namespace MapWriter
