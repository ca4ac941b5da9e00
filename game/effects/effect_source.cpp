// Effect sources: the fire's flame and smoke emitters.
#include "game/effects/effect_source.hpp"

#include "game/effects/builtin_presets.hpp"

namespace {

// One endless emitter of the fire: a flat ring of the given outer radius
// about the centre, particles driven straight up.
struct FireEmitter {
    float rate;
    int preset;
    int32_t lifetimeBase, lifetimeRange;
    float radius;
    float rise;  // upward speed, units per tick
};

constexpr FireEmitter kFire[cEffectSource::kEmitterCount] = {
    {50, 65, 500, 500, 32, 1.5f},   // flames
    {20, 66, 1000, 1000, 64, 2.0f},  // smoke
};

}  // namespace

std::unique_ptr<cInstance> cEffectSource::Create() { return std::make_unique<cEffectSource>(); }

bool cEffectSource::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId == PROP_EFFECT_SOURCE_KIND) {
        TransferByte(read, text, buffer, kind);
        return true;
    }
    return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
}

void cEffectSource::Init()
{
    UpdateBounds();
    if (kind != kKindFire)
        return;
    const float cx = x + boxX + boxWidth / 2, cy = y + boxY + boxHeight / 2;
    cParticleSystem* system = WorldParticleSystem(world);
    for (int i = 0; i < kEmitterCount; ++i) {
        const FireEmitter& recipe = kFire[i];
        cEmitterArea position;
        position.SetRing(cx, cy, 0, recipe.radius, 1, 0.3f);
        cEmitterArea velocity;
        velocity.SetSegment(0.0f, 0.0f, 0.0f, -recipe.rise);
        emitters[i].Start(-1, position, velocity, recipe.rate, gBuiltinParticlePresets[recipe.preset],
                          recipe.lifetimeBase, recipe.lifetimeRange, 0);
        emitters[i].SetSystem(system);
    }
    runningCount = kEmitterCount;
}

void cEffectSource::Update()
{
    for (int i = 0; i < runningCount; ++i) {
        // Without a particle system there is nowhere to put a particle.
        if (emitters[i].System() != nullptr)
            emitters[i].Update();
    }
}
