// cCannon: the barrel's swing, the shot, the recoil and the drawing.
#include "game/objects/cannon.hpp"

#include <cmath>

#include "framework/graphics/image.hpp"
#include "game/objects/bullet.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sprite_quad.hpp"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint16_t kCannonCategory = 8;
// Per tick the swing keeps 95 % of its speed and the spring pulls with
// 0.002 of the angle left to the rest angle.
constexpr float kSwingDamping = 0.95f;
constexpr float kSpringPull = 0.002f;
// The shot: speed, gravity, size, range grace and the time in terrain
// contact after which it breaks.
constexpr float kShotSpeed = 10.0f;
constexpr float kShotGravity = 0.3f;
constexpr float kShotSize = 16.0f;
constexpr uint16_t kShotOutOfRangeTicks = 100;
constexpr int32_t kShotContactMs = 500;
// The recoil slides the barrel back by up to this much.
constexpr float kRecoilLength = 50.0f;

Orvo::Image* CachedImage(const char* name)
{
    return gImageCache != nullptr ? FindOrLoadImage(gImageCache, name, 0)->image : nullptr;
}

}  // namespace

cCannon::cCannon() { collisionCategory = kCannonCategory; }

std::unique_ptr<cInstance> cCannon::Create() { return std::make_unique<cCannon>(); }

void cCannon::Init()
{
    InitAtPosition();
    barrelImage = CachedImage(kCannonBarrelImage);
    angle = angularSpeed = restAngle = 0.0f;
    reloadTimer = 0;
    held = 0;
    collisionCategory = kCannonCategory;
}

void cCannon::TurnBarrel(float angularStep)
{
    held = 1;
    // Adds to the speed, not the angle, so the barrel gathers way over repeated calls. The spring
    // stays off until AimBarrel releases it.
    angularSpeed += angularStep;
}

void cCannon::AimBarrel(float newRestAngle)
{
    held = 0;
    restAngle = newRestAngle;
}

void cCannon::Update()
{
    // Each update takes 10 ms, so the 200 ms reload lasts 20 updates.
    if (reloadTimer > 0)
        reloadTimer = reloadTimer > 10 ? reloadTimer - 10 : 0;
    angularSpeed *= kSwingDamping;
    if (!held)
        angularSpeed += kSpringPull * AngleDifference(restAngle, angle);
    // The added full turn keeps a small negative angle in range, because fmod keeps the sign: -0.1
    // becomes 6.183.
    angle = std::fmod(angle + angularSpeed + kTwoPi, kTwoPi);
    // Pointing into the lower half-turn: bounced back off the horizontal at
    // half the speed.
    const float e = AngleDifference(angle, 3.0f * kPi / 2.0f);
    // Here e is the angle from straight down. At 6.0 it is about 1.29, under a quarter turn, so
    // the barrel is set to 0, pointing right; a negative e sets it to pi, pointing left.
    if (std::fabs(e) < kPi / 2.0f) {
        angularSpeed *= -0.5f;
        angle = e >= 0.0f ? 0.0f : kPi;
    }
}

void cCannon::Fire()
{
    if (reloadTimer != 0 || world == nullptr)
        return;
    // The reload starts before the spawn, so a failed spawn still costs the full wait.
    reloadTimer = kCannonReloadMs;
    auto* shot = dynamic_cast<cBullet*>(SpawnObject(kTypeBullet, world));
    if (shot == nullptr)
        return;
    shot->SetOwner(this);
    shot->SetDrawLayer(layer);
    shot->SetFlags(BULLET_BOUNCE_DECAY);
    Orvo::Image* stone = CachedImage(kCannonShotImage);
    if (stone != nullptr)
        stone->celRows = 1;
    shot->SetProtoImage(stone);
    shot->SetOutOfRangeLimit(kShotOutOfRangeTicks);
    // Zero leaves the speed uncapped, as the projectile only caps above 0.
    shot->SetMaxSpeed(0.0f);
    shot->SetAcceleration(0.0f, kShotGravity);
    shot->SetImageSize(kShotSize, kShotSize);
    // The timed flag is not set, so this counts terrain contact only and a shot in free flight
    // does not expire by it.
    shot->SetExplodeTime(kShotContactMs);
    // The angle is negated because screen y grows downwards: at pi / 2 the shot leaves with
    // velocity (0, -10), straight up.
    const float c = std::cos(-angle), s = std::sin(-angle);
    shot->velocity = vec2{kShotSpeed * c, kShotSpeed * s};
    const float muzzle = barrelImage != nullptr ? float(barrelImage->GetCelWidth()) : 0.0f;
    shot->SetPosition(x + c * muzzle, y + s * muzzle);
    // Comes after SetImageSize, which it multiplies, and after SetPosition, so the bounds are
    // refreshed at the muzzle. The box is 16 x 16, centred on the position.
    shot->SetScale(1.0f, 1.0f);
}

vec2 cCannon::BarrelPivot() const
{
    const float r = float(reloadTimer);
    // A fading sine over the reload: no offset at 200 ms left, 37.5 back at 150, none at 100, 12.5
    // forward at 50, and rest at 0. The 200 has to match kCannonReloadMs.
    const float phase = (200.0f - r) * kPi / 100.0f, fade = r / 200.0f;
    const float back = kRecoilLength * std::sin(phase) * fade;
    return vec2{x + back * std::cos(kPi - angle), y + back * std::sin(kPi - angle)};
}

void cCannon::Draw()
{
    if (barrelImage != nullptr) {
        const vec2 pivot = BarrelPivot();
        const float w = float(barrelImage->GetCelWidth()), h = float(barrelImage->GetCelHeight());
        // The x range starts at 0, so the barrel turns about the middle of its left edge.
        const float local[4][2] = {{0, -h / 2}, {w, -h / 2}, {w, h / 2}, {0, h / 2}};
        const float c = std::cos(angle), s = std::sin(angle);
        vec2 world[4];
        for (int i = 0; i < 4; ++i)
            world[i] = {pivot.x + local[i][0] * c + local[i][1] * s, pivot.y - local[i][0] * s + local[i][1] * c};
        // The tiled path takes world corners, while the plain quad needs them converted to screen
        // coordinates first.
        if (proto != nullptr && (proto->flags & PROTO_TILED)) {
            DrawTiled(barrelImage, world);
        } else {
            vec2 quad[4];
            for (int i = 0; i < 4; ++i)
                quad[i] = ToScreen(world[i].x, world[i].y);
            const uint16_t protoFlags = proto != nullptr ? proto->flags : 0;
            DrawSpriteQuad(quad, cornerColor, secondColor, barrelImage, protoFlags & PROTO_FLIP_X,
                           protoFlags & PROTO_FLIP_Y, protoFlags & PROTO_ADDITIVE, 0);
        }
    }
    // Drawn last, so the cannon's own sprite covers the barrel's inner end.
    cUnit::Draw();
}
