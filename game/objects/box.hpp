// A breakable bonus box: touched by the hero, a projectile or a rolling
// item it bounces the hero up, throws out five to nine coins and vanishes.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

// The box's own map property: a byte kept, no behaviour depends on it.
enum BoxProperty : uint16_t {
    PROP_BOX_KIND = 145,
};

class cBox : public cUnit {
public:
    cBox();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Bounds; it returns to where the map put it whenever it is activated.
    void Init() override;
    // Its kind byte (kept, nothing depends on it); others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Breaks when the hero, a projectile or a rolling item touches it.
    void OnContact(cInstance* other) override;

private:
    uint8_t boxByte = 0;  // PROP_BOX_KIND
};
