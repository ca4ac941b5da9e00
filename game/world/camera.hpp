// The camera of a level: follows a target point with dead zones and a
// quadratic catch-up, adds a smoothed look-ahead, keeps the view inside the
// level (optionally capped above the zero line) and adds a random shake.
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

class cContext;

class cCamera {
public:
    // Sits exactly on the target from the next step (no follow, no
    // look-ahead), until InitCamera clears it.
    void SetSnap(bool on) { snap = on ? 1 : 0; }
    // The wanted look-ahead (the hero's look times 120) and the axes whose
    // look-ahead is frozen (nonzero).
    void SetLook(const vec2& target, int32_t freezeX, int32_t freezeY)
    {
        lookTarget = target;
        holdX = freezeX;
        holdY = freezeY;
    }
    // One more shake period of the ticks with the amplitude, from a still
    // offset.
    void AddShake(int32_t ticks, const vec2& amplitude)
    {
        shakeCount += 1;
        shakeTicks = ticks;
        shakeDuration = ticks;
        shakeOffset = vec2{};
        shakeAmplitude = amplitude;
    }
    // The owner whose world gives the sizes and flags (InitCamera sets it).
    void SetContext(cContext* owner) { context = owner; }
    // A state to step from, for tests: the followed point and the
    // look-ahead's offset and velocity.
    void Place(const vec2& followed, const vec2& offset = {}, const vec2& velocity = {})
    {
        position = followed;
        lookOffset = offset;
        lookVelocity = velocity;
    }
    // A shake to step from, for tests: the periods left, the ticks left in
    // this one and the ticks of one period.
    void SetShake(uint8_t periods, int32_t ticks, int32_t duration, const vec2& amplitude)
    {
        shakeCount = periods;
        shakeTicks = ticks;
        shakeDuration = duration;
        shakeAmplitude = amplitude;
    }

    const vec2& GetPosition() const { return position; }
    const vec2& GetLookOffset() const { return lookOffset; }
    const vec2& GetLookTarget() const { return lookTarget; }
    const vec2& GetLookVelocity() const { return lookVelocity; }
    int32_t GetHoldY() const { return holdY; }
    uint8_t GetShakeCount() const { return shakeCount; }
    int32_t GetShakeTicks() const { return shakeTicks; }
    int32_t GetShakeDuration() const { return shakeDuration; }
    const vec2& GetShakeOffset() const { return shakeOffset; }
    const vec2& GetShakeAmplitude() const { return shakeAmplitude; }

private:
    friend vec2 UpdateCamera(cCamera* camera, const vec2& target);
    friend void ClampCamera(vec2& point, const cCamera* camera);
    friend void InitCamera(const vec2& start, cContext* context, cCamera* camera);
    friend void UpdateCameraAndView(cCamera* camera, const vec2& target);
    void StepLookAhead();
    void StepShake();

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
