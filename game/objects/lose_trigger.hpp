// An area, typically a pit, whose touch costs the hero a life; the trigger
// only makes itself touchable, the hero does the rest.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/bound_instance.hpp"
#include "game/world/map_types.hpp"

class cLoseTrigger : public cBoundInstance {
public:
    cLoseTrigger();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Bounds; category 128, which the hero's contact pass meets.
    void Init() override;
};
