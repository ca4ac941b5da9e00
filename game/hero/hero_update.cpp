// The hero's tick: the state machine (spawn, win, death, time out), the
// choice of mode (water, paths, rides, tunnels, land), the movement on land
// and in the air with jumps, double jumps and impulses, the idle animations
// and the tail every mode shares with its grabs; PostUpdate and Move.
#include <cmath>
#include <cstring>

#include "game/effects/builtin_presets.hpp"
#include "game/hero/hero.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/context.hpp"
#include "game/world/lights.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kGravity = 0.6f;
constexpr float kDamping = 0.9f;
constexpr float kIceDamping = 0.99f;
// Gravity and damping act together: falling settles at 0.6 / (1 - 0.9).

int8_t Sign(int32_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

void ScaleVelocity(vec2& v, float factor)
{
    v.x *= factor;
    v.y *= factor;
}

}  // namespace

// ---- helpers

void cHero::PlaySound(const char* name) { PlayObjectSound(this, name, 1.0f); }

void cHero::PlayAction(HeroAction a, bool loop, bool backwards, bool force) { SetAction(a, loop, backwards, force); }

bool cHero::AnimationEnded() const { return player.loops != player.previousLoops; }

void cHero::FaceRight()
{
    if (facing != 0) {
        facing = 0;
        SetFlip(false);
    }
}

void cHero::FaceLeft()
{
    if (facing != 1) {
        facing = 1;
        SetFlip(true);
    }
}

bool cHero::IsInWater() const
{
    const uint8_t levelFlags = LevelFlags();
    return (levelFlags & LEVEL_HAS_WATER) && (!(levelFlags & LEVEL_WATER_SURFACE) || y + boxY + boxHeight > 0.0f);
}

bool cHero::IsFeetInWater() const { return IsInWater(); }

bool cHero::IsHalfSubmerged() const
{
    const uint8_t levelFlags = LevelFlags();
    return (levelFlags & LEVEL_HAS_WATER) &&
           (!(levelFlags & LEVEL_WATER_SURFACE) || y + boxY + boxHeight / 2.0f > 0.0f);
}

// ---- the tick

void cHero::Update()
{
    StepAnimation(player);
    cContext* context = Context();
    cameraLookX = cameraLookY = 0;
    cameraHoldX = cameraHoldY = (context != nullptr && context->IsStoryActive()) ? 1 : 0;
    crouching = 0;
    previousVelocity = velocity;
    Latch();

    // Mouse steering fills in when no key gives a direction.
    if (horizontal == 0) {
        horizontal = Sign(steerX);
        if (std::abs(mouseOffsetY) >= 120)
            running = 1;
        else
            running = running ? std::abs(mouseOffsetX) > 100 : std::abs(mouseOffsetX) > 140;
    } else {
        running = 1;
    }
    if ((!inputLocked && walk) || (onElevator && !onWideElevator))
        running = 0;

    if (invulnerableTicks > 0)
        --invulnerableTicks;
    blinkPhase = blinkPhase <= -5 ? 5 : blinkPhase - 1;

    if (spawning) {
        UpdateSpawning();
        return;
    }
    // On a path no win, death or time checks run.
    if (!IsOnStair()) {
        if (winState != WIN_NONE) {
            UpdateWin();
            return;
        }
        if (context != nullptr && context->AreAllItemsTaken()) {
            winState = WIN_WAITING;
            ResetScale();
        }
        if (UpdateDeath())
            return;
        CheckTimeLimit();
    }
    UpdateMode();
    UpdateSharedTail();
}

void cHero::UpdateMode()
{
    if (swimming) {
        UpdateSwim();
    } else if (IsOnStair()) {
        lastHungObject.Set(attachedObject.Get());
        if (!UpdateHanging()) {
            mask |= MASK_ONE_WAY_TERRAIN;
            riding = attached = 0;
            attachedObject.Clear();
        }
    } else if (IsOnJumpad()) {
        RideJumpad();
    } else if (IsOnCannon()) {
        RideCannon();
    } else if (inTunnel) {
        UpdateTunnel();
    } else {
        UpdateGround();
        const bool topOfJump = previousVelocity.y < 0.0f && velocity.y >= 0.0f;
        if (IsHalfSubmerged() && impulseState == 0)
            EnterWater();
        else if (airborne && ((!inputLocked && jump) || topOfJump) && IsInTunnelShaft())
            EnterTunnel();
    }
}

void cHero::UpdateSpawning()
{
    UpdateGroundState();
    ScaleVelocity(velocity, kDamping);
    ++stateTicks;
    const uint8_t levelFlags = LevelFlags();
    const bool floats =
        (levelFlags & LEVEL_HAS_WATER) && (!(levelFlags & LEVEL_WATER_SURFACE) || y + boxY > 0.0f);
    if (!floats)
        velocity.y += kGravity;
    if (stateTicks > kHeroSpawnTicks)
        spawning = 0;
}

