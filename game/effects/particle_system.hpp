// The particle engine: a fixed pool of short-lived sprites and a fixed array
// of emitters that spawn them from spawn shapes, advanced in 10 ms ticks and
// drawn through Orvo::Graphics.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/emitter_area.hpp"
#include "game/effects/free_slot_index.hpp"
#include "game/effects/particle_preset.hpp"
#include "game/world/world_particles.hpp"

namespace Orvo {
class Graphics;
}

class cParticleSystem;
class cWorld;

// One pool slot. Flags 0 mean the slot is free.
struct cParticle {
    uint16_t flags = 0;  // a copy of the preset's flags
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;  // pixels per tick
    float rotation = 0.0f;       // radians
    float factor[3] = {1.0f, 1.0f, 1.0f};  // scale the red, green and blue keys
    int32_t age = 0;       // ms since birth
    int32_t lifetime = 0;  // ms
    const cParticlePreset* preset = nullptr;  // not owned
    cParticle* next = nullptr;  // the live list
    cParticle* prev = nullptr;
};

// Spawns particles over time from a spawn shape. An element of its system's
// emitter array; callers take one with cParticleSystem::FindFreeEmitter,
// Start it and may then change its motion, colours and shape through the
// setters below before the next tick.
class cParticleEmitter {
public:
    static constexpr int kMaxPresets = 5;

    // Sets active, elapsed 0, emitted 0, the given values, the one preset
    // and the defaults of every other field, and places the emitter at the
    // centre of the position area. The rotation is left as it was.
    void Start(int32_t duration, const cEmitterArea& positionArea, const cEmitterArea& velocityArea, float rate,
               const cParticlePreset* preset, int32_t lifetimeBase, int32_t lifetimeRange, int32_t delay);
    // Appends a preset while fewer than five are held; a sixth is ignored.
    void AddPreset(const cParticlePreset* preset);

    bool IsActive() const { return active & 1u; }

    // One tick; called by the system for an active emitter.
    void Update();
    // A new particle's preset, flags, age, lifetime, colour factors,
    // velocity, position and rotation.
    void InitParticle(cParticle& particle, const cParticlePreset* preset, float factor1, float factor2,
                      float factor3);

    // Its owner's particle system, which the particles go to; an emitter
    // without one emits nothing when its owner steps it.
    void SetSystem(cParticleSystem* system_) { system = system_; }
    cParticleSystem* System() const { return system; }
    // Places the emitter itself (the trail of a moving object).
    void SetPosition(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    float X() const { return x; }
    float Y() const { return y; }
    void SetVelocity(float vx_, float vy_)
    {
        vx = vx_;
        vy = vy_;
    }
    float VelocityX() const { return vx; }
    float VelocityY() const { return vy; }
    // Added to the velocity each tick, which is then multiplied by damping.
    void SetAcceleration(float ax, float ay)
    {
        accelerationX = ax;
        accelerationY = ay;
    }
    void SetDamping(float damping_) { damping = damping_; }
    // The share of the emitter's velocity a new particle starts with.
    void SetInheritFactor(float factor) { inheritFactor = factor; }
    // The colour factors a new particle takes: base plus range x a random
    // fraction, per channel.
    void SetColorFactors(float red, float green, float blue)
    {
        factorBase[0] = red;
        factorBase[1] = green;
        factorBase[2] = blue;
    }
    void SetColorRanges(float red, float green, float blue)
    {
        factorRange[0] = red;
        factorRange[1] = green;
        factorRange[2] = blue;
    }
    // A new particle's rotation: base plus range x a random fraction.
    void SetParticleRotation(float base, float range)
    {
        rotationBase = base;
        rotationRange = range;
    }
    // Where particles appear; its owner moves it along with itself.
    void SetPositionArea(const cEmitterArea& area) { positionArea = area; }
    const cEmitterArea& PositionArea() const { return positionArea; }
    const cEmitterArea& VelocityArea() const { return velocityArea; }
    // Ends the emission; the particles already out live on.
    void Stop() { active &= uint8_t(~1u); }

    int32_t Elapsed() const { return elapsed; }
    int32_t Duration() const { return duration; }
    int32_t Delay() const { return delay; }
    float Rate() const { return rate; }
    int32_t LifetimeBase() const { return lifetimeBase; }
    int32_t LifetimeRange() const { return lifetimeRange; }
    int32_t PresetCount() const { return presetCount; }
    // Preset i of those held, i below PresetCount().
    const cParticlePreset* Preset(int i) const { return presets[i]; }
    int32_t EmittedCount() const { return emittedCount; }

private:
    friend class cParticleSystem;
    // Tests set the fields no caller of the game writes.
    friend struct ParticleTestAccess;

    int DueCount(int32_t t) const;
    bool EmitOne();

    float x = 0.0f, y = 0.0f;    // the emitter moves by its velocity
    float vx = 0.0f, vy = 0.0f;
    float rotation = 0.0f;       // radians; only for the emitter's own sprite
    float factorBase[3] = {1.0f, 1.0f, 1.0f};
    int32_t elapsed = 0;   // ms
    int32_t duration = 0;  // ms: 0 one burst, > 0 that long, < 0 endless
    // When set, the emitter itself is also drawn with this preset.
    const cParticlePreset* ownPreset = nullptr;
    uint8_t active = 0;    // bit 0x1
    int32_t delay = 0;     // ms before the first emission
    float rate = 0.0f;     // per burst with duration 0, else per second
    cEmitterArea positionArea;
    cEmitterArea velocityArea;
    int32_t lifetimeBase = 0;   // ms
    int32_t lifetimeRange = 0;  // ms
    int32_t presetCount = 0;
    const cParticlePreset* presets[kMaxPresets] = {};
    int32_t emittedCount = 0;
    cParticleSystem* system = nullptr;
    float accelerationX = 0.0f, accelerationY = 0.0f;
    float damping = 1.0f;
    float particleOffsetX = 0.0f, particleOffsetY = 0.0f;
    float factorRange[3] = {0.0f, 0.0f, 0.0f};
    const float* offsetList = nullptr;  // x, y pairs, not owned
    int32_t offsetCount = 0;
    const float* directionList = nullptr;  // x, y pairs, not owned
    int32_t directionCount = 0;
    float directionSpeedBase = 0.0f;
    float directionSpeedRange = 0.0f;
    float rotationBase = 0.0f;   // radians
    float rotationRange = 0.0f;  // radians
    float inheritFactor = 0.0f;  // share of the emitter's velocity given on
};

class cParticleSystem : public cWorldParticles {
public:
    cParticleSystem() = default;
    cParticleSystem(const cParticleSystem&) = delete;
    cParticleSystem& operator=(const cParticleSystem&) = delete;
    ~cParticleSystem() override = default;

