// The explosion recipes and the rain sparkle.
#include "game/effects/explosion.hpp"

#include <cmath>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/emitter_area.hpp"
#include "game/effects/particle_system.hpp"
#include "game/world/instance.hpp"
#include "game/world/sound_table.hpp"

namespace {

// Where an explosion stands: P the object's position, C the centre of its
// box and D half the box's diagonal.
struct Blast {
    vec2 p;
    vec2 c;
    float d = 0.0f;
};

// The box starts at position plus offset, so half the size on top of that gives its centre. A 64
// by 48 box has a diagonal of 80 and so d = 40.
Blast BlastOf(cInstance* object)
{
    Blast b;
    b.p = object->GetPosition();
    const vec2 size = object->GetSize();
    b.c = vec2{b.p.x + object->GetOffsetX() + size.x / 2.0f, b.p.y + object->GetOffsetY() + size.y / 2.0f};
    b.d = std::sqrt(size.x * size.x + size.y * size.y) / 2.0f;
    return b;
}

// Also used for velocities: the centre is then the mean velocity and the radii are the random
// spread around it. Ring(0, -2, 1, 2) gives vertical speeds from -4 to 0, never downwards.
cEmitterArea Ring(float cx, float cy, float inner, float outer, float scaleX = 1.0f, float scaleY = 1.0f)
{
    cEmitterArea area;
    area.SetRing(cx, cy, inner, outer, scaleX, scaleY);
    return area;
}

cEmitterArea Point(float x, float y) { return cEmitterArea().SetPoint(x, y); }

const cParticlePreset* Preset(int slot) { return gBuiltinParticlePresets[slot]; }

// Takes an emitter from the system's own pool. When none is free nothing starts and null comes
// back, so a caller that goes on using the emitter must check. Recipes started earlier get the
// remaining emitters first.
cParticleEmitter* Start(cParticleSystem* system, int32_t duration, const cEmitterArea& position,
                        const cEmitterArea& velocity, float rate, int slot, int32_t lifetime, int32_t range)
{
    cParticleEmitter* emitter = system->FindFreeEmitter();
    if (emitter != nullptr)
        emitter->Start(duration, position, velocity, rate, Preset(slot), lifetime, range, 0);
    return emitter;
}

// Splinters: a burst carrying several presets, each particle picking one.
void StartSplinters(cParticleSystem* system, const Blast& b, int count, int firstSlot, int presetCount)
{
    // Duration 0 makes this a single burst, and the rate is then the particle count. The ring
    // reaches out to half the diagonal, so larger objects scatter their splinters wider.
    cParticleEmitter* e =
        Start(system, 0, Ring(b.c.x, b.c.y, 0, b.d), Ring(0, -2, 1, 2), float(count), firstSlot, 700, 500);
    // Starts at 1 because Start has already set the first preset. Wood, with first slot 21 and
    // three presets, adds 22 and 23. The null test skips the loop when no emitter was free.
    for (int i = 1; e != nullptr && i < presetCount; ++i)
        e->AddPreset(Preset(firstSlot + i));
}

void StartDust(cParticleSystem* system, const Blast& b, float rate, int slot)
{
    // Dust appears within half the splinters' radius and is emitted over 200 ms instead of all at
    // once.
    Start(system, 200, Ring(b.c.x, b.c.y, 0, b.d / 2.0f), Ring(0, -1, 0, 1), rate, slot, 500, 250);
}

void Wood(cParticleSystem* system, const Blast& b)
{
    StartSplinters(system, b, 30, 21, 3);
    StartDust(system, b, 200, 24);
}

void Stone(cParticleSystem* system, const Blast& b)
{
    // The splinters use slots 14 to 18; the two dust clouds follow with 19 and 20.
    StartSplinters(system, b, 20, 14, 5);
    StartDust(system, b, 100, 19);
    StartDust(system, b, 50, 20);
}

void Bomb(cParticleSystem* system, cInstance* object, const Blast& b)
{
    // Comes before any emitter is requested, so the sound does not depend on a free one.
    PlayObjectSound(object, "BOMB_EXPLOSON_1", 1.0f);
    // The bomb's own emitters stand at the object's position, whereas the wood debris at the end
    // uses the box centre and its size.
    const float x = b.p.x, y = b.p.y;
    Start(system, 120, Ring(x, y, 0, 8), Ring(0, -1.1f, 0, 1), 30, 34, 800, 200);
    Start(system, 200, Ring(x, y, 0, 8), Ring(0, -1.1f, 0, 1), 30, 32, 800, 200);
    Start(system, 120, Ring(x, y, 0, 32), Ring(0, 0, 1, 3), 200, 33, 800, 200);
    // A single motionless particle with a fixed lifetime, since the range is 0.
    Start(system, 0, Point(x, y), Point(0, 0), 1, 31, 200, 0);
    Wood(system, b);
}

// Kinds 6 to 8: a puff of dust below the position and a spray of sparks.
void Puff(cParticleSystem* system, const Blast& b, float drop, int dustSlot, float driftX, int sparkSlot)
{
    // y grows downwards, so a positive drop puts the puff below the position.
    const float x = b.p.x, y = b.p.y + drop;
    Start(system, 100, Ring(x, y, 0, 16), Ring(driftX, -0.25f, 0, 0.5f), 10, dustSlot, 500, 500);
    // A negative slot means dust only. Kind 7 calls Puff twice for two clouds drifting apart, and
    // passes a spark slot just once so that the sparks are not doubled.
    if (sparkSlot >= 0)
        Start(system, 120, Ring(x, y, 0, 32), Ring(0, -1, 0, 1), 200, sparkSlot, 250, 250);
}

}  // namespace

