// A sprite whose corner colours pulse with a sine over time: the light
// rewrites the instance's colours every tick and is drawn as a plain
// instance.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/instance.hpp"
#include "game/world/map_types.hpp"

// The blinking light's own map properties.
enum BlinkLightProperty : uint16_t {
    PROP_BLINK_LIGHT_PHASE_OFFSET = 53,
    PROP_BLINK_LIGHT_RED_AMPLITUDE = 147,
    PROP_BLINK_LIGHT_GREEN_AMPLITUDE = 148,
    PROP_BLINK_LIGHT_BLUE_AMPLITUDE = 149,
    PROP_BLINK_LIGHT_ALPHA_AMPLITUDE = 150,
    PROP_BLINK_LIGHT_SECOND_RED_AMPLITUDE = 151,
    PROP_BLINK_LIGHT_SECOND_GREEN_AMPLITUDE = 152,
    PROP_BLINK_LIGHT_SECOND_BLUE_AMPLITUDE = 153,
    PROP_BLINK_LIGHT_PERIOD = 155,
    PROP_BLINK_LIGHT_DARKENING_DEPTH = 156,
};

class cBlinkLight : public cDynamic {
public:
    // Full amplitudes for the first colour, none for the second, no period.
    cBlinkLight() = default;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Phase offset (53), amplitudes (147-153), depth (156) and period (155);
    // other ids the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Advances the time and sets the corner colours for it.
    void Update() override;

    // The pulse at the current time: 0 to 1, or 1 without a period.
    float Pulse() const;

private:
    friend struct DecorTestAccess;

    uint32_t phaseOffset = 0;  // ms
    uint8_t depth = 0;         // darkening at the pulse's top
    int32_t time = 0;          // ms
    int32_t amplitude[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    int32_t secondAmplitude[3] = {0, 0, 0};       // red, green, blue
    uint32_t period = 0;  // ms
};
