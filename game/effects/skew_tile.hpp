// A decoration sprite one edge of which sways: a steady wave of two sine
// motions plus a spring that the hero pushes while passing through it. The
// opposite edge stays in place, so the image is skewed and stretched.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/instance.hpp"
#include "game/world/map_types.hpp"

// The swaying tile's own map properties; the amplitudes to the damping are
// floats, in this order.
enum SkewTileProperty : uint16_t {
    PROP_SKEW_TILE_SIDE = 79,
    PROP_SKEW_TILE_PERIOD_X = 80,
    PROP_SKEW_TILE_PERIOD_Y = 81,
    PROP_SKEW_TILE_AMPLITUDE_X = 82,
    PROP_SKEW_TILE_AMPLITUDE_Y = 83,
    PROP_SKEW_TILE_MAX_OFFSET_X = 84,
    PROP_SKEW_TILE_MAX_OFFSET_Y = 85,
    PROP_SKEW_TILE_PUSH_FACTOR = 86,
    PROP_SKEW_TILE_PUSH_BIAS = 87,
    PROP_SKEW_TILE_STIFFNESS = 88,
    PROP_SKEW_TILE_RESPONSE = 89,
    PROP_SKEW_TILE_DAMPING = 90,
};

class cSkewTile : public cDynamic {
public:
    // Every field 0.
    cSkewTile() = default;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Ids 79-90: the side as a byte, the periods as 16-bit integers, the
    // rest as floats; other ids the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The bounds, and a random start time so that neighbours sway out of
    // step.
    void Init() override;
    // The wave's clock and the spring, pushed by the hero passing through.
    void Update() override;
    // The sprite with its swaying edge moved by the wave and the spring.
    void Draw() override;

    // The corner index (top-left, top-right, bottom-right, bottom-left) at
    // which the swaying edge starts, after the flips.
    int SwayingEdge() const;
    // The swaying edge's displacement at the current time.
    vec2 Sway() const;
    // The rectangle's world corners with the swaying edge moved; turned by
    // the rotation when asked.
    void BuildQuad(vec2 quad[4], bool turned) const;

private:
    // Tests set the sway's settings and the spring's state directly.
    friend struct SkewTileTestAccess;

    uint8_t side = 0;  // 0 top, 1 right, 2 bottom, 3 left
    float springX = 0, springY = 0;  // the spring displacement
    int16_t periodX = 0, periodY = 0;  // half a wave in ms; 0 switches the axis's wave off
    float amplitudeX = 0, amplitudeY = 0;
    float maxOffsetX = 0, maxOffsetY = 0;  // both 0: no spring
    float pushFactor = 0;  // times the hero's velocity
    float pushBias = 0;    // added away from the hero
    float velocityX = 0, velocityY = 0;  // of the spring
    float stiffness = 0;
    float response = 0;
    float damping = 0;
    int32_t timeMs = 0;
};
