// Flying pickups: small animated copies of collected coins and bonuses that
// fly across the screen to their counter and vanish there in a few sparks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/effects/particle_system.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/math_helpers.hpp"

namespace Orvo {
class Graphics;
}

// One flying sprite; also the template handed to cFlyingPickups::Add,
// filled by FillFlyingPickup.
class cFlyingPickup {
public:
    // Copies the template into this record and starts its animation.
    void Init(const cFlyingPickup& from);
    // One tick; false once the sprite has arrived.
    bool Step();
    // The quad of the current frame, unless the sprite is waiting.
    void Draw() const;

    // Mirrored as the collected object was.
    void SetFlip(bool x_, bool y_)
    {
        flipX = x_;
        flipY = y_;
    }
    bool FlipX() const { return flipX; }
    bool FlipY() const { return flipY; }
    bool IsActive() const { return active & 1u; }
    float X() const { return x; }
    float Y() const { return y; }
    float Heading() const { return heading; }
    float Speed() const { return speed; }
    int32_t Timer() const { return timer; }
    int32_t StartFrame() const { return startFrame; }
    const cAnimDesc& Desc() const { return desc; }
    const cAnimPlayer& Player() const { return player; }

private:
    friend void FillFlyingPickup(cFlyingPickup& record, const vec2& target, const cAnimDesc& desc,
                                 int32_t startFrame, uint32_t firstColor, uint32_t secondColor, const vec2& start,
                                 int32_t kind);
    friend class cFlyingPickups;
    // Tests hold a sprite back, turn it and free a slot.
    friend struct FlyingPickupTestAccess;

    cAnimDesc desc;  // a copy of the pickup's animation
    float x = 0.0f, y = 0.0f;              // screen pixels
    float targetX = 0.0f, targetY = 0.0f;  // where the flight ends
    uint32_t firstColor = 0;   // packed ARGB: the quad's second (added) colour
    uint32_t secondColor = 0;  // packed ARGB: the quad's colour
    int32_t startFrame = 0;
    int32_t timer = 0;  // ms, +10 per tick; while negative the sprite waits
    int32_t kind = 0;   // 0 or 1: the motion table's row
    bool flipX = false, flipY = false;
    uint8_t active = 0;  // bit 0x1
    cAnimPlayer player;  // plays desc
    float frameOffsetX = 0.0f, frameOffsetY = 0.0f;
    float frameSizeX = 0.0f, frameSizeY = 0.0f;
    float heading = 0.0f;  // radians; 0 points right, clockwise on the screen
    float speed = 0.0f;    // pixels per tick
};

// Fills a template: the description, start and target points, colours,
// start frame and kind, with timer 0.
void FillFlyingPickup(cFlyingPickup& record, const vec2& target, const cAnimDesc& desc, int32_t startFrame,
                      uint32_t firstColor, uint32_t secondColor, const vec2& start, int32_t kind);

// The pool of flying sprites of one screen, with the particle system of
// their arrival sparks.
class cFlyingPickups {
public:
    static constexpr int kCapacity = 100;

    cFlyingPickups();
    cFlyingPickups(const cFlyingPickups&) = delete;
    cFlyingPickups& operator=(const cFlyingPickups&) = delete;
    ~cFlyingPickups();

    // Throws away every flying sprite and every spark: a new pool of
    // cleared records and a new particle system (50 emitters, 300
    // particles).
    void Reset();
    // Sends a sprite off; with all 100 flying the oldest is taken over.
    void Add(const cFlyingPickup& from);
    // Moves every sprite; those that arrive start their sparks and leave
    // the list. Then one tick of the sparks.
    void Update();
    // Every flying sprite in list order through g (as gCurrentGraphics),
    // then the sparks.
    void Draw(Orvo::Graphics& g);

    // The sprites in flight, oldest first.
    const std::vector<cFlyingPickup*>& Flying() const { return activeList; }
    // The arrival sparks.
    const cParticleSystem& Sparks() const { return *particles; }

private:
    // Tests free a slot out of turn.
    friend struct FlyingPickupTestAccess;

    void StartSparks(const cFlyingPickup& arrived);

    std::unique_ptr<cFlyingPickup[]> pool;
    std::vector<cFlyingPickup*> activeList;  // oldest first
    std::unique_ptr<cParticleSystem> particles;

    int capacity = kCapacity;
};
