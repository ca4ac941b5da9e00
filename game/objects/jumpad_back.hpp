// The backdrop of a jump pad: a plain sprite in the pad's folder that the
// pad turns and deforms with itself every tick.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "game/world/instance.hpp"
#include "game/world/map_types.hpp"

class cJumpadBack : public cDynamic {
public:
    cJumpadBack();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The proto's image with the corners moved by the pad's deformation.
    void Draw() override;
    // The pad's corner offsets, copied.
    void SetDeformation(const float corners[8]) { std::copy(corners, corners + 8, deformation); }

private:
    friend struct JumpadTestAccess;

    float deformation[8] = {};  // corner offsets, in the pad's order
};
