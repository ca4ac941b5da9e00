// The hero on rides and in tunnels: standing on a jump pad until it throws
// him, turning and firing a cannon, and climbing narrow shafts with pushes
// that fade out.
#include <algorithm>
#include <cmath>

#include "game/hero/hero.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kHalfPi = 1.5707964f;
// The cannon's barrel turns this much per tick while a key is held.
constexpr float kBarrelStep = 0.0021991148f;
// A shaft at most this wide is climbable; the walls are looked for this far.
constexpr float kTunnelWidth = 100.0f;
constexpr uint32_t kTunnelRampTicks = 50;

}  // namespace

bool cHero::CanGrabRide()
{
    cInstance* candidate = ride.attachedObject.Get();
    if (IsHelpless() || candidate == nullptr || ride.attached || dynamic_cast<cHeroStair*>(candidate) != nullptr)
        return false;
    if (!inputLocked && jump && velocity.y <= 0.0f)
        return false;
    if (candidate == ride.lastHungObject.Get())
        return false;
    return land.airborne || vertical > 0 || steerY > 0;
}

bool cHero::LeaveRide() { return IsHelpless() || NewJumpPress(); }

void cHero::DropRide()
{
    ride.attached = 0;
    ride.attachedObject.Clear();
    ride.riding = 0;
}

void cHero::RideJumpad()
{
    cInstance* object = ride.attachedObject.Get();
    auto* pad = dynamic_cast<cHeroJumpad*>(object);
    if (pad == nullptr)
        return;
    PlayAction(HERO_STAND, true);
    rotation = object->GetRotation();
    ride.lastHungObject.Set(object);
    if (LeaveRide()) {
        pad->Launch(this);
        rotation = 0.0f;
        DropRide();
    }
}

bool cHero::LeaveCannon()
{
    if (IsHelpless())
        return true;
    if (!NewJumpPress())
        return false;
    ApplyImpulse(vec2{0.0f, -1.7f}, vec2{0.0f, -3.0f}, 500);
    return true;
}

void cHero::RideCannon()
{
    auto* cannon = dynamic_cast<cHeroCannon*>(ride.attachedObject.Get());
    if (cannon == nullptr)
        return;
    PlayAction(HERO_STAND, true);
    if (std::fabs(AngleDifference(cannon->GetBarrelAngle(), 0.0f)) > kHalfPi)
        FaceLeft();
    else
        FaceRight();

    if (keyboardMode) {
        // Of a vertical and a horizontal key the vertical one decides; down
        // and right turn the barrel clockwise.
        if (!inputLocked && vertical != 0)
            cannon->TurnBarrel(vertical > 0 ? -kBarrelStep : kBarrelStep);
        else if (!inputLocked && horizontal != 0)
            cannon->TurnBarrel(horizontal > 0 ? -kBarrelStep : kBarrelStep);
    } else {
        cannon->AimBarrel(ride.aimAngle);
    }
    if (!inputLocked && slink)
        cannon->Fire();
    if (LeaveCannon())
        DropRide();
}

// ---- tunnels

bool cHero::IsInTunnelShaft()
{
    tunnel.centerX = 0.0f;
    if (world == nullptr)
        return false;
    const float middle = x + boxX + boxWidth / 2.0f;
    const float top = y + boxY, bottom = top + boxHeight;
    float left = 0.0f, right = 0.0f;
    for (float edge : {top, bottom}) {
        for (float way : {-kTunnelWidth, kTunnelWidth}) {
            cContact hit;
            if (!SweepAndCollide(hit, vec2{middle, edge}, vec2{middle, edge + 1.0f}, vec2{way, 0.0f},
                                 MASK_SOLID_TERRAIN, this, true, *world, false))
                return false;
            const float distance = std::max(0.0f, hit.t * kTunnelWidth);
            float& side = way < 0.0f ? left : right;
            side = std::max(side, distance);
        }
    }
    if (left + right > kTunnelWidth)
        return false;
    tunnel.centerX = middle + (right - left) / 2.0f;
    return true;
}

void cHero::EnterTunnel()
{
    tunnel.inTunnel = 1;
    PlayAction(HERO_TUNNEL_IN, false);
    land.impulseState = 0;
    tunnel.rampTicks = 0;
    tunnel.direction = 0;
    velocity.x = tunnel.centerX - (x + boxX + boxWidth / 2.0f);
    PlaySound("HERO_LAND");
}

void cHero::UpdateTunnel()
{
    UpdateGroundState();
    velocity.x = 0.0f;
    idle.timeMs = 0;
    velocity.y *= 0.9f;
    FaceByInput();

    // Out of the shaft the tunnel mode ends; out of its top after climbing
    // the hero pops out with a jump.
    if (!IsInTunnelShaft()) {
        tunnel.inTunnel = 0;
        if (tunnel.direction == -1)
            Jump(false);
        return;
    }

    const bool down = DownHeld() || (!inputLocked && slink);
    const bool up = UpHeld() || (!inputLocked && jump);
    const bool ramping = tunnel.rampTicks > 0;
    if (down) {
        if (!(ramping && tunnel.direction == 1)) {
            PlayAction(HERO_TUNNEL, false, false, true);
            tunnel.rampTicks = kTunnelRampTicks;
            tunnel.direction = 1;
            UpdateAmbientSound(ambientSounds[AMBIENT_CLIME]);
        }
        view.cameraLookY = 1;
    } else if (up) {
        if (!(ramping && tunnel.direction == -1)) {
            PlayAction(HERO_TUNNEL, false, true, true);
            tunnel.rampTicks = kTunnelRampTicks;
            tunnel.direction = -1;
            UpdateAmbientSound(ambientSounds[AMBIENT_CLIME]);
        }
        view.cameraLookY = -1;
    }
    // Gravity does not act in a tunnel: each press pushes, fading out.
    if (tunnel.rampTicks > 0) {
        --tunnel.rampTicks;
        AccelerateClamped(velocity.y, float(tunnel.direction) * 0.2f * float(tunnel.rampTicks) / float(kTunnelRampTicks),
                          3.0f);
    }
}
