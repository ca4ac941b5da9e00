// A fire placed in the level: two endless emitters of its own push flame and
// smoke particles into the world's particle system.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/particle_system.hpp"
#include "game/world/bound_instance.hpp"
#include "game/world/map_types.hpp"

// The effect source's own map property.
enum EffectSourceProperty : uint16_t {
    PROP_EFFECT_SOURCE_KIND = 145,
};

class cEffectSource : public cBoundInstance {
public:
    static constexpr int kEmitterCount = 2;
    // The one kind with a recipe.
    static constexpr uint8_t kKindFire = 0;

    cEffectSource() = default;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The effect kind (145) as a byte; other ids the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The bounds; a fire starts its flames and smoke at the centre of its
    // box, any other kind starts nothing.
    void Init() override;
    // Runs its own emitters: resetting the world's system does not stop them.
    void Update() override;

private:
    friend struct DecorTestAccess;

    uint8_t kind = 1;
    uint8_t runningCount = 0;
    cParticleEmitter emitters[kEmitterCount];
};
