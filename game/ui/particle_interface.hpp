// Particle effects of the screens: cParticleInterface owns a particle system
// that it advances and draws; cEmitterInterface builds one particle kind and
// one endless emitter from its keys and feeds the particles into the system
// of the particle interface it names.
#pragma once

#include <string>

#include "game/effects/particle_preset.hpp"
#include "game/effects/particle_system.hpp"
#include "game/ui/sprite.hpp"

// The largest system the data can ask for (the world's own holds 250
// emitters and 5,000 particles).
constexpr int kMaxUiEmitters = 1000;
constexpr int kMaxUiParticles = 50000;

class cParticleInterface : public sSprite {
public:
    // Creates the system with "_intMaxEmitters" emitters and
    // "_intMaxParticles" particles (0 each when missing, at most the limits
    // above).
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

    cParticleSystem system;
};

class cEmitterInterface : public sSprite {
public:
    void ReadOwnProperties() override;
    // While visible: one step of the emitter into the host's pool; without
    // a host the owner is looked up again first.
    void Update(int updateCount) override;
    // The particles are drawn by the host.
    void Draw(Orvo::Graphics* g) override { (void)g; }

    std::string ownerName;
    cParticleSystem* host = nullptr;  // the owner's system; not owned
    cParticlePreset preset;
    cParticleEmitter emitter;

private:
    // Binds the emitter to the system of the particle interface named by
    // the owner name in the sprite's own list, or to none.
    void FindHost();
};
