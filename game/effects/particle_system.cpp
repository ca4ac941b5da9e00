// The particle engine: pool and live list, emitter ticks and the four draw
// paths.
#include "game/effects/particle_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/effects/explosion.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kTickMs = 10;
// The middle key is kept this far inside (0, 1) when drawing: at exactly 0
// or 1 one half of the key interpolation would divide by zero.
constexpr float kMiddleKeyMargin = 0.0001f;

int RoundToInt(float value) { return int(std::lround(value)); }

// A 64-bit integer result brought into int range; anything outside becomes
// -1, which every cel draw rejects.
int NarrowRow(int64_t row)
{
    return row < 0 || row > std::numeric_limits<int>::max() ? -1 : int(row);
}

float Lerp(float a, float b, float u) { return a + (b - a) * u; }

// The six key values at life position p (0..1).
sParticleKey KeysAt(const cParticlePreset& preset, float p)
{
    float middle = preset.middleKey;
    if (!(middle > 0.0f))
        middle = kMiddleKeyMargin;
    else if (!(middle < 1.0f))
        middle = 1.0f - kMiddleKeyMargin;
    const sParticleKey* from = &preset.keys[0];
    const sParticleKey* to = &preset.keys[1];
    float u = p / middle;
    if (p > middle) {
        from = &preset.keys[1];
        to = &preset.keys[2];
        u = (p - middle) / (1.0f - middle);
    }
    return {Lerp(from->size, to->size, u),   Lerp(from->rotation, to->rotation, u),
            Lerp(from->red, to->red, u),     Lerp(from->green, to->green, u),
            Lerp(from->blue, to->blue, u),   Lerp(from->alpha, to->alpha, u)};
}

// What one particle (or an emitter's own sprite) is drawn from.
struct SpriteState {
    int32_t age;
    int32_t lifetime;
    float x, y;
    float rotation;
    const float* factor;
};

// Draws one sprite of a preset; offset is the system's draw offset. A
// sprite without an image, cels or a lifetime is skipped: its cel row and
// life position cannot be computed.
void DrawSprite(Orvo::Graphics& g, const cParticlePreset& preset, const SpriteState& s, float offsetX,
                float offsetY)
{
    Orvo::Image* image = preset.image;
    if (!image || image->celRows < 1 || s.lifetime == 0)
        return;
    // The life position: the product in integers, the quotient in floating
    // point, then its fractional part.
    const double cycle = double(int64_t(preset.cycles) * s.age) / double(s.lifetime);
    const float p = float(cycle - std::floor(cycle));
    const sParticleKey k = KeysAt(preset, p);

    g.SetDrawMode((preset.flags & kParticleAdditive) ? 1 : 0);
    if (preset.flags & kParticleColorize) {
        g.SetTintImages(true);
        g.SetColor(Orvo::Color(RoundToInt(k.red * s.factor[0]), RoundToInt(k.green * s.factor[1]),
                               RoundToInt(k.blue * s.factor[2]), RoundToInt(k.alpha)));
    } else {
        g.SetTintImages(false);
    }

    const int row = NarrowRow(int64_t(image->celRows) * s.age / s.lifetime);
    const int celHeight = image->height / image->celRows;
    const int halfWidth = image->width / 2;
    const float angle = s.rotation + k.rotation;
    if (preset.flags & kParticleMatrix) {
        Orvo::Matrix3 m;
        m.Translate(float(image->width) * preset.pivotX, float(image->height) * preset.pivotY);
        m.Rotate(angle);
        m.Scale(k.size, k.size);
        // This path places the image at the particle position itself,
        // without the draw offset.
        g.DrawImageMatrix(image, m, s.x, s.y);
    } else if (preset.flags & kParticleTransform) {
        Orvo::Transform2D t;
        t.Scale(k.size, k.size);
        if (preset.flags & kParticleRotated)
            t.Rotate(angle);
        g.DrawImageCelTransformF(image, t, s.x + offsetX, s.y + offsetY, row);
    } else if (preset.flags & kParticleRotated) {
        g.DrawImageCelRotatedF(image, s.x + offsetX - float(halfWidth), s.y + offsetY - float(celHeight) * 0.5f,
                               angle, halfWidth, celHeight / 2, row);
    } else {
        g.DrawImageCelF(image, s.x + offsetX - float(halfWidth), s.y + offsetY - float(celHeight) * 0.5f, row);
    }
}

}  // namespace

// ---------------------------------------------------------------- emitter

