// Underwater bubbles: the vent that keeps a stream of bubble particles
// rising into the world's particle system, and the large wobbling bubble
// that rises slowly and pops against fish warriors and bomb birds.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/particle_system.hpp"
#include "game/world/map_types.hpp"
#include "game/world/object_handle.hpp"
#include "game/world/unit.hpp"

namespace Orvo {
class Image;
}

// The collision category of both bubble objects.
constexpr uint16_t kBubbleCategory = 0x400;

class cBubbleSource : public cUnit {
public:
    static constexpr int kEmitterCount = 3;

    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Starts the three endless emitters at the vent (its box's bottom, or
    // its top when flipped vertically) and points them at the world's
    // particle system.
    void Init() override;
    // Runs the emitters: the world's system holds their particles but does
    // not run them, so resetting it does not stop the stream.
    void Update() override;

private:
    friend struct BubbleTestAccess;

    cParticleEmitter emitters[kEmitterCount];
};

// One of the five glints circling inside a bubble.
struct sBubbleGlint {
    float offsetX = 0, offsetY = 0;  // from the bubble's position
    float width = 0, height = 0;
    uint32_t color = 0;      // packed ARGB
    uint32_t baseColor = 0;  // packed ARGB
    float angle = 0;
    Orvo::Image* image = nullptr;  // not owned
    float parallaxX = 1, parallaxY = 1;
};

class cBubble : public cUnit {
public:
    static constexpr int kGlintCount = 5;

    // Random glint colours and angles from the shared generator, category
    // 0x400, velocity 0, a grow time of 2 seconds.
    cBubble();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The body, dust and glow images from the image cache; a bubble made at
    // run time is switched on in the "player" layer with an empty rectangle.
    void Init() override;
    // Grows in, pulses, wobbles, rises ever faster and turns its glints.
    void Update() override;
    // The body, the glints and the glow.
    void Draw() override;
    // Position += velocity.
    void Advance() override;
    // Strikes a fish warrior or a bomb bird and pops; its owner is ignored.
    void OnContact(cInstance* other) override;
    vec2 GetVelocity() override { return velocity; }

    // The object that released the bubble; contacts with it are ignored.
    void SetOwner(cInstance* object) { owner.Set(object); }
    cInstance* GetOwner() const { return owner.Get(); }

private:
    friend struct BubbleTestAccess;

    sBubbleGlint glints[kGlintCount];
    int32_t wobble = 0;         // ticks left
    float glintAngleBase = 0;   // radians
    Orvo::Image* glowImage = nullptr;  // not owned
    float scaleX = 0, scaleY = 0;  // the pulse
    int32_t age = 0;               // ms
    int32_t endTime = 0;   // ms; when set, the bubble shrinks away over 200 ms from then
    cObjectHandle owner;

    Orvo::Image* dustImage = nullptr;  // not owned
    int32_t growTime = 2000;  // ms
};
