// A cannon the hero rides, aims and fires: a swinging barrel, a damped
// spring pendulum kept in the upper half-turn, that shoots stones and
// recoils.
#pragma once

#include <cstdint>
#include <memory>

#include "game/hero/hero_links.hpp"
#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

namespace Orvo {
class Image;
}

constexpr const char* kCannonBarrelImage = "DATA\\OBJECTS\\OTHER\\gun.tga";
constexpr const char* kCannonShotImage = "DATA\\OBJECTS\\OTHER\\stone1.tga";
// After a shot the cannon reloads for this long; the barrel recoils meanwhile.
constexpr int32_t kCannonReloadMs = 200;

class cCannon : public cUnit, public cHeroCannon {
public:
    cCannon();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Bounds, spawn position, the barrel image; pointing right, at rest,
    // loaded and free; category 8.
    void Init() override;
    // The reload and the barrel's swing.
    void Update() override;
    // The barrel (recoiling after a shot), then the cannon's own sprite.
    void Draw() override;

    // cHeroCannon: what the riding hero does.
    float GetBarrelAngle() override { return angle; }
    void TurnBarrel(float angularStep) override;
    void AimBarrel(float newRestAngle) override;
    // A stone from the muzzle, unless still reloading.
    void Fire() override;

    // The barrel's pivot: the position moved back along the barrel by the
    // recoil.
    vec2 BarrelPivot() const;

private:
    friend struct CannonTestAccess;

    Orvo::Image* barrelImage = nullptr;  // the image cache's
    float angle = 0.0f;         // radians in [0, 2 pi); the barrel points along (cos a, -sin a)
    int32_t reloadTimer = 0;    // ms; 0 ready
    float angularSpeed = 0.0f;  // radians per tick
    float restAngle = 0.0f;     // where the spring pulls the barrel
    uint8_t held = 0;           // while set the spring is off
};
