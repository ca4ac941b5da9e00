// An invisible area that reveals a secret the first time the hero's box
// overlaps it; the other triggers of its folder go quiet with it, so a
// secret made of several areas counts once.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/instance.hpp"
#include "game/world/map_types.hpp"

class cSecretTrigger : public cDynamic {
public:
    cSecretTrigger();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Bounds; armed; touches nothing.
    void Init() override;
    // While armed: fires when the hero's box overlaps the trigger's area.
    void Update() override;

private:
    friend struct LevelObjectsTestAccess;

    uint8_t armed = 0;

    void Fire();
};

// Whether two rectangles overlap by more than their edges: on each axis the
// one that starts first must end strictly beyond the other's start.
bool RectsOverlap(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh);
