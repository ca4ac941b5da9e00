// Bubble sources and bubbles.
#include "game/effects/bubble.hpp"

#include <cmath>

#include "framework/graphics/image.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/layer.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

// Runs two kinds of bubble object. The source starts three emitters at its vent and steps them
// itself, while their particles live in the world's particle system. The single bubble is animated
// from its age: Update derives scale, rectangle, contact box and glint places, Draw uses those
// results, and Advance applies the velocity that Update changed. It ends by clearing its enabled
// flag, either after shrinking away or on striking something.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The built-in particle presets of the stream, one per emitter.
constexpr int kSourcePresets[cBubbleSource::kEmitterCount] = {29, 30, 29};

// A random angle from the shared generator.
float RandomAngle() { return float(NextRandom(gRandomState, 32768)) / 32768.0f * kTwoPi; }

Orvo::Image* CachedImage(const char* name)
{
    if (gImageCache == nullptr)
        return nullptr;
    return FindOrLoadImage(gImageCache, name, 0)->image;
}

// Per channel value * 255 / 256, alpha opaque.
uint32_t DimColor(uint32_t color)
{
    // The division rounds down, so 255 becomes 254 and 64 becomes 63.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((color >> shift) & 0xFF) * 255 / 256) << shift;
    return out;
}

}  // namespace

// ---- the source

std::unique_ptr<cInstance> cBubbleSource::Create() { return std::make_unique<cBubbleSource>(); }

void cBubbleSource::Init()
{
    InitAtPosition();
    collisionCategory = kBubbleCategory;

    const bool flipped = proto != nullptr && (proto->flags & PROTO_FLIP_Y);
    const float ventX = x + boxX + boxWidth / 2;
    const float ventY = flipped ? y + boxY + 16 : y + boxY + boxHeight - 16;
    cParticleSystem* system = WorldParticleSystem(world);
    for (int i = 0; i < kEmitterCount; ++i) {
        cEmitterArea position;
        position.SetRing(ventX, ventY, 0, 24, 1, 1);
        cEmitterArea velocity;
        velocity.SetRing(0, flipped ? 1.7f : -0.7f, 0, 0.5f, i < 2 ? 0.5f : 1.0f, 1);
        // The preset pointer is read from the table here, so the built-in presets must have been
        // created before a source is set up; until then the slot is null.
        emitters[i].Start(-1, position, velocity, 20, gBuiltinParticlePresets[kSourcePresets[i]], 700, 500, 0);
        emitters[i].SetSystem(system);
    }
}

void cBubbleSource::Update()
{
    for (cParticleEmitter& emitter : emitters) {
        // Without a particle system there is nowhere to put a particle.
        if (emitter.System() != nullptr && emitter.IsActive())
            emitter.Update();
    }
}

// ---- the bubble

cBubble::cBubble()
{
    collisionCategory = kBubbleCategory;
    velocity = {0, 0};
    for (sBubbleGlint& glint : glints) {
        const uint32_t b = uint32_t(NextRandom(gRandomState, 255));
        // Red and blue add up to 255 over a fixed green of 64: b = 55 gives red 55 and blue 200.
        glint.baseColor = 0xFF000000u | b << 16 | 64u << 8 | (255u - b);
        glint.color = glint.baseColor;
        glint.angle = RandomAngle();
    }
    glintAngleBase = RandomAngle();
}

std::unique_ptr<cInstance> cBubble::Create() { return std::make_unique<cBubble>(); }

void cBubble::Init()
{
    protoCopy.image = CachedImage("DATA\\FX\\bubble_body.jpg");
    if (protoCopy.image != nullptr)
        protoCopy.image->celRows = 1;
    if (flags & INSTANCE_SPAWNED) {
        protoCopy.flags |= 0x1F;
        flags |= INSTANCE_ENABLED | INSTANCE_ACTIVE;
        // The layer is looked up before the glints below copy its parallax.
        layer = FindPlayerLayer(world);
        width = height = offsetX = offsetY = 0;
        boxX = boxY = boxWidth = boxHeight = 0;
    }
    InitAtPosition();
    wobble = 200;
    scaleX = scaleY = 0;
    age = 0;

    dustImage = CachedImage("DATA\\FX\\bubble_dust.tga");
    glowImage = CachedImage("DATA\\FX\\bubble_glow.tga");
    for (sBubbleGlint& glint : glints) {
        glint.image = dustImage;
        glint.parallaxX = layer != nullptr ? layer->GetParallaxX() : 1.0f;
        glint.parallaxY = layer != nullptr ? layer->GetParallaxY() : 1.0f;
    }
}