void cHero::UpdateWin()
{
    cContext* context = Context();
    cameraHoldX = cameraHoldY = 1;
    UpdateGroundState();
    ScaleVelocity(velocity, kDamping);
    velocity.y += kGravity;
    switch (winState) {
    case WIN_WAITING:
        if (airborne)
            break;
        if (context != nullptr && (context->IsExitOpen() || context->AreAllItemsTaken())) {
            winState = WIN_ANIMATION;
            PlayAction(HERO_WIN, false);
            PlaySound("HERO_WIN");
        } else {
            PlayAction(HERO_STAND, true);
        }
        break;
    case WIN_ANIMATION:
        if (AnimationEnded()) {
            PlayAction(HERO_STAND, true);
            winState = WIN_CHEERING;
            stateTicks = 0;
            SpawnHeroSparkle();
        }
        break;
    case WIN_CHEERING:
        if (stateTicks < kHeroSpawnTicks) {
            ++stateTicks;
            break;
        }
        winState = WIN_REPORTED;
        if (context == nullptr)
            break;
        if (context->AreAllItemsTaken())
            context->OnItemsGathered();
        else if (context->IsExitOpen())
            context->OnLevelWon();
        break;
    default:
        break;
    }
}

void cHero::ReportLifeLost()
{
    cContext* context = Context();
    if (context == nullptr)
        return;
    if (context->livesKept)
        context->OnLifeLost();
    else
        context->SetLives(context->lives - 1);
}

bool cHero::UpdateDeath()
{
    if (deathState == DEATH_NONE)
        return false;
    cameraHoldX = cameraHoldY = 1;
    UpdateGroundState();
    ScaleVelocity(velocity, kDamping);
    velocity.y += kGravity;
    if (deathState == DEATH_TIME_OUT || deathState == DEATH_LOST) {
        if (airborne)
            PlayAction(HERO_JUMP_DOWN, false);
        else
            PlayAction(HERO_DIE, true);
        return true;
    }
    if (!airborne && action != HERO_DIE) {
        PlayAction(HERO_DIE, false);
        PlaySound("HERO_DEATH");
    }
    if (action == HERO_DIE && AnimationEnded() && deathState != DEATH_DEAD) {
        deathState = DEATH_DEAD;
        ReportLifeLost();
    }
    return true;
}

void cHero::CheckTimeLimit()
{
    cContext* context = Context();
    if (context == nullptr || world == nullptr)
        return;
    uint16_t limitSeconds = 0;
    std::memcpy(&limitSeconds, &world->settings[SETTING_TIME_LIMIT], sizeof limitSeconds);
    const uint32_t limitMs = uint32_t(limitSeconds) * 1000u;
    if (limitMs != 0 && context->playTimeMs > limitMs) {
        deathState = DEATH_TIME_OUT;
        context->OnTimeOut();
        ResetScale();
    }
}

void cHero::UpdateGroundState()
{
    wasAirborne = airborne;
    if (!airborne && airtimeTicks > 6)
        airborne = 1;
    else if (airborne && airtimeTicks == 0)
        airborne = 0;
    wasInWater = inWater;
    inWater = IsInWater() ? 1 : 0;
}

void cHero::FaceByInput()
{
    if (!inputLocked && horizontal > 0)
        FaceRight();
    else if (!inputLocked && horizontal < 0)
        FaceLeft();
    else if (!keyboardMode && mouseOffsetX > 0)
        FaceRight();
    else if (!keyboardMode && mouseOffsetX < 0)
        FaceLeft();
}