void cParticleEmitter::Start(int32_t duration_, const cEmitterArea& positionArea_, const cEmitterArea& velocityArea_,
                             float rate_, const cParticlePreset* preset, int32_t lifetimeBase_,
                             int32_t lifetimeRange_, int32_t delay_)
{
    positionArea = positionArea_;
    velocityArea = velocityArea_;
    active = 1;
    elapsed = 0;
    emittedCount = 0;
    duration = duration_;
    rate = rate_;
    delay = delay_;
    lifetimeBase = lifetimeBase_;
    lifetimeRange = lifetimeRange_;
    presetCount = 1;
    presets[0] = preset;
    vx = vy = 0.0f;
    vec2 centre{x, y};
    positionArea.GetCentre(centre);
    x = centre.x;
    y = centre.y;
    for (int i = 0; i < 3; ++i) {
        factorBase[i] = 1.0f;
        factorRange[i] = 0.0f;
    }
    accelerationX = accelerationY = 0.0f;
    damping = 1.0f;
    particleOffsetX = particleOffsetY = 0.0f;
    offsetList = nullptr;
    offsetCount = 0;
    directionList = nullptr;
    directionCount = 0;
    directionSpeedBase = directionSpeedRange = 0.0f;
    rotationBase = 0.0f;
    rotationRange = kTwoPi;
    inheritFactor = 0.0f;
    ownPreset = nullptr;
}

void cParticleEmitter::AddPreset(const cParticlePreset* preset)
{
    if (presetCount < kMaxPresets)
        presets[presetCount++] = preset;
}

void cParticleEmitter::InitParticle(cParticle& particle, const cParticlePreset* preset, float factor1,
                                    float factor2, float factor3)
{
    particle.preset = preset;
    // The in-use bit is forced so that a preset without it cannot make a
    // live particle look free.
    particle.flags = uint16_t(preset->flags | kParticleInUse);
    particle.age = 0;
    int32_t lifetime = lifetimeBase;
    if (lifetimeRange > 0)
        lifetime += int32_t(RandRange(lifetimeRange));
    // Drawing divides by the lifetime; anything below 1 ms still dies on the
    // first tick, as it would have.
    particle.lifetime = std::max(lifetime, int32_t(1));
    particle.factor[0] = factor1;
    particle.factor[1] = factor2;
    particle.factor[2] = factor3;

    vec2 velocity;
    velocityArea.SamplePoint(velocity);
    vec2 position;
    if (positionArea.Kind() == kAreaSector) {
        const float angle = positionArea.SampleSector(position, velocity);
        if (preset->flags & kParticleSectorAngle)
            particle.rotation = angle;
        else
            particle.rotation = rotationBase + rotationRange * RandomFraction();
    } else {
        positionArea.SamplePoint(position);
        particle.rotation = rotationBase + rotationRange * RandomFraction();
    }
    particle.x = position.x;
    particle.y = position.y;
    particle.vx = velocity.x;
    particle.vy = velocity.y;
}

int cParticleEmitter::DueCount(int32_t t) const
{
    if (duration == 0)
        return RoundToInt(rate);
    return RoundToInt(rate * float(t) / 1000.0f) - emittedCount;
}

// Emits one particle; false when the pool is full.
bool cParticleEmitter::EmitOne()
{
    cParticle* particle = system->TakeParticle();
    if (!particle)
        return false;
    float factor[3];
    for (int i = 0; i < 3; ++i)
        factor[i] = std::clamp(factorBase[i] + factorRange[i] * RandomFraction(), 0.0f, 1.0f);
    const int count = std::min(presetCount, int32_t(kMaxPresets));
    const cParticlePreset* preset = count > 0 ? presets[RandRange(count)] : nullptr;
    if (!preset) {
        // Nothing to make this particle from.
        system->FreeParticle(particle);
        return true;
    }
    InitParticle(*particle, preset, factor[0], factor[1], factor[2]);
    int listIndex = -1;
    if (offsetList && offsetCount > 0) {
        listIndex = int(RandRange(offsetCount));
        particle->x += offsetList[2 * listIndex];
        particle->y += offsetList[2 * listIndex + 1];
    }
    if (directionList && directionCount > 0) {
        // Paired with the offset when both lists have the same length.
        int index = listIndex;
        if (index < 0 || offsetCount != directionCount)
            index = int(RandRange(directionCount));
        const float speed = directionSpeedBase + directionSpeedRange * RandomFraction();
        particle->vx += directionList[2 * index] * speed;
        particle->vy += directionList[2 * index + 1] * speed;
    }
    particle->x += particleOffsetX;
    particle->y += particleOffsetY;
    particle->vx += vx * inheritFactor;
    particle->vy += vy * inheritFactor;
    ++emittedCount;
    return true;
}

void cParticleEmitter::Update()
{
    if (elapsed < 0) {
        elapsed = 0;
        emittedCount = 0;
    }
    elapsed += kTickMs;
    const int32_t t = elapsed - delay;
    if (t < 0)
        return;

    x += vx;
    y += vy;
    positionArea.Move(vec2{vx, vy});
    vx *= damping;
    vy *= damping;
    vx += accelerationX;
    vy += accelerationY;

    // A full pool stops the emission for this tick; the emitted count only
    // grows by what was emitted, so a timed emitter catches up later.
    const int due = DueCount(t);
    for (int i = 0; i < due; ++i) {
        if (!EmitOne())
            break;
    }

    if (duration >= 0 && t >= duration)
        active &= uint8_t(~1u);
}

// ---------------------------------------------------------------- system

