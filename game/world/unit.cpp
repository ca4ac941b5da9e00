// Units: corners of the box, spawn position and the range grace.
#include "game/world/unit.hpp"

#include <algorithm>

#include "game/world/world.hpp"

void cUnit::GetCorners(float points[10])
{
    const float left = boxX, top = boxY, right = boxX + boxWidth, bottom = boxY + boxHeight;
    const float corners[10] = {left, top, left, bottom, right, bottom, right, top, right, top};
    std::copy(corners, corners + 10, points);
}

void cUnit::SetPosition(float px, float py)
{
    x = spawn.x = px;
    y = spawn.y = py;
}

void cUnit::GetBounds(vec2& min, vec2& max)
{
    min = {std::min(spawn.x, x) + boundsMinX, std::min(spawn.y, y) + boundsMinY};
    max = {std::max(spawn.x, x) + boundsMaxX, std::max(spawn.y, y) + boundsMaxY};
}

bool cUnit::IsInRange()
{
    vec2 min, max;
    GetBounds(min, max);
    if (world != nullptr && RectIntersectsView(world, min, max)) {
        outOfRangeTicks = 0;
        return true;
    }
    // The count stops at its largest value instead of wrapping back into
    // the grace.
    if (outOfRangeTicks != UINT16_MAX)
        outOfRangeTicks++;
    return outOfRangeTicks < outOfRangeLimit;
}

void cUnit::Activate() { Reset(); }

vec2 cUnit::GetVelocity() { return velocity; }

void cUnit::Reset()
{
    x = spawn.x;
    y = spawn.y;
}

void cUnit::InitAtPosition()
{
    UpdateBounds();
    spawn = {x, y};
}