    // Allocates both arrays (the only allocation), points every emitter at
    // this system, frees every particle and clears the draw offset.
    void Init(int emitterCount, int particleCount);
    // Frees every particle and stops every emitter.
    void Reset();
    // One 10 ms tick: the live particles, then the active emitters.
    void Update() override;
    // Every live particle, then every active emitter with its own preset;
    // leaves the Graphics in draw mode 0 with tinting off.
    void Draw(Orvo::Graphics& g) override;
    void SetDrawOffset(float x, float y) override
    {
        drawOffsetX = x;
        drawOffsetY = y;
    }
    // The two emitters of a rain coin's sparkle (the shared explosion recipes).
    void SpawnRainSparkle(float x, float y) override;
    // The first inactive emitter, or the first emitter when all are active
    // (the caller restarts it); null only when the system has no emitters.
    cParticleEmitter* FindFreeEmitter();

    // The lowest free slot, linked at the tail of the live list; null when
    // the pool is full.
    cParticle* TakeParticle();
    // Unlinks a live particle and frees its slot.
    void FreeParticle(cParticle* particle);

    int LiveCount() const { return mLiveCount; }
    cParticle* Head() const { return mHead; }
    cParticle* Tail() const { return mTail; }

private:
    friend struct ParticleTestAccess;

    int32_t particleCount = 0;
    std::unique_ptr<cParticle[]> particles;
    int32_t emitterCount = 0;
    std::unique_ptr<cParticleEmitter[]> emitters;
    // Added to every particle position when drawing.
    float drawOffsetX = 0.0f;
    float drawOffsetY = 0.0f;

    // Returns whether the particle lives on.
    static bool StepParticle(cParticle& particle);

    cParticle* mHead = nullptr;
    cParticle* mTail = nullptr;
    int mLiveCount = 0;
    cFreeSlotIndex mFreeSlots;
};

// The world's particle system: Init with the given room.
std::unique_ptr<cWorldParticles> MakeWorldParticleSystem(int emitterCount, int particleCount);
// Makes MakeWorldParticleSystem the maker of every world reset; the game
// calls it at start-up.
void InstallWorldParticles();
// The particle system of a world, which objects point their own emitters
// at; null without a world or when the world has none.
cParticleSystem* WorldParticleSystem(cWorld* world);