void cHero::UpdateGround()
{
    cContext* context = Context();
    const uint32_t keptIdleTime = idleTimeMs;
    idleTimeMs = 0;
    UpdateGroundState();

    const bool slides = onIce && !(context != nullptr && context->HasBoots());
    ScaleVelocity(velocity, slides ? kIceDamping : kDamping);

    FaceByInput();

    const int8_t h = inputLocked ? 0 : horizontal;
    // A change of direction stops at once, except on ice.
    if (!slides && h != usedHorizontal)
        velocity.x = 0;

    const float grip = slides ? 0.04f : 1.0f;
    if (airborne) {
        AccelerateClamped(velocity.x, float(h) * 1.0f, 3.0f);
    } else if (!inputLocked && slink) {
        crouching = 1;
        AccelerateClamped(velocity.x, float(h) * 0.1f * grip, 0.75f);
    } else if (running) {
        AccelerateClamped(velocity.x, float(h) * grip, 3.0f);
    } else {
        AccelerateClamped(velocity.x, float(h) * 0.1f * grip, 1.5f);
    }

    velocity.y += kGravity;
    cameraLookX = facing == 0 ? 1 : -1;

    if (!airborne && velocity.y >= 0.0f) {
        impulseState = 0;
        if (wasAirborne && !IsFeetInWater()) {
            PlaySound("HERO_LAND");
            EmitLandingPuff();
        }
    }

    if (hurt)
        PlayAction(HERO_DAMAGE, false);
    if (action == HERO_DAMAGE && !AnimationEnded())
        return;

    if (impulseState == 0) {
        if (!inputLocked && (jump || vertical < 0) && !airborne) {
            Jump(false);
            return;
        }
    } else if (impulseState == 1) {
        const bool newJump = jump != previousJump && jump;
        const bool newVertical = vertical != previousVertical && vertical != 0;
        if (!doubleJumpUsed && !inputLocked && (newJump || newVertical) &&
            boostTicksLeft < boostTicksTotal * 80 / 100)
            Jump(true);
        if (boostTicksLeft > 0) {
            const float share = float(boostTicksLeft) / float(boostTicksTotal);
            velocity.x += boost.x * share;
            velocity.y += boost.y * share;
            --boostTicksLeft;
        } else {
            impulseState = 0;
        }
    }

    if (airborne && velocity.y >= 0.0f) {
        PlayAction(HERO_JUMP_DOWN, false);
        return;
    }
    if (onDustySurface && std::fabs(velocity.x) > 0.0f && !IsFeetInWater())
        EmitRunDust();
    if (action == HERO_KICK && !AnimationEnded())
        return;
    if (impulseState > 0)
        return;
    if (!running)
        cameraHoldX = 1;

    if (!inputLocked && horizontal != 0) {
        if (slink) {
            UpdateAmbientSound(ambientSounds[AMBIENT_CROUCH]);
            PlayAction(HERO_CROUCH, true);
        } else if (running) {
            UpdateAmbientSound(ambientSounds[AMBIENT_RUN]);
            PlayAction(HERO_RUN, true);
        } else {
            UpdateAmbientSound(ambientSounds[AMBIENT_WALK]);
            PlayAction(HERO_WALK, true);
        }
        return;
    }

    cameraHoldX = 1;
    if (!inputLocked && vertical > 0) {
        cameraLookY = 1;
    } else if (!keyboardMode && !onElevator) {
        const int32_t fromMiddle = int32_t(screenMouseY) - 300;
        if (std::abs(fromMiddle) > 150)
            cameraLookY = Sign(fromMiddle);
    }
    UpdateIdle(keptIdleTime);
}

void cHero::UpdateIdle(uint32_t keptIdleTime)
{
    idleTimeMs = keptIdleTime + 10;
    if (idleTimeMs < idleDelayMs) {
        PlayAction(HERO_STAND, true);
        return;
    }
    const auto backToStand = [this] {
        PlayAction(HERO_STAND, true);
        idleTimeMs = 0;
        idleDelayMs = 2000 + uint32_t(NextRandom(gRandomState, 2000));
    };
    switch (action) {
    case HERO_STAND:
        idleLoops = uint32_t(NextRandom(gRandomState, 3) + 1);
        if (NextRandom(gRandomState, 100) < 50)
            PlayAction(HERO_IDLE2, true);
        else
            PlayAction(HERO_IDLE3_IN, false);
        break;
    case HERO_IDLE2:
        if (uint32_t(player.loops) >= idleLoops)
            backToStand();
        break;
    case HERO_IDLE3:
        if (uint32_t(player.loops) >= idleLoops)
            PlayAction(HERO_IDLE3_IN, false, true);
        break;
    case HERO_IDLE3_IN:
        if (AnimationEnded()) {
            if (player.flags & ANIM_BACKWARDS)
                backToStand();
            else
                PlayAction(HERO_IDLE3, true);
        }
        break;
    default:
        PlayAction(HERO_STAND, true);
        break;
    }
}

