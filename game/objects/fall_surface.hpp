// A falling plate: a platform, solid through the terrain segments on its
// edges, that starts to shake when the hero first lands on it, falls after
// its shake time (its segments switched off), and once out of sight waits,
// fades back in at its place and is solid again.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

// The falling plate's own map properties.
enum FallSurfaceProperty : uint16_t {
    PROP_FALL_SURFACE_SHAKE_AMPLITUDE_X = 126,
    PROP_FALL_SURFACE_SHAKE_AMPLITUDE_Y = 127,
    PROP_FALL_SURFACE_SHAKE_TIME = 137,
};

class cFallSurface : public cUnit {
public:
    cFallSurface();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The shake amplitudes and the shake time; others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The bounds and spawn position; active for 5 s after leaving the view.
    void Init() override;
    // Shaking, falling and waiting to come back.
    void Update() override;
    // Shaken while it shakes, fading in while it comes back.
    void Draw() override;
    // Falls through everything.
    void Advance() override;
    // A plate that left the range is whole again when the hero comes back.
    void Deactivate() override;
    // The first touch starts the shake ("SHAKE_PLATE"); always true.
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t direct) override;

    // Back at the spawn position, at rest and solid.
    void ResetPlate();
    // The shake offset of a draw: random fractions of the amplitudes grown
    // with the timer; draws the next two values of the global generator.
    vec2 ShakeOffset();

private:
    friend struct SurfaceTestAccess;

    uint32_t shakeTime = 0;          // ms
    uint8_t touched = 0;
    uint8_t falling = 0;
    uint8_t gone = 0;
    uint32_t timer = 0;  // ms

    // The picture of cInstance::Draw at another position and with other
    // corner colours, unturned, cel 0.
    void DrawPlate(const vec2& at, const uint32_t colors[4]);

    int16_t shakeX = 0, shakeY = 0;  // hundredths of a pixel, at the end of the shake
};
