// Particle presets.
#include "game/effects/particle_preset.hpp"

void cParticlePreset::Init(Orvo::Image* image_, float gravityX_, float gravityY_, uint16_t flags_, float damping_,
                           float middleKey_, int32_t cycles_)
{
    image = image_;
    gravityX = gravityX_;
    gravityY = gravityY_;
    flags = flags_;
    damping = damping_;
    middleKey = middleKey_;
    cycles = cycles_;
    // Keys are written through the keys array after Init, since this loop wipes earlier ones; a
    // preset initialised again keeps none of its old keys or sway.
    for (sParticleKey& key : keys)
        key = sParticleKey{};
    pivotX = 0.0f;
    pivotY = 0.0f;
    floorLine = 0.0f;
    swayPeriod = 0;
    swayAmplitude = 0.0f;
}
