// A stone thrown by a warrior: it rolls like a boulder, spares its thrower
// and leaves the world when it leaves the active range.
#pragma once

#include <cstdint>
#include <memory>

#include "game/objects/base_stone.hpp"
#include "game/world/map_types.hpp"
#include "game/world/object_handle.hpp"

// Category and masks of thrown stones.
constexpr uint16_t kLaunchStoneCategory = 4096;
constexpr uint16_t kLaunchStoneContactMask = 4215;
constexpr uint16_t kLaunchStoneCollisionMask = 4211;

class cLaunchStone : public cBaseStone {
public:
    // Category 4096, masks 4215 and 4211, stopped.
    cLaunchStone();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Spawned at run time: enables and activates itself; then the rolling
    // item's set-up.
    void Init() override;
    // The position; a thrower that went away is forgotten.
    void Advance() override;
    // Spares the thrower.
    void OnContact(cInstance* other) override;
    // Always leaves the world.
    void Deactivate() override;
    // The position only: it keeps rolling.
    void Reset() override;

    // Size = the image's frame size (taken on first use) x scale, centred on
    // the position.
    void SetScale(const vec2& scale);
    // The object that threw the stone; the stone spares it.
    void SetThrower(cInstance* object) { thrower.Set(object); }

private:
    friend struct RollingItemTestAccess;

    cObjectHandle thrower;
    float baseWidth = -1.0f, baseHeight = -1.0f;
};
