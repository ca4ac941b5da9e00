// A crusher: a solid block that waits, presses along a straight stroke,
// holds at its end and returns, for ever; the hero's own collision response
// turns its contact into damage.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/map_types.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/unit.hpp"

constexpr uint16_t kPressUnitCategory = 512;

// The states of the crusher's cycle.
enum PressState : uint32_t {
    PRESS_WAIT = 0,
    PRESS_PRESS = 1,
    PRESS_HOLD = 2,
    PRESS_RETURN = 3,
};

// The crusher's own map properties.
enum PressUnitProperty : uint16_t {
    PROP_PRESS_UNIT_STROKE_X = 104,
    PROP_PRESS_UNIT_STROKE_Y = 105,
    PROP_PRESS_UNIT_PRESS_TIME = 106,
    PROP_PRESS_UNIT_RETURN_TIME = 107,
    PROP_PRESS_UNIT_HOLD_TIME = 108,
    PROP_PRESS_UNIT_WAIT_TIME = 109,
    PROP_PRESS_UNIT_PHASE_OFFSET = 110,
    PROP_PRESS_UNIT_START_STATE = 111,
};

class cPressUnit : public cUnit {
public:
    // Category 512; press and return times of a second; the return loop's
    // sound from the game sound table.
    cPressUnit();
    ~cPressUnit() override;
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The crusher's own properties; others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    void Init() override;
    // One step of the cycle.
    void Update() override;
    // Position += velocity.
    void Advance() override;
    // The whole stroke, widened by the sprite's bounds.
    void GetBounds(vec2& min, vec2& max) override;
    // Silences the return loop.
    void Deactivate() override;
    // Back to the spawn position, the start state and its phase.
    void Reset() override;

    // Eases along the stroke: the share f of the way out, slow at the spawn
    // end, fast at the far end.
    void MoveAlongStroke(float f);

private:
    friend struct HazardTestAccess;

    uint32_t state = PRESS_WAIT;
    int32_t stateTimer = 0;      // ms
    SoundLoop returnLoop;

    void Enter(uint32_t next);

    uint16_t pressTime = 1000;   // ms
    uint16_t returnTime = 1000;  // ms
    uint16_t holdTime = 0;       // ms: the pause at the end of the stroke
    uint16_t waitTime = 0;       // ms: the pause at the start of the stroke
    int16_t strokeX = 0, strokeY = 0;  // the end of the stroke from the spawn position
    uint16_t phaseOffset = 0;    // ms
    uint8_t startState = PRESS_WAIT;
};
