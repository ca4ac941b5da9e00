// The projectile: bombs, cones, icicles, lava and acid blobs, stones, arrows
// and cannon shots.
#pragma once

#include <cstdint>

#include "game/hero/hero_links.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/object_handle.hpp"

constexpr int16_t kTypeBullet = 1114;

class cBullet : public cKinematic, public cHeroKickable {
public:
    cBullet();
    // The factory's maker: a new object, not yet set up.
    static cInstance* Create();
    // Stores the flag word.
    static void SetFlags(cBullet* bullet, uint16_t flags);

    // What the hero's kick reads and sets.
    uint16_t GetBulletFlags() override { return bulletFlags; }
    void SetBulletFlags(uint16_t flags) override { SetFlags(this, flags); }
    bool IsOwnedBy(const cInstance* object) override;
    float GetVerticalAcceleration() override { return verticalAcceleration; }

    uint16_t bulletFlags = 0;          // 0x10 kicked, 0x200 kickable from above
    float verticalAcceleration = 2.0f; // added to the vertical speed every tick
    cObjectHandle launcher;            // the object that fired it
    cObjectHandle secondOwner;         // a second object it never hurts
};