void cHero::UpdateSharedTail()
{
    cContext* context = Context();
    if ((LevelFlags() & LEVEL_LAVA) && y + boxY + boxHeight > -1.0f && !(context != nullptr && context->HasBoots()))
        OnImpact(-0.25f, this, vec2{0, 0}, 1);

    const float speed = Vec2Length(velocity);
    if (speed > kHeroMaxSpeed) {
        velocity.x = velocity.x / speed * kHeroMaxSpeed;
        velocity.y = velocity.y / speed * kHeroMaxSpeed;
    }

    if (CanGrabPath()) {
        vec2 point;
        if (FindAttachPoint(point))
            Attach();
        else
            SwingFromMomentum();
        velocity = {point.x - x, point.y - y};
        attached = 1;
    } else if (CanGrabRide()) {
        const vec2 at = attachedObject.Get()->GetPosition(), centre = GetCenter();
        velocity = {at.x - centre.x, at.y - centre.y};
        attached = 1;
    }
    if (!attached)
        attachedObject.Clear();
    touchedLastObject.Clear();
    usedHorizontal = inputLocked ? 0 : horizontal;
    hurt = 0;
    // On a jump pad the body keeps the pad's tilt.
    if (!IsOnJumpad())
        rotation = action == HERO_JUMP_DOUBLE ? rotation + (facing == 1 ? 8.0f : -8.0f) : 0.0f;
    UpdateWaterEffects();
    if (kickCooldown > 0)
        --kickCooldown;
}

void cHero::Jump(bool isDouble)
{
    impulseState = 1;
    doubleJumpUsed = isDouble ? 1 : 0;
    if (isDouble) {
        PlaySound("HERO_DOUBLE_JUMP");
        velocity.y -= 2.0f;
        boost = {0.0f, -1.3f};
        PlayAction(HERO_JUMP_DOUBLE, false, false, true);
    } else {
        PlaySound("HERO_JUMP");
        velocity.y -= 3.0f;
        boost = {0.0f, -1.7f};
        PlayAction(HERO_JUMP_UP, false, false, true);
    }
    boostTicksLeft = boostTicksTotal = kHeroJumpBoostTicks;
}

bool cHero::ApplyImpulse(const vec2& boostPerTick, const vec2& impulse, uint32_t durationMs)
{
    if (winState != WIN_NONE || deathState != DEATH_NONE || spawning)
        return false;
    velocity.x += impulse.x;
    velocity.y += impulse.y;
    boost = boostPerTick;
    PlayAction(HERO_JUMP_UP, false);
    // One tick per 10 ms, less the tick of the impulse itself; a duration
    // under one tick gives no boost at all (never a count below 0).
    const uint64_t ticks = uint64_t(durationMs) * 100u / 1000u;
    const uint32_t n = ticks > 0 ? uint32_t(ticks - 1) : 0u;
    boostTicksLeft = boostTicksTotal = n;
    impulseState = n != 0 ? 1 : 0;
    doubleJumpUsed = 0;
    return true;
}

void cHero::ForceWin()
{
    winState = WIN_ANIMATION;
    PlayAction(HERO_WIN, false);
    PlaySound("HERO_WIN");
    if (cContext* context = Context())
        context->OnLevelWon();
    ResetScale();
}

void cHero::PostUpdate()
{
    ++airtimeTicks;
    onElevator = onWideElevator = 0;
    onDustySurface = 0;
    onIce = 0;
    ApplyLights(this);
}

void cHero::Move()
{
    if (settlePending && world != nullptr) {
        const float left = x + boxX, right = left + boxWidth, bottom = y + boxY + boxHeight;
        cContact hit;
        if (SweepAndCollide(hit, vec2{left, bottom}, vec2{right, bottom}, vec2{0.0f, boxY}, MASK_SOLID_TERRAIN, this,
                            true, *world, false))
            y += hit.t * boxY - boxY;
    }
    settlePending = 0;
    cKinematic::Move();
}

// ---- effects on land

void cHero::EmitRunDust()
{
    if (crouching)
        return;
    cParticleEmitter& emitter = emitters[running ? EMITTER_RUN_DUST : EMITTER_WALK_DUST];
    if (emitter.system == nullptr)
        return;
    cEmitterArea& area = emitter.positionArea;
    area.kind = kAreaSegment;
    area.x = x + boxX;
    area.y = y + boxY + boxHeight;
    area.dx = boxWidth;
    area.dy = 0.0f;
    emitter.Update();
}

void cHero::EmitLandingPuff()
{
    cParticleSystem* system = WorldParticles();
    if (system == nullptr)
        return;
    cParticleEmitter* emitter = system->FindFreeEmitter();
    if (emitter == nullptr)
        return;
    const cContext* context = Context();
    const uint8_t stage = context != nullptr ? context->stage : 0;
    const int preset = (stage == 1 || stage == 2) ? 44 : stage == 3 ? 47 : 41;
    cEmitterArea feet;
    feet.kind = kAreaSegment;
    feet.x = x + boxX;
    feet.y = y + boxY + boxHeight;
    feet.dx = boxWidth;
    cEmitterArea puff;
    puff.SetRing(0.0f, -0.5f, 0.0f, 0.25f, 1.0f, 1.0f);
    emitter->Start(0, feet, puff, 10, gBuiltinParticlePresets[preset], 250, 500, 0);
}
