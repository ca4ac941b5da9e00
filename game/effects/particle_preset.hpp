// The shared, read-only description of one kind of particle: how it moves,
// fades and is drawn.
#pragma once

#include <cstdint>

namespace Orvo {
class Image;
}

// Preset flag bits; particles copy them.
enum eParticleFlags : uint16_t {
    kParticleInUse = 0x1,       // set in every preset: a particle's slot is taken
    kParticleAdditive = 0x2,    // draw mode 1, else 0
    kParticleTransform = 0x4,   // scaled by the size key (rotated with 0x8)
    kParticleRotated = 0x8,     // turned by rotation plus the rotation key
    kParticleColorize = 0x10,   // colour and alpha tint the image
    kParticleSectorAngle = 0x20,  // a sector-born particle turns to its angle
    kParticleBounce = 0x40,     // bounces off the floor line
    kParticleSway = 0x80,       // horizontal push by a sine of the age
    kParticleMatrix = 0x200,    // the whole image through a full matrix
    kParticleDieAbove = 0x800,  // dies while above the floor line
    kParticleDieBelow = 0x1000,  // dies once below the floor line
};

// One key of the life cycle.
struct sParticleKey {
    float size = 1.0f;      // scale factor
    float rotation = 0.0f;  // radians, added to the particle's rotation
    float red = 255.0f;     // 0..255
    float green = 255.0f;
    float blue = 255.0f;
    float alpha = 255.0f;
};

class cParticlePreset {
public:
    // Sets the image, gravity, flags, damping, middle key and cycles, and
    // the defaults of everything else: all keys size 1, rotation 0, colour
    // and alpha 255; pivot 0, 0; floor line 0; no sway.
    void Init(Orvo::Image* image, float gravityX, float gravityY, uint16_t flags, float damping,
              float middleKey, int32_t cycles);

    uint16_t flags = kParticleInUse;
    float damping = 1.0f;   // velocity factor per tick
    float gravityX = 0.0f;  // added to the velocity per tick
    float gravityY = 0.0f;
    float middleKey = 0.5f;  // where in the life cycle key 2 lies (0..1)
    int32_t cycles = 1;      // key sequences per lifetime
    float pivotX = 0.0f;     // matrix path only: fractions of the image size
    float pivotY = 0.0f;
    sParticleKey keys[3];
    Orvo::Image* image = nullptr;  // not owned; cels stacked vertically
    float floorLine = 0.0f;        // y of the line for bounce and floor kills
    int32_t swayPeriod = 0;        // ms per full sine cycle
    float swayAmplitude = 0.0f;
};
