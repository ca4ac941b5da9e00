// What the hero reads of and does to the level objects it touches. The
// level objects live in a higher layer and implement these; the hero finds
// them on an object with dynamic_cast, so this layer never includes them.
#pragma once

#include <cstdint>

#include "game/world/map_types.hpp"
#include "game/world/math_helpers.hpp"

class cInstance;
class cHero;

// Bullet flag bits the hero reads and sets.
constexpr uint16_t kBulletKicked = 0x10;
constexpr uint16_t kBulletKickableFromAbove = 0x200;

// A projectile: the hero kicks the falling ones that allow it.
class cHeroKickable {
public:
    virtual ~cHeroKickable() = default;
    virtual uint16_t GetBulletFlags() = 0;
    virtual void SetBulletFlags(uint16_t flags) = 0;
    // The object is its launcher or its second owner.
    virtual bool IsOwnedBy(const cInstance* object) = 0;
    // Added to the vertical speed every tick.
    virtual float GetVerticalAcceleration() = 0;
};

// A barrel or stone that rolls once pushed.
class cHeroRollable {
public:
    virtual ~cHeroRollable() = default;
    virtual bool IsRolling() = 0;
    // Pushes the item away from the hero.
    virtual void Kick(cHero* hero) = 0;
};

// A spike or a flame.
class cHeroHazard {
public:
    virtual ~cHeroHazard() = default;
    // Flames do no harm while the hero wears boots.
    virtual bool IsFlame() = 0;
};

// A jump pad the hero rides: while it is active the hero tilts with it.
class cHeroJumpad {
public:
    virtual ~cHeroJumpad() = default;
    virtual bool IsJumpadActive() = 0;
    // Throws the riding hero off the pad.
    virtual void Launch(cHero* hero) = 0;
};

// A cannon the hero stands on, turns and fires. Angles are radians; the
// barrel points along (cos a, -sin a) on the screen.
class cHeroCannon {
public:
    virtual ~cHeroCannon() = default;
    virtual float GetBarrelAngle() = 0;
    // Keyboard aiming: holds the barrel (its spring is off) and adds the
    // step to its angular speed.
    virtual void TurnBarrel(float angularStep) = 0;
    // Pointer aiming: releases the barrel and moves its rest angle, so the
    // spring turns it there.
    virtual void AimBarrel(float restAngle) = 0;
    // Shoots a stone unless the cannon is still reloading.
    virtual void Fire() = 0;
};

// Path flag bits of a chain the hero hangs on: both make a ladder, swinging
// alone a hanging rope, static alone a fixed polyline, neither a straight
// rope or bridge between its end links.
constexpr uint16_t kHeroPathStatic = 0x1;
constexpr uint16_t kHeroPathSwinging = 0x2;

// A link of a ladder, rope or bridge: a way point of its folder, the path.
class cHeroStair {
public:
    virtual ~cHeroStair() = default;
    // The chain's path flags and, for a straight chain, its slope (dy per dx).
    virtual uint16_t GetPathFlags() = 0;
    virtual float GetPathSlope() = 0;
    // The link's place among its folder's children (0 first).
    virtual uint32_t GetFolderPosition() = 0;
    // The hero bends the chain: the link's box centre goes to the point, it
    // stops, and its next physics step leaves it there.
    virtual void PlaceByHero(const vec2& centre) = 0;
};