void SpawnExplosion(uint8_t kind, cInstance* object, cParticleSystem* system)
{
    // Must stay ahead of BlastOf, which reads the object straight away.
    if (object == nullptr || system == nullptr)
        return;
    const Blast b = BlastOf(object);
    const float x = b.p.x, y = b.p.y;
    switch (kind) {
    case 1: Wood(system, b); break;
    case 2: Stone(system, b); break;
    case 4: Bomb(system, object, b); break;
    case 5:
        Start(system, 120, Ring(x, y, 0, 8), Ring(0, -1.1f, 0, 1), 15, 69, 300, 250);
        Start(system, 120, Ring(x, y, 0, 32), Ring(0, -2, 0, 1.5f), 200, 68, 250, 250);
        break;
    case 6: Puff(system, b, 64, 71, 0, 70); break;
    case 7:
        Puff(system, b, 32, 75, -0.2f, -1);
        Puff(system, b, 32, 76, 0.2f, 74);
        break;
    case 8:
        Puff(system, b, 0, 72, -0.2f, -1);
        Puff(system, b, 0, 73, 0.2f, -1);
        break;
    case 9:
        // The velocity ring is squeezed to half width: up to 0.75 sideways but 1 to 4 upwards,
        // which makes a narrow jet. Kind 10 uses the same shape, emitted over 100 ms instead of in
        // one burst.
        Start(system, 0, Ring(x, y + 32, 0, 8), Ring(0, -2.5f, 0, 1.5f, 0.5f, 1), 10, 77, 400, 200);
        break;
    case 10:
        Start(system, 100, Ring(x, y + 32, 0, 8), Ring(0, -2.5f, 0, 1.5f, 0.5f, 1), 40, 80, 400, 200);
        break;
    default: break;
    }
}

void SpawnRainSparkle(cParticleSystem* system, const vec2& position)
{
    if (system == nullptr)
        return;
    // Sparks born on a ring 100 to 200 out, flying inwards at speed 5; their
    // lifetime 600 ms +- 200.
    cEmitterArea sector;
    sector.SetSector(position.x, position.y, 100, 200, -5, -5, 0, 6.28f);
    // The velocity area is a zero point because the sector itself supplies the inward speed.
    cParticleEmitter* ring = Start(system, 250, sector, Point(0, 0), 200, 82, 400, 400);
    if (ring != nullptr)
        ring->AddPreset(Preset(81));
    // Does not depend on the ring: if only one of the two finds an emitter, that one still plays.
    Start(system, 250, Point(position.x, position.y), Point(0, 0), 20, 83, 700, 0);
}
