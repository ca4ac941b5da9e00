// A barrel that lies still until the hero kicks it; rolling, it kills the
// warriors it meets and never hurts the hero.
#pragma once

#include <cstdint>
#include <memory>

#include "game/objects/rolling_item.hpp"
#include "game/world/map_types.hpp"

class cRollingBarell : public cRollingItem {
public:
    // The "BAREL_MOVE" loop.
    cRollingBarell();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // While rolling, a warrior (category 4) it touches is hit.
    void OnContact(cInstance* other) override;
    // Wood splinters and "BAREL_DESTROY".
    void Destroy() override;
};
