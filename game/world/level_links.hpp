// The interfaces through which the level context reaches the hero and the
// level objects. Their classes live in higher layers (game/hero,
// game/objects) and implement these; the context finds them on a world
// object with dynamic_cast, so the world layer never includes those layers.
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

struct cAnimDesc;

// The hero, as the context and the camera need it.
class cLevelHero {
public:
    virtual ~cLevelHero() = default;
    // Back to its spawn point and starting state (the context's Reset).
    virtual void ResetHero() = 0;
    // The description of the "stand" action; the camera follows the centre
    // of its collision box.
    virtual const cAnimDesc& GetStandAnimDesc() = 0;
    // The look direction (each axis -1..1) and the axes whose look-ahead
    // the camera holds still.
    virtual vec2 GetCameraLook() = 0;
    virtual void GetCameraHold(int32_t& holdX, int32_t& holdY) = 0;
    // Pointer input: source +1 keyboard, -1 mouse button, 0 move.
    virtual void TrackMouse(int32_t source, int32_t x, int32_t y) = 0;
    // Control slot 0-8 pressed or released at the given level time.
    virtual void SetControl(int32_t slot, bool pressed, uint32_t time) = 0;
};

// A coin, static or dynamic: the bonus kind it carries and whether taking
// it counts towards the level's coins taken.
class cCollectible {
public:
    virtual ~cCollectible() = default;
    virtual uint8_t GetBonusKind() = 0;
    virtual bool CountsAsCoinTaken() = 0;
};

// A dynamic coin as the coin rain makes it.
class cRainCoin {
public:
    virtual ~cRainCoin() = default;
    // Kind and its animation from the context's record, and the velocity.
    virtual void SetCoinType(uint8_t kind, const vec2& velocity) = 0;
    // Fade-in 25 ticks, the lifetime, no gravity, counted as a coin taken.
    virtual void MakeRainCoin(uint32_t lifetimeTicks) = 0;
};

// An enemy that drops coins when defeated: the least number of small coins
// and how many more big ones it may bring.
class cCoinDropper {
public:
    virtual ~cCoinDropper() = default;
    virtual void GetDropRange(int32_t& minimum, int32_t& delta) = 0;
};

// The exit gate: state 3 once its destruction has finished.
class cExitGate {
public:
    virtual ~cExitGate() = default;
    virtual int32_t GetGateState() = 0;
};

constexpr int32_t kExitGateOpen = 3;
