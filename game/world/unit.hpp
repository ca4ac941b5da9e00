// A bound instance that moves: a velocity, a spawn position it returns to
// whenever it becomes active again, and a grace of a number of ticks during
// which it still counts as in range after leaving the view.
#pragma once

#include <cstdint>

#include "game/world/bound_instance.hpp"

class cUnit : public cBoundInstance {
public:
    // The four corners of the local box (top-left, bottom-left,
    // bottom-right, top-right, then top-right again), neither flipped nor
    // turned.
    void GetCorners(float points[10]) override;
    // Moves the object and its spawn position there.
    void SetPosition(float px, float py) override;
    // The bounds placed at the spawn position and at the position, united.
    void GetBounds(vec2& min, vec2& max) override;
    // In the view, or out of it for fewer than the limit's ticks.
    bool IsInRange() override;
    // Starts again from the spawn position (Reset).
    void Activate() override;
    vec2 GetVelocity() override;
    // Back to the spawn position.
    virtual void Reset();

    // The Init of units that start where the map put them: the bounds, and
    // the spawn position taken from the position.
    void InitAtPosition();

    // The place it starts from, and returns to at a reset.
    const vec2& GetSpawn() const { return spawn; }
    void SetSpawn(const vec2& point) { spawn = point; }
    // How many ticks with the bounds outside the view still count as in
    // range, and the ticks counted so far.
    uint16_t GetOutOfRangeLimit() const { return outOfRangeLimit; }
    void SetOutOfRangeLimit(uint16_t ticks) { outOfRangeLimit = ticks; }
    uint16_t GetOutOfRangeTicks() const { return outOfRangeTicks; }

    vec2 velocity;  // units per tick

protected:
    vec2 spawn;
    uint16_t outOfRangeLimit = 0;  // ticks outside the view that still count as in range

private:
    uint16_t outOfRangeTicks = 0;  // counted while the bounds are outside the view
};
