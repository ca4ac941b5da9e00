// A heavy kinematic object that rolls along the terrain once pushed, raises
// dust on dusty ground, plays a rolling loop and breaks after it has stood
// still for 200 ms in total: the base of the barrel and the stones.
#pragma once

#include <cstdint>

#include "game/effects/emitter_area.hpp"
#include "game/effects/particle_system.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/sound_table.hpp"

// The collision category of barrels and stones and their masks (contact:
// hero, elevators, enemies, rolling items, terrain, projectiles, thrown
// stones; collision: the same without projectiles).
constexpr uint16_t kRollingItemCategory = 16;
constexpr uint16_t kRollingItemContactMask = 4471;
constexpr uint16_t kRollingItemCollisionMask = 4215;
// An item that has stood still this long while rolling breaks.
constexpr uint32_t kRollingItemRestMs = 200;

// The rolling item's own map property: a kind byte kept, no behaviour
// depends on it.
enum RollingItemProperty : uint16_t {
    PROP_ROLLING_ITEM_KIND = 145,
};

class cRollingItem : public cKinematic, public cHeroRollable {
public:
    // Category 16, masks 4471 and 4215, mass 1000, a range grace of 700
    // ticks; everything else 0.
    cRollingItem();
    // Releases the roll loop.
    ~cRollingItem() override;

    // The kind (kept); others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Bounds, spawn position, white and black corners, a random roll angle
    // and the dust emitter of the level's stage.
    void Init() override;
    // The proto's image turned by the roll angle about the position.
    void Draw() override;
    void Update() override;
    // Counts the ticks since standing; the ground flag is per Move.
    void PostUpdate() override;
    // Takes the collision's position and velocity; notes standing and
    // dusty ground.
    void OnCollide(cContact* contact, vec2* position, vec2* velocity) override;
    // Back to the spawn position (Reset); a rolling one sounds again.
    void Activate() override;
    // A rolling item leaves the world; the loop is silenced.
    void Deactivate() override;
    // Back to the spawn position, stopped.
    void Reset() override;

    // Breaks: the loop is silenced; the kinds add their explosion and sound.
    virtual void Destroy();

    // Standing still, not rolling, every timer and the push cleared.
    void Stop();
    // Starts rolling: a push spread over the duration, or at once without
    // one; the roll loop sounds at the item.
    void ApplyImpulse(const vec2& push, uint32_t durationMs);
    // (other's centre - position) . velocity > 0.
    bool IsMovingTowards(cInstance* other);
    // One step of the dust emitter along the box's bottom edge.
    void EmitDust();
    // A burst of ten dust particles from the first free emitter of the
    // world's system.
    void LandingDust();

    // cHeroRollable: the hero kicks barrels that do not roll.
    bool IsRolling() override { return rolling != 0; }
    // Pushed away from the hero's side for 300 ms; nothing when the hero's
    // centre is within a pixel of the box's centre horizontally.
    void Kick(cHero* hero) override;

    // The dust the item raises on dusty ground.
    const cParticleEmitter& Dust() const { return dust; }

protected:
    // The roll loop's entry from the game sound table.
    void TakeLoopSound(const char* name);
    // The segment along the box's bottom edge, where dust rises.
    cEmitterArea BottomEdge() const;
    cParticleSystem* WorldParticles() const;

    SoundLoop rollLoop;

private:
    // Tests set the roll, ground and timers a step starts from.
    friend struct RollingItemTestAccess;

    float rollAngle = 0.0f;   // degrees, the sprite's rotation
    uint32_t pushTimer = 0;   // ms
    uint8_t rolling = 0;      // set by any push; while clear the item only slides to rest
    float speed = 0.0f;       // the velocity's length at the start of the last rolling tick
    uint32_t restTimer = 0;   // ms spent nearly still while rolling
    vec2 pushVector;
    uint32_t pushDuration = 0;  // ms
    uint8_t kind = 0;         // PROP_ROLLING_ITEM_KIND; nothing depends on it
    uint8_t onGround = 0;     // the last Move touched dusty ground
    uint8_t airborne = 0, wasAirborne = 0;
    uint32_t ticksSinceStanding = 0;
    cParticleEmitter dust;
};
