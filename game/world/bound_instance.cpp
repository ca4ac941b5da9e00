// The bound instance's local box.
#include "game/world/bound_instance.hpp"

#include <algorithm>

cBoundInstance::cBoundInstance() { collisionCategory = 0; }

void cBoundInstance::AfterLoad()
{
    cInstance::AfterLoad();
    // A virtual call, so a derived class that overrides UpdateBox gets its own shape here.
    UpdateBox();
}

void cBoundInstance::GetLocalBox(vec2& origin, vec2& size)
{
    origin = {boxX, boxY};
    size = {boxWidth, boxHeight};
}

void cBoundInstance::UpdateBox()
{
    float points[10];
    cInstance::GetCorners(points);
    float minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    // Point 0 seeded the extremes, so the loop starts at 1. Points spanning (-8, -4) to (8, 12)
    // give a 16 by 16 box at (-8, -4).
    for (int i = 1; i < 5; ++i) {
        minX = std::min(minX, points[2 * i]);
        maxX = std::max(maxX, points[2 * i]);
        minY = std::min(minY, points[2 * i + 1]);
        maxY = std::max(maxY, points[2 * i + 1]);
    }
    boxX = minX;
    boxY = minY;
    boxWidth = maxX - minX;
    boxHeight = maxY - minY;
}
