// A boulder that sets itself rolling after a delay with a push from its map
// properties.
#pragma once

#include <cstdint>
#include <memory>

#include "game/objects/base_stone.hpp"
#include "game/world/map_types.hpp"

// The rolling stone's own map properties.
enum RollingStoneProperty : uint16_t {
    PROP_ROLLING_STONE_START_DELAY = 53,
    PROP_ROLLING_STONE_PUSH_X = 112,
    PROP_ROLLING_STONE_PUSH_Y = 113,
    PROP_ROLLING_STONE_PUSH_DURATION = 114,
};

class cRollingStone : public cBaseStone {
public:
    cRollingStone();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The start delay, the push and its duration; others to the rolling
    // item.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The rolling item's tick; once the delay has passed, a stone that does
    // not roll is pushed.
    void Update() override;
    void OnContact(cInstance* other) override;

private:
    friend struct RollingItemTestAccess;

    int16_t pushX = 0, pushY = 0;  // hundredths of a pixel per tick
    uint32_t startDelay = 0;       // ms
    uint32_t pushTime = 0;         // ms the push is spread over
    uint32_t stoneTimer = 0;       // ms since the first update
};
