// An emitter's settings as tests reach them: the offset and direction lists,
// the emitter's own sprite and the clock no caller of the game sets, and the
// defaults Start leaves behind; a particle system's pools. The game changes
// an emitter through its setters.
#pragma once

#include "game/effects/particle_system.hpp"

struct ParticleTestAccess {
    static int32_t& Elapsed(cParticleEmitter& e) { return e.elapsed; }
    static float& Rotation(cParticleEmitter& e) { return e.rotation; }
    static const cParticlePreset*& OwnPreset(cParticleEmitter& e) { return e.ownPreset; }
    static cEmitterArea& VelocityArea(cParticleEmitter& e) { return e.velocityArea; }
    static float& ParticleOffsetY(cParticleEmitter& e) { return e.particleOffsetY; }
    // Particles start at offset i and move along direction i, a random pair
    // each; the lists are x, y pairs and stay the caller's.
    static void SetLists(cParticleEmitter& e, const float* offsets, int32_t offsetCount, const float* directions,
                         int32_t directionCount, float speedBase, float speedRange)
    {
        e.offsetList = offsets;
        e.offsetCount = offsetCount;
        e.directionList = directions;
        e.directionCount = directionCount;
        e.directionSpeedBase = speedBase;
        e.directionSpeedRange = speedRange;
    }
    static float InheritFactor(const cParticleEmitter& e) { return e.inheritFactor; }
    static float Damping(const cParticleEmitter& e) { return e.damping; }
    static float RotationBase(const cParticleEmitter& e) { return e.rotationBase; }
    static float RotationRange(const cParticleEmitter& e) { return e.rotationRange; }
    static float FactorBase(const cParticleEmitter& e, int channel) { return e.factorBase[channel]; }

    // A particle system's pools and draw offset (const for a const system):
    // cases look at slots and emitters by index and place the view by hand.
    template <class System> static auto& ParticleCount(System& s) { return s.particleCount; }
    template <class System> static auto& Particles(System& s) { return s.particles; }
    template <class System> static auto& EmitterCount(System& s) { return s.emitterCount; }
    template <class System> static auto& Emitters(System& s) { return s.emitters; }
    template <class System> static auto& DrawOffsetX(System& s) { return s.drawOffsetX; }
    template <class System> static auto& DrawOffsetY(System& s) { return s.drawOffsetY; }
};
