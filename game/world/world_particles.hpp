// What the world needs of its particle system: one tick, one draw, the
// draw offset and the sparkle that marks a rain coin. The effects layer supplies the system and installs a maker
// for it at start-up, so the world never depends on the particle engine.
#pragma once

#include <memory>

namespace Orvo {
class Graphics;
}

class cWorldParticles {
public:
    virtual ~cWorldParticles() = default;
    // One 10 ms tick.
    virtual void Update() = 0;
    // Every live particle into the Graphics of the draw pass.
    virtual void Draw(Orvo::Graphics& g) = 0;
    // Added to every particle position when drawing.
    virtual void SetDrawOffset(float x, float y) = 0;
    // Starts the sparkle of a coin of the level's coin rain at a point; a
    // system without one shows none.
    virtual void SpawnRainSparkle(float, float) {}
};

// Makes a particle system with room for the given emitters and particles.
using WorldParticlesMaker = std::unique_ptr<cWorldParticles> (*)(int emitterCount, int particleCount);

// The maker the world reset calls; without one (null) a world has no
// particle system and skips the particle tick and draw.
void SetWorldParticlesMaker(WorldParticlesMaker maker);
WorldParticlesMaker GetWorldParticlesMaker();

// The world's particle pool: 250 emitters, 5,000 particles.
constexpr int kWorldParticleEmitters = 250;
constexpr int kWorldParticleCount = 5000;