void cBubble::Update()
{
    age += 10;
    // The base scale swings between 0.45 and 0.55 once every 2000 ms; the later steps multiply it,
    // so it has to be set afresh first.
    scaleX = scaleY = 0.5f + 0.05f * SinF(float(age) * kPi / 1000.0f);
    velocity.y -= 0.005f;
    if (age < growTime) {
        // A quarter sine rises from 0 to 1: halfway, at 1000 of 2000 ms, the factor is about 0.71.
        // A grow time of 0 never gets here, so nothing is divided by zero.
        const float grow = SinF(float(age) * (kPi / 2) / float(growTime));
        scaleX *= grow;
        scaleY *= grow;
    }
    if (endTime != 0 && age >= endTime) {
        // The factor falls from 1 at the end time to 0 at 200 ms past it, when the bubble is
        // disabled.
        const float shrink = 1.0f - SinF(float(age - endTime) * (kPi / 2) / 200.0f);
        scaleX *= shrink;
        scaleY *= shrink;
        if (age - endTime >= 200)
            flags &= uint16_t(~INSTANCE_ENABLED);
    }
    if (wobble > 0) {
        // The count scales the swing, so the wobble dies out at 0. One swing takes 40 ticks; at c
        // = 190 the sine is -1 and f is -0.095, making the bubble narrower and taller.
        const int32_t c = --wobble;
        const float f = float(c) * SinF(float(c) * kPi / 20.0f) * 0.1f / 200.0f;
        scaleX *= 1 + f;
        scaleY *= 1 - f;
    }

    const float celW = proto != nullptr && proto->image != nullptr ? float(proto->image->GetCelWidth()) : 0.0f;
    const float celH = proto != nullptr && proto->image != nullptr ? float(proto->image->GetCelHeight()) : 0.0f;
    width = std::round(celW * scaleX);
    height = std::round(celH * scaleY);
    offsetX = -width / 2;
    offsetY = -height / 2;
    // The contact box is 60% of the sprite, centred on the position: a 128 pixel cel at scale 0.5
    // gives a width of 64 and a box of 38.
    boxWidth = std::round(celW * scaleX * 0.6f);
    boxHeight = std::round(celH * scaleY * 0.6f);
    boxX = std::round(-boxWidth / 2);
    boxY = std::round(-boxHeight / 2);

    glintAngleBase = std::fmod(glintAngleBase + 0.009424779f, kTwoPi);
    for (int k = 0; k < kGlintCount; ++k) {
        sBubbleGlint& glint = glints[k];
        // Five glints sit 72 degrees apart, and the whole ring turns once in about 667 ticks.
        const float a = glintAngleBase + float(k) * kTwoPi / float(kGlintCount);
        glint.offsetX = CosF(a) * 32 * scaleX;
        glint.offsetY = SinF(a) * 32 * scaleY;
        glint.angle += 0.003141593f;
        // Dimming starts from the base colour, so the glint does not fade further with each tick.
        glint.color = DimColor(glint.baseColor);
        glint.width = 64 * scaleX;
        glint.height = 64 * scaleY;
    }
}

void cBubble::Draw()
{
    cInstance::Draw();
    for (const sBubbleGlint& glint : glints) {
        DrawRotatedSprite(glint.image, {glint.width, glint.height}, {-glint.width / 2, -glint.height / 2},
                          {x + glint.offsetX, y + glint.offsetY}, glint.angle, {glint.parallaxX, glint.parallaxY},
                          glint.color, 0);
    }
    const uint32_t grey = uint32_t(std::lround((std::sin(double(age) / 1000.0) + 1.0) / 2.0 * 255.0));
    const vec2 parallax = layer != nullptr ? vec2{layer->GetParallaxX(), layer->GetParallaxY()} : vec2{1, 1};
    DrawRotatedSprite(glowImage, {2 * width, 2 * width}, {2 * offsetX, 2 * offsetY}, {x, y}, 0, parallax,
                      0xFF000000u | grey << 16 | grey << 8 | grey, 0);
}

void cBubble::Advance()
{
    x += velocity.x;
    y += velocity.y;
}

void cBubble::OnContact(cInstance* other)
{
    // The prototype is tested before the kind check, and the owner is skipped so that a bubble
    // does not pop on whatever released it.
    if (other == nullptr || other == owner.Get() || other->GetProto() == nullptr)
        return;
    if (!KindHas(other, KIND_HIT_BY_BUBBLES))
        return;
    other->OnImpact(-1.0f, this, velocity, 1);
    flags &= uint16_t(~INSTANCE_ENABLED);
}
