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

// One flying sprite; also the template handed to cFlyingPickups::Add.
struct cFlyingPickup {
    cAnimDesc desc;  // a copy of the pickup's animation
    float x = 0.0f, y = 0.0f;              // screen pixels
    float targetX = 0.0f, targetY = 0.0f;  // where the flight ends
    uint32_t firstColor = 0;   // packed ARGB: the quad's second (added) colour
    uint32_t secondColor = 0;  // packed ARGB: the quad's colour
    int32_t startFrame = 0;
    int32_t timer = 0;  // ms, +10 per tick; while negative the sprite waits
    int32_t kind = 0;   // 0 or 1: the motion table's row
    bool flipX = false, flipY = false;  // mirrored as the collected object was
    uint8_t active = 0;  // bit 0x1
    cAnimPlayer player;  // plays desc
    float frameOffsetX = 0.0f, frameOffsetY = 0.0f;
    float frameSizeX = 0.0f, frameSizeY = 0.0f;
    float heading = 0.0f;  // radians; 0 points right, clockwise on the screen
    float speed = 0.0f;    // pixels per tick

    // Copies the template into this record and starts its animation.
    void Init(const cFlyingPickup& from);
    // One tick; false once the sprite has arrived.
    bool Step();
    // The quad of the current frame, unless the sprite is waiting.
    void Draw() const;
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

    std::unique_ptr<cFlyingPickup[]> pool;
    std::vector<cFlyingPickup*> activeList;  // oldest first
    std::unique_ptr<cParticleSystem> particles;

private:
    void StartSparks(const cFlyingPickup& arrived);

    int capacity = kCapacity;
};
