// A patch of spikes, or a jet of sparks and dust rising from its box or
// around its centre: touching it hurts the hero and kills warriors.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/particle_system.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/bound_instance.hpp"
#include "game/world/map_types.hpp"

constexpr uint16_t kSpikeCategory = 128;
// The kinds (PROP_SPIKE_KIND); other values are plain spikes.
enum SpikeKind : uint8_t {
    SPIKE_PLAIN = 0,
    SPIKE_JET = 1,         // sparks and dust from the whole box; no push
    SPIKE_RING_JET = 2,    // sparks, cloud and dust around the centre
};

// The spikes' own map property.
enum SpikeProperty : uint16_t {
    PROP_SPIKE_KIND = 145,
};

class cSpike : public cBoundInstance, public cHeroHazard {
public:
    cSpike();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();
    // The jet does no harm while the hero wears boots.
    bool IsFlame() override { return kind == SPIKE_JET; }

    // The kind; others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Bounds, category 128 and the kind's endless emitters.
    void Init() override;
    // Steps the kind's emitters.
    void Update() override;
    // Hurts the hero (pushed away unless a jet) and kills warriors.
    void OnContact(cInstance* other) override;

    static constexpr int kEmitterCount = 3;

private:
    friend struct HazardTestAccess;

    cParticleEmitter emitters[kEmitterCount];
    uint8_t kind = SPIKE_PLAIN;
    int runningCount = 0;  // the emitters the kind uses

    // The box in world coordinates.
    void WorldBox(vec2& min, vec2& max);
};
