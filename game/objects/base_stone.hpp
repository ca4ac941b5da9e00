// The base of the stones: a rolling item that hurts the hero and breaks on
// it, and kills the warriors in its path.
#pragma once

#include <cstdint>

#include "game/objects/rolling_item.hpp"

class cBaseStone : public cRollingItem {
public:
    // The "STONE_MOVE" loop.
    cBaseStone();

    // Stone splinters and "STONE_DESTROY".
    void Destroy() override;

protected:
    // While rolling: the hero is hurt and the stone breaks; a warrior
    // (category 4) it moves towards is hit.
    void HitWhileRolling(cInstance* other);
};
