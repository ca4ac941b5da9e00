// A decorative sprite on a parallax layer that drifts at a constant speed,
// may sway on a cosine, and wraps around to keep crossing the band of its
// layer that the camera can ever show.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/instance.hpp"
#include "game/world/map_types.hpp"

// The cloud's own map properties.
enum CloudProperty : uint16_t {
    PROP_CLOUD_SPEED_X = 124,
    PROP_CLOUD_SPEED_Y = 125,
    PROP_CLOUD_SWAY_HALF_PERIOD_X = 165,
    PROP_CLOUD_SWAY_HALF_PERIOD_Y = 166,
    PROP_CLOUD_SWAY_AMPLITUDE_X = 167,
    PROP_CLOUD_SWAY_AMPLITUDE_Y = 168,
};

class cCloud : public cDynamic {
public:
    // A fresh instance id, collision category 0, a private proto of type
    // 200, every field 0.
    cCloud();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Speeds (124, 125) and sway amplitudes (167, 168) as reals, the sway
    // half periods (165, 166) as 32-bit integers; other ids the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The map gives the speeds in hundredths of a unit per tick.
    void AfterLoad() override;
    // Drifts and wraps within the layer's band.
    void Update() override;
    // The sprite at its swayed drift position.
    void Draw() override;

    // The band the layer can show, from the map and view sizes and the
    // layer's parallax.
    void GetBand(float& left, float& top, float& right, float& bottom) const;
    // The drift position moved by the sway at the current clock.
    vec2 SwayedPosition() const;

private:
    friend struct DecorTestAccess;

    float speedX = 0, speedY = 0;  // units per tick
    int32_t swayPeriodX = 0, swayPeriodY = 0;  // half a swing in ms; 0 switches the axis off
    float swayAmplitudeX = 0, swayAmplitudeY = 0;
    int32_t clock = 0;  // ms
};
