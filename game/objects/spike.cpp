// cSpike: the jets and the contact rules.
#include "game/objects/spike.hpp"

#include "game/effects/builtin_presets.hpp"
#include "game/world/map_types.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/world.hpp"

namespace {

// One endless emitter of a jet: its particle preset, the ring its particles
// start moving by, and its lifetime.
struct JetEmitter {
    // Index into gBuiltinParticlePresets.
    int preset;
    float rise;    // the velocity ring's centre: (0, -rise)
    float spread;  // the velocity ring's outer radius
    int32_t lifetimeBase, lifetimeRange;
};

constexpr float kJetRate = 20.0f;  // particles per second
constexpr float kRingJetRadius = 24.0f;
constexpr float kSpikePush = 10.0f;
// Warriors and the other enemies walking into spikes.
constexpr uint16_t kEnemyCategoryBit = 4;

// Init sets runningCount by hand to the number of rows, 2 here and 3 for the ring jet, so a row
// added or removed needs the count there changed as well.
constexpr JetEmitter kBoxJet[] = {{60, 1.0f, 0.5f, 200, 100}, {61, 0.5f, 0.5f, 400, 100}};
constexpr JetEmitter kRingJet[] = {{62, 2.0f, 1.0f, 400, 100}, {63, 1.0f, 0.5f, 400, 100}, {64, 2.0f, 1.0f, 400, 100}};

}  // namespace

cSpike::cSpike() { collisionCategory = kSpikeCategory; }

std::unique_ptr<cInstance> cSpike::Create() { return std::make_unique<cSpike>(); }

bool cSpike::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId != PROP_SPIKE_KIND)
        return cBoundInstance::Transfer(propertyId, read, text, buffer, typeCode);
    TransferByte(read, text, buffer, kind);
    return true;
}

void cSpike::WorldBox(vec2& min, vec2& max)
{
    min = {x + boxX, y + boxY};
    max = {min.x + boxWidth, min.y + boxHeight};
}

void cSpike::Init()
{
    UpdateBounds();
    collisionCategory = kSpikeCategory;
    // Stays null for the kinds without a jet; their runningCount of 0 keeps the loop below from
    // reading it and leaves Update with nothing to do.
    const JetEmitter* recipes = nullptr;
    runningCount = 0;
    if (kind == SPIKE_JET) {
        recipes = kBoxJet;
        runningCount = 2;
    } else if (kind == SPIKE_RING_JET) {
        recipes = kRingJet;
        runningCount = 3;
    }
    vec2 min, max;
    WorldBox(min, max);
    const float cx = (min.x + max.x) / 2.0f, cy = (min.y + max.y) / 2.0f;
    cParticleSystem* system = WorldParticleSystem(world);
    for (int i = 0; i < runningCount; ++i) {
        const JetEmitter& recipe = recipes[i];
        cEmitterArea position;
        // The box jet rises from the whole area of the spike, the ring jet from within 24 pixels
        // of its centre.
        if (kind == SPIKE_JET)
            position.SetRect(min.x, min.y, max.x, max.y);
        else
            position.SetRing(cx, cy, 0.0f, kRingJetRadius, 1.0f, 1.0f);
        cEmitterArea velocity;
        // Negative y is up: the first box recipe, with rise 1 and spread 0.5, gives upward speeds
        // between 0.5 and 1.5.
        velocity.SetRing(0.0f, -recipe.rise, 0.0f, recipe.spread, 1.0f, 1.0f);
        emitters[i].Start(-1, position, velocity, kJetRate, gBuiltinParticlePresets[recipe.preset],
                          recipe.lifetimeBase, recipe.lifetimeRange, 0);
        emitters[i].SetSystem(system);
    }
}

void cSpike::Update()
{
    for (int i = 0; i < runningCount; ++i) {
        // Without a particle system there is nowhere to put a particle.
        if (emitters[i].System() != nullptr)
            emitters[i].Update();
    }
}

void cSpike::OnContact(cInstance* other)
{
    if (other == nullptr)
        return;
    // The hero is recognised by type and handled first; the return keeps the category test below
    // from hitting the same object a second time.
    if (other->GetProto() != nullptr && other->GetProto()->type == kTypeHero) {
        vec2 push{0, 0};
        // A box jet hits the hero without pushing; the other kinds push by 10 on each axis, away
        // from the spike.
        if (kind != SPIKE_JET) {
            vec2 min, max, origin, size;
            WorldBox(min, max);
            other->GetLocalBox(origin, size);
            const vec2 at = other->GetPosition();
            const float heroCentreX = at.x + origin.x + size.x / 2.0f;
            const float heroBottom = at.y + origin.y + size.y;
            // A hero centred at 120 over a spike centred at 100 is pushed by +10, to the right.
            push.x = kSpikePush * SignF(heroCentreX - (min.x + max.x) / 2.0f);
            // Compares the spike's middle with the hero's feet, y growing downwards: a middle at
            // 220 and feet at 205 mean the hero is above, so the push is -10, upwards. Feet level
            // with the middle or lower give +10, downwards.
            push.y = (min.y + max.y) / 2.0f > heroBottom ? -kSpikePush : kSpikePush;
        }
        other->OnImpact(-1.0f, this, push, 1);
        return;
    }
    // Tests a single bit, so a category that combines it with others is hit too; these objects get
    // no push.
    if (other->GetCollisionCategory() & kEnemyCategoryBit)
        other->OnImpact(-1.0f, this, vec2{0, 0}, 1);
}
