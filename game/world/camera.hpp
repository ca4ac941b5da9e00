// The camera of a level: follows a target point with dead zones and a
// quadratic catch-up, adds a smoothed look-ahead, keeps the view inside the
// level (optionally capped above the zero line) and adds a random shake.
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

class cContext;

struct cCamera {
    uint8_t snap = 0;        // nonzero: sit exactly on the target
    vec2 position;           // the followed point
    vec2 lookOffset;         // current look-ahead, added to the position
    vec2 lookTarget;         // wanted look-ahead (the hero's look times 120)
    int32_t holdX = 0;       // nonzero freezes the look-ahead on that axis
    int32_t holdY = 0;
    vec2 lookVelocity;
    cContext* context = nullptr;  // the owner: its world gives sizes and flags
    uint8_t shakeCount = 0;       // shake periods left
    int32_t shakeTicks = 0;       // ticks left in the current period
    int32_t shakeDuration = 0;    // ticks of one period; <= 0: no fading
    vec2 shakeOffset;
    vec2 shakeAmplitude;
};

// The look-ahead distance per unit of the hero's look direction.
constexpr float kCameraLookDistance = 120.0f;
// Level flag: the view centre never goes below y = -80.
constexpr uint8_t kLevelFlagCapCamera = 0x8;

// Places the camera on the start point with no look-ahead, applies one
// camera step to the world's view (size kept), then clears the shake, the
// snap byte and the hold flags.
void InitCamera(const vec2& start, cContext* context, cCamera* camera);
// One tick: follow, look-ahead, clamp and shake; the new view centre.
vec2 UpdateCamera(cCamera* camera, const vec2& target);
// UpdateCamera, then centres the world's view on the result.
void UpdateCameraAndView(cCamera* camera, const vec2& target);
// Keeps a view centre inside the level and applies the level's cap.
void ClampCamera(vec2& point, const cCamera* camera);