void cParticleSystem::Init(int emitterCount_, int particleCount_)
{
    emitterCount = std::max(emitterCount_, 0);
    particleCount = std::max(particleCount_, 0);
    emitters = std::make_unique<cParticleEmitter[]>(size_t(emitterCount));
    particles = std::make_unique<cParticle[]>(size_t(particleCount));
    for (int i = 0; i < emitterCount; ++i) {
        emitters[i].active = 0;
        emitters[i].offsetList = nullptr;
        emitters[i].system = this;
    }
    mFreeSlots.Init(particleCount);
    for (int i = 0; i < particleCount; ++i)
        particles[i].flags = 0;
    mHead = mTail = nullptr;
    mLiveCount = 0;
    drawOffsetX = drawOffsetY = 0.0f;
}

void cParticleSystem::Reset()
{
    mHead = mTail = nullptr;
    mLiveCount = 0;
    for (int i = 0; i < emitterCount; ++i)
        emitters[i].active = 0;
    for (int i = 0; i < particleCount; ++i)
        particles[i].flags = 0;
    mFreeSlots.FreeAll();
}

cParticleEmitter* cParticleSystem::FindFreeEmitter()
{
    for (int i = 0; i < emitterCount; ++i) {
        if (!emitters[i].IsActive())
            return &emitters[i];
    }
    return emitterCount > 0 ? &emitters[0] : nullptr;
}

cParticle* cParticleSystem::TakeParticle()
{
    const int slot = mFreeSlots.TakeLowest();
    if (slot < 0)
        return nullptr;
    cParticle* particle = &particles[slot];
    particle->flags = kParticleInUse;
    particle->next = nullptr;
    particle->prev = mTail;
    if (mTail)
        mTail->next = particle;
    else
        mHead = particle;
    mTail = particle;
    ++mLiveCount;
    return particle;
}

void cParticleSystem::FreeParticle(cParticle* particle)
{
    if (particle->prev)
        particle->prev->next = particle->next;
    else
        mHead = particle->next;
    if (particle->next)
        particle->next->prev = particle->prev;
    else
        mTail = particle->prev;
    particle->next = particle->prev = nullptr;
    particle->flags = 0;
    mFreeSlots.Free(int(particle - particles.get()));
    --mLiveCount;
}

bool cParticleSystem::StepParticle(cParticle& p)
{
    const cParticlePreset& preset = *p.preset;
    p.age += kTickMs;
    if (p.age > p.lifetime)
        return false;
    p.x += p.vx;
    p.y += p.vy;
    if ((p.flags & kParticleSway) && preset.swayPeriod != 0) {
        // A sway period of 0 has no sine cycle: such a particle does not sway.
        const int index = int(int64_t(p.age) * 1024 / preset.swayPeriod) & 1023;
        p.vx += gSinTable[index] * preset.swayAmplitude;
    }
    if ((p.flags & kParticleBounce) && p.y > preset.floorLine) {
        p.vy = -p.vy;
        p.y = preset.floorLine;
    }
    if (p.flags & kParticleDieAbove) {
        if (p.y < preset.floorLine)
            return false;
    } else if ((p.flags & kParticleDieBelow) && p.y > preset.floorLine) {
        return false;
    }
    p.vx += preset.gravityX;
    p.vy += preset.gravityY;
    p.vx *= preset.damping;
    p.vy *= preset.damping;
    return true;
}

void cParticleSystem::Update()
{
    for (cParticle* p = mHead; p;) {
        cParticle* next = p->next;
        if (!StepParticle(*p))
            FreeParticle(p);
        p = next;
    }
    for (int i = 0; i < emitterCount; ++i) {
        if (emitters[i].IsActive())
            emitters[i].Update();
    }
}

void cParticleSystem::Draw(Orvo::Graphics& g)
{
    for (const cParticle* p = mHead; p; p = p->next)
        DrawSprite(g, *p->preset, {p->age, p->lifetime, p->x, p->y, p->rotation, p->factor}, drawOffsetX,
                   drawOffsetY);
    for (int i = 0; i < emitterCount; ++i) {
        const cParticleEmitter& e = emitters[i];
        // A burst emitter (duration 0) has no life span to draw its own
        // sprite over.
        if (!e.IsActive() || !e.ownPreset || e.elapsed < 0 || e.elapsed < e.delay || e.duration == 0)
            continue;
        DrawSprite(g, *e.ownPreset, {e.elapsed, e.duration, e.x, e.y, e.rotation, e.factorBase}, drawOffsetX,
                   drawOffsetY);
    }
    g.SetDrawMode(0);
    g.SetTintImages(false);
}

void cParticleSystem::SpawnRainSparkle(float x, float y) { ::SpawnRainSparkle(this, vec2{x, y}); }

std::unique_ptr<cWorldParticles> MakeWorldParticleSystem(int emitterCount, int particleCount)
{
    auto system = std::make_unique<cParticleSystem>();
    system->Init(emitterCount, particleCount);
    return system;
}

void InstallWorldParticles() { SetWorldParticlesMaker(&MakeWorldParticleSystem); }

cParticleSystem* WorldParticleSystem(cWorld* world)
{
    // A test may install a world particle interface of its own.
    return world != nullptr ? dynamic_cast<cParticleSystem*>(world->GetParticles()) : nullptr;
}
