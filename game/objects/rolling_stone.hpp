// A boulder that sets itself rolling after a delay with a push from its map
// properties.
#pragma once

#include <cstdint>
#include <memory>

#include "game/objects/base_stone.hpp"
#include "game/world/map_types.hpp"

// Map properties of the stone.
constexpr uint16_t kStoneDelayProperty = 53;
constexpr uint16_t kStonePushXProperty = 112;
constexpr uint16_t kStonePushYProperty = 113;
constexpr uint16_t kStonePushTimeProperty = 114;

class cRollingStone : public cBaseStone {
public:
    cRollingStone();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Properties 53 and 114 (ms), 112 and 113 (the push), 145; others to
    // the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The rolling item's tick; once the delay has passed, a stone that does
    // not roll is pushed.
    void Update() override;
    void OnContact(cInstance* other) override;

    int16_t pushX = 0, pushY = 0;  // hundredths of a pixel per tick
    uint32_t startDelay = 0;       // ms
    uint32_t stoneTimer = 0;       // ms since the first update
    uint32_t pushTime = 0;         // ms the push is spread over
};
