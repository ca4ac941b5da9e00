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
// Replaces kDamping on ice without boots: a tick takes 1 percent of the velocity instead of 10.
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

// Differing loop counts mark a completed pass, so this also works for actions started without
// looping, such as the win and death animations.
bool cHero::AnimationEnded() const { return player.GetLoops() != player.GetPreviousLoops(); }

// Facing 0 is right and 1 is left; the sprite is flipped only when the side really changes.
void cHero::FaceRight()
{
    if (land.facing != 0) {
        land.facing = 0;
        SetFlip(false);
    }
}

void cHero::FaceLeft()
{
    if (land.facing != 1) {
        land.facing = 1;
        SetFlip(true);
    }
}

// The surface lies at y 0 and y grows downward, so a bottom edge above 0 is under water. A level
// with water but no surface flag is water everywhere.
bool cHero::IsInWater() const
{
    const uint8_t levelFlags = LevelFlags();
    return (levelFlags & LEVEL_HAS_WATER) && (!(levelFlags & LEVEL_WATER_SURFACE) || y + boxY + boxHeight > 0.0f);
}

bool cHero::IsFeetInWater() const { return IsInWater(); }

// Tests the middle of the box instead of its bottom. A box 40 high with its top at -30 has its
// bottom at 10, in water, but its middle at -10, not yet half submerged.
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
    // Camera wishes last one tick: they are reset here and the chosen mode sets them again.
    view.cameraLookX = view.cameraLookY = 0;
    view.cameraHoldX = view.cameraHoldY = (context != nullptr && context->IsStoryActive()) ? 1 : 0;
    land.crouching = 0;
    // Taken before any mode changes the velocity, so UpdateMode can tell when a rise turned into a
    // fall within this tick.
    land.previousVelocity = velocity;
    Latch();

    // Mouse steering fills in when no key gives a direction.
    if (horizontal == 0) {
        horizontal = Sign(steerX);
        // Two thresholds keep the gait from flickering: running starts beyond 140 and lasts until
        // the offset falls to 100. At 120 a runner keeps running and a walker keeps walking.
        if (std::abs(mouseOffsetY) >= 120)
            land.running = 1;
        else
            land.running = land.running ? std::abs(mouseOffsetX) > 100 : std::abs(mouseOffsetX) > 140;
    } else {
        land.running = 1;
    }
    // Comes after both input kinds because the walk key and a narrow elevator override either of
    // them.
    if ((!inputLocked && walk) || (land.onElevator && !land.onWideElevator))
        land.running = 0;

    if (life.invulnerableTicks > 0)
        --life.invulnerableTicks;
    // Counts down from 5 to -5 and starts over, a cycle of 11 ticks.
    life.blinkPhase = life.blinkPhase <= -5 ? 5 : life.blinkPhase - 1;

    // Spawning, winning and dying return early, so the shared tail with its grabs, lava and speed
    // limit does not run for them.
    if (life.spawning) {
        UpdateSpawning();
        return;
    }
    // On a path no win, death or time checks run.
    if (!IsOnStair()) {
        if (life.winState != WIN_NONE) {
            UpdateWin();
            return;
        }
        // Only marks the win; this tick carries on, and UpdateWin takes over from the next one
        // that is not spent on a path.
        if (context != nullptr && context->AreAllItemsTaken()) {
            life.winState = WIN_WAITING;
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
    // The first matching mode gets the tick, so swimming goes before an attached ride, and a ride
    // before a tunnel.
    if (swim.swimming) {
        UpdateSwim();
    } else if (IsOnStair()) {
        // Remembered while he hangs, because CanGrabRide refuses the object hung on last.
        ride.lastHungObject.Set(ride.attachedObject.Get());
        if (!UpdateHanging()) {
            // The end of hanging puts the one-way terrain bit back into the mask and drops the
            // attachment.
            mask |= MASK_ONE_WAY_TERRAIN;
            ride.riding = ride.attached = 0;
            ride.attachedObject.Clear();
        }
    } else if (IsOnJumpad()) {
        RideJumpad();
    } else if (IsOnCannon()) {
        RideCannon();
    } else if (tunnel.inTunnel) {
        UpdateTunnel();
    } else {
        UpdateGround();
        // True for the single tick in which the rise ends. From -0.3, damping and gravity give
        // -0.27 + 0.6 = 0.33, which counts.
        const bool topOfJump = land.previousVelocity.y < 0.0f && velocity.y >= 0.0f;
        // Water has to wait until the jump impulse is over. The shaft test comes last in its
        // condition: it sweeps for walls and leaves the centre that EnterTunnel steers to.
        if (IsHalfSubmerged() && land.impulseState == 0)
            EnterWater();
        else if (land.airborne && ((!inputLocked && jump) || topOfJump) && IsInTunnelShaft())
            EnterTunnel();
    }
}

void cHero::UpdateSpawning()
{
    UpdateGroundState();
    ScaleVelocity(velocity, kDamping);
    ++life.stateTicks;
    const uint8_t levelFlags = LevelFlags();
    // Here the top of the box decides, so gravity stops only when he is wholly under the surface.
    const bool floats =
        (levelFlags & LEVEL_HAS_WATER) && (!(levelFlags & LEVEL_WATER_SURFACE) || y + boxY > 0.0f);
    if (!floats)
        velocity.y += kGravity;
    if (life.stateTicks > kHeroSpawnTicks)
        life.spawning = 0;
}

void cHero::UpdateWin()
{
    cContext* context = Context();
    view.cameraHoldX = view.cameraHoldY = 1;
    UpdateGroundState();
    ScaleVelocity(velocity, kDamping);
    velocity.y += kGravity;
    // After gravity on purpose of order: a caught hero must end the tick with no velocity at all.
    if (life.caughtWinning)
        velocity = vec2{0.0f, 0.0f};
    switch (life.winState) {
    case WIN_WAITING:
        // The win animation waits for the ground, except for a caught hero, who may never land.
        if (land.airborne && !life.caughtWinning)
            break;
        if (context != nullptr && (context->IsExitOpen() || context->AreAllItemsTaken())) {
            life.winState = WIN_ANIMATION;
            PlayAction(HERO_WIN, false);
            PlaySound("HERO_WIN");
        } else {
            PlayAction(HERO_STAND, true);
        }
        break;
    case WIN_ANIMATION:
        if (AnimationEnded()) {
            PlayAction(HERO_STAND, true);
            life.winState = WIN_CHEERING;
            life.stateTicks = 0;
            SpawnHeroSparkle();
        }
        break;
    case WIN_CHEERING:
        if (life.stateTicks < kHeroSpawnTicks) {
            ++life.stateTicks;
            break;
        }
        // The state moves on before the report, so later ticks fall into the default case and the
        // context is told once. Gathered items take precedence over an open exit.
        life.winState = WIN_REPORTED;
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
    // When lives are kept the context is only notified; otherwise the count is lowered here.
    if (context->AreLivesKept())
        context->OnLifeLost();
    else
        context->SetLives(context->GetLives() - 1);
}

bool cHero::UpdateDeath()
{
    if (life.deathState == DEATH_NONE)
        return false;
    view.cameraHoldX = view.cameraHoldY = 1;
    UpdateGroundState();
    ScaleVelocity(velocity, kDamping);
    velocity.y += kGravity;
    // These two endings cost no life here: they loop the death animation on the ground and never
    // reach ReportLifeLost.
    if (life.deathState == DEATH_TIME_OUT || life.deathState == DEATH_LOST) {
        if (land.airborne)
            PlayAction(HERO_JUMP_DOWN, false);
        else
            PlayAction(HERO_DIE, true);
        return true;
    }
    // A death in the air waits for the ground before its animation starts. Testing the action
    // makes the start and its sound happen once.
    if (!land.airborne && action != HERO_DIE) {
        PlayAction(HERO_DIE, false);
        PlaySound("HERO_DEATH");
    }
    // Setting DEATH_DEAD first closes this condition, so one death reports one life.
    if (action == HERO_DIE && AnimationEnded() && life.deathState != DEATH_DEAD) {
        life.deathState = DEATH_DEAD;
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
    // The limit is two bytes inside the settings, copied out so that their alignment does not
    // matter. A limit of 90 seconds becomes 90000 ms; 0 means no limit. The largest value, 65535,
    // still fits 32 bits after the multiplication.
    std::memcpy(&limitSeconds, &world->GetSettings()[SETTING_TIME_LIMIT], sizeof limitSeconds);
    const uint32_t limitMs = uint32_t(limitSeconds) * 1000u;
    // Reached only with no death under way, as UpdateDeath ends the tick otherwise, so a time out
    // is reported once.
    if (limitMs != 0 && context->GetPlayTimeMs() > limitMs) {
        life.deathState = DEATH_TIME_OUT;
        context->OnTimeOut();
        ResetScale();
    }
}

void cHero::UpdateGroundState()
{
    // PostUpdate raises airtimeTicks each tick. Leaving the ground counts only from 7 ticks on, so
    // small gaps do not matter and a jump just past an edge still works; landing counts as soon as
    // the value is 0.
    land.wasAirborne = land.airborne;
    if (!land.airborne && land.airtimeTicks > 6)
        land.airborne = 1;
    else if (land.airborne && land.airtimeTicks == 0)
        land.airborne = 0;
    swim.wasInWater = swim.inWater;
    swim.inWater = IsInWater() ? 1 : 0;
}

void cHero::FaceByInput()
{
    // Direction input goes first, then the mouse side outside keyboard mode. With neither, the old
    // facing stays.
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
    // Idle time is cleared up front, so every early return below restarts the wait; only the path
    // to UpdateIdle carries the old time on.
    const uint32_t keptIdleTime = idle.timeMs;
    idle.timeMs = 0;
    UpdateGroundState();

    const bool slides = land.onIce && !(context != nullptr && context->HasBoots());
    ScaleVelocity(velocity, slides ? kIceDamping : kDamping);

    FaceByInput();

    // Compared with the value the shared tail stored last tick. Letting go of the key is a change
    // too, so he stops dead, even in the air.
    const int8_t h = inputLocked ? 0 : horizontal;
    // A change of direction stops at once, except on ice.
    if (!slides && h != land.usedHorizontal)
        velocity.x = 0;

    // Grip weakens the push on ice only for a hero on the ground; the air branch ignores it.
    const float grip = slides ? 0.04f : 1.0f;
    if (land.airborne) {
        AccelerateClamped(velocity.x, float(h) * 1.0f, 3.0f);
    } else if (!inputLocked && slink) {
        land.crouching = 1;
        AccelerateClamped(velocity.x, float(h) * 0.1f * grip, 0.75f);
    } else if (land.running) {
        AccelerateClamped(velocity.x, float(h) * grip, 3.0f);
    } else {
        // Walking adds 0.1 a tick against a damping of 0.9 and so settles near 1, below its limit
        // of 1.5. Running adds 1 and is held by its limit of 3.
        AccelerateClamped(velocity.x, float(h) * 0.1f * grip, 1.5f);
    }

    velocity.y += kGravity;
    view.cameraLookX = land.facing == 0 ? 1 : -1;

    // The velocity test matters after a jump: airborne stays 0 for the first ticks, and without it
    // the impulse would be cleared while he is still rising.
    if (!land.airborne && velocity.y >= 0.0f) {
        land.impulseState = 0;
        if (land.wasAirborne && !IsFeetInWater()) {
            PlaySound("HERO_LAND");
            EmitLandingPuff();
        }
    }

    if (life.hurt)
        PlayAction(HERO_DAMAGE, false);
    // Until the damage animation ends there is no jumping, and a running boost is held rather than
    // used up.
    if (action == HERO_DAMAGE && !AnimationEnded())
        return;

    if (land.impulseState == 0) {
        if (!inputLocked && (jump || vertical < 0) && !land.airborne) {
            Jump(false);
            return;
        }
    } else if (land.impulseState == 1) {
        // A double jump needs a fresh press, of jump or of either vertical direction, and a fifth
        // of the boost spent. With 49 ticks in total the limit is 39, so it opens at 38 left.
        const bool newJump = jump != previousJump && jump;
        const bool newVertical = vertical != previousVertical && vertical != 0;
        if (!land.doubleJumpUsed && !inputLocked && (newJump || newVertical) &&
            land.boostTicksLeft < land.boostTicksTotal * 80 / 100)
            Jump(true);
        if (land.boostTicksLeft > 0) {
            // The boost fades in a straight line. Over 49 ticks the shares add up to 25, so a
            // boost of -1.7 gives -42.5 in all, before damping.
            const float share = float(land.boostTicksLeft) / float(land.boostTicksTotal);
            velocity.x += land.boost.x * share;
            velocity.y += land.boost.y * share;
            --land.boostTicksLeft;
        } else {
            land.impulseState = 0;
        }
    }

    if (land.airborne && velocity.y >= 0.0f) {
        PlayAction(HERO_JUMP_DOWN, false);
        return;
    }
    if (land.onDustySurface && std::fabs(velocity.x) > 0.0f && !IsFeetInWater())
        EmitRunDust();
    if (action == HERO_KICK && !AnimationEnded())
        return;
    // During an impulse the jump animation stays; the ground animations below must not replace it.
    if (land.impulseState > 0)
        return;
    if (!land.running)
        view.cameraHoldX = 1;

    if (!inputLocked && horizontal != 0) {
        if (slink) {
            UpdateAmbientSound(ambientSounds[AMBIENT_CROUCH]);
            PlayAction(HERO_CROUCH, true);
        } else if (land.running) {
            UpdateAmbientSound(ambientSounds[AMBIENT_RUN]);
            PlayAction(HERO_RUN, true);
        } else {
            UpdateAmbientSound(ambientSounds[AMBIENT_WALK]);
            PlayAction(HERO_WALK, true);
        }
        return;
    }

    view.cameraHoldX = 1;
    if (!inputLocked && vertical > 0) {
        view.cameraLookY = 1;
    } else if (!keyboardMode && !land.onElevator) {
        // The mouse must be more than 150 from the middle height before the camera looks up or
        // down: 460 is 160 below and looks down, 400 does nothing.
        const int32_t fromMiddle = int32_t(view.screenMouseY) - 300;
        if (std::abs(fromMiddle) > 150)
            view.cameraLookY = Sign(fromMiddle);
    }
    UpdateIdle(keptIdleTime);
}

void cHero::UpdateIdle(uint32_t keptIdleTime)
{
    // Each tick counts as 10 ms. The time keeps growing during an idle animation, so the switch
    // below is reached each tick until backToStand clears it.
    idle.timeMs = keptIdleTime + 10;
    if (idle.timeMs < idle.delayMs) {
        PlayAction(HERO_STAND, true);
        return;
    }
    const auto backToStand = [this] {
        PlayAction(HERO_STAND, true);
        idle.timeMs = 0;
        idle.delayMs = 2000 + uint32_t(NextRandom(gRandomState, 2000));
    };
    switch (action) {
    case HERO_STAND:
        // Drawn before the choice because both idle animations use it as their number of loops.
        idle.loops = uint32_t(NextRandom(gRandomState, 3) + 1);
        if (NextRandom(gRandomState, 100) < 50)
            PlayAction(HERO_IDLE2, true);
        else
            PlayAction(HERO_IDLE3_IN, false);
        break;
    case HERO_IDLE2:
        if (uint32_t(player.GetLoops()) >= idle.loops)
            backToStand();
        break;
    case HERO_IDLE3:
        // HERO_IDLE3_IN serves as the way in and, played backwards, as the way out; the flag
        // tested below tells the two apart.
        if (uint32_t(player.GetLoops()) >= idle.loops)
            PlayAction(HERO_IDLE3_IN, false, true);
        break;
    case HERO_IDLE3_IN:
        if (AnimationEnded()) {
            if (player.GetFlags() & ANIM_BACKWARDS)
                backToStand();
            else
                PlayAction(HERO_IDLE3, true);
        }
        break;
    default:
        // After some other action he stands first; an idle animation is chosen in a later tick.
        PlayAction(HERO_STAND, true);
        break;
    }
}

void cHero::UpdateSharedTail()
{
    cContext* context = Context();
    // Lava begins one unit above y 0, and boots protect from it. The impact repeats on each tick
    // of contact.
    if ((LevelFlags() & LEVEL_LAVA) && y + boxY + boxHeight > -1.0f && !(context != nullptr && context->HasBoots()))
        OnImpact(-0.25f, this, vec2{0, 0}, 1);

    // Scales both parts alike, so the direction is kept. It has to come before the grabs, whose
    // velocities cover the whole gap to the target and must not be cut.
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
        ride.attached = 1;
    } else if (CanGrabRide()) {
        // CanGrabRide has already ruled out a null object. The box centre is brought to the ride,
        // whereas a path grab measures from x and y.
        const vec2 at = ride.attachedObject.Get()->GetPosition(), centre = GetCenter();
        velocity = {at.x - centre.x, at.y - centre.y};
        ride.attached = 1;
    }
    // An object that was not grabbed is forgotten, so it has to be offered again for a later tick.
    if (!ride.attached)
        ride.attachedObject.Clear();
    ride.touchedLastObject.Clear();
    land.usedHorizontal = inputLocked ? 0 : horizontal;
    // A hit is shown by UpdateGround in the tick it reads this flag, then dropped here.
    life.hurt = 0;
    // On a jump pad the body keeps the pad's tilt.
    if (!IsOnJumpad())
        rotation = action == HERO_JUMP_DOUBLE ? rotation + (land.facing == 1 ? 8.0f : -8.0f) : 0.0f;
    UpdateWaterEffects();
    if (swim.kickCooldown > 0)
        --swim.kickCooldown;
}

void cHero::Jump(bool isDouble)
{
    land.impulseState = 1;
    land.doubleJumpUsed = isDouble ? 1 : 0;
    if (isDouble) {
        PlaySound("HERO_DOUBLE_JUMP");
        // The push adds to the present velocity, so a double jump during a fall first has to
        // cancel that fall.
        velocity.y -= 2.0f;
        land.boost = {0.0f, -1.3f};
        PlayAction(HERO_JUMP_DOUBLE, false, false, true);
    } else {
        PlaySound("HERO_JUMP");
        velocity.y -= 3.0f;
        land.boost = {0.0f, -1.7f};
        PlayAction(HERO_JUMP_UP, false, false, true);
    }
    // The total is kept beside the countdown because the fading share and the double jump limit
    // both divide by or scale it.
    land.boostTicksLeft = land.boostTicksTotal = kHeroJumpBoostTicks;
}

bool cHero::ApplyImpulse(const vec2& boostPerTick, const vec2& impulse, uint32_t durationMs)
{
    // Refuses during a win, a death or spawning, and tells the caller by returning false.
    if (life.winState != WIN_NONE || life.deathState != DEATH_NONE || life.spawning)
        return false;
    velocity.x += impulse.x;
    velocity.y += impulse.y;
    land.boost = boostPerTick;
    PlayAction(HERO_JUMP_UP, false);
    // One tick per 10 ms, less the tick of the impulse itself; a duration
    // under one tick gives no boost at all (never a count below 0).
    const uint64_t ticks = uint64_t(durationMs) * 100u / 1000u;
    // 500 ms is 50 ticks and leaves a count of 49; 15 ms is one tick and leaves 0, so only the
    // immediate impulse remains.
    const uint32_t n = ticks > 0 ? uint32_t(ticks - 1) : 0u;
    land.boostTicksLeft = land.boostTicksTotal = n;
    land.impulseState = n != 0 ? 1 : 0;
    // A thrown hero gets his double jump back, even if he used it before.
    land.doubleJumpUsed = 0;
    return true;
}

void cHero::ForceWin()
{
    // Skips the waiting state, so neither ground nor an open exit is needed, and reports the win
    // before the animation has played.
    life.winState = WIN_ANIMATION;
    PlayAction(HERO_WIN, false);
    PlaySound("HERO_WIN");
    if (cContext* context = Context())
        context->OnLevelWon();
    ResetScale();
}

void cHero::PostUpdate()
{
    // Surface flags hold for one tick: Update has read them by now, and a contact must set them
    // again. Likewise airtimeTicks grows unless ground contact returns it to 0.
    ++land.airtimeTicks;
    land.onElevator = land.onWideElevator = 0;
    land.onDustySurface = 0;
    land.onIce = 0;
    ApplyLights(this);
}

void cHero::Move()
{
    if (land.settlePending && world != nullptr) {
        const float left = x + boxX, right = left + boxWidth, bottom = y + boxY + boxHeight;
        cContact hit;
        if (SweepAndCollide(hit, vec2{left, bottom}, vec2{right, bottom}, vec2{0.0f, boxY}, MASK_SOLID_TERRAIN, this,
                            true, *world, false))
            y += hit.t * boxY - boxY;
    }
    // Cleared even if there is no world or nothing was hit, so each request is tried once.
    land.settlePending = 0;
    cKinematic::Move();
}

// ---- effects on land

void cHero::EmitRunDust()
{
    if (land.crouching)
        return;
    // Walking and running have separate emitters; one without a system is left alone.
    cParticleEmitter& emitter = emitters[land.running ? EMITTER_RUN_DUST : EMITTER_WALK_DUST];
    if (emitter.System() == nullptr)
        return;
    cEmitterArea area = emitter.PositionArea();
    // The dust comes from the whole width of the box along its bottom edge.
    area.SetSegment(x + boxX, y + boxY + boxHeight, boxWidth, 0.0f);
    emitter.SetPositionArea(area);
    emitter.Update();
}

void cHero::EmitLandingPuff()
{
    cParticleSystem* system = WorldParticles();
    if (system == nullptr)
        return;
    cParticleEmitter* emitter = system->FindFreeEmitter();
    // With no emitter free the puff is simply left out.
    if (emitter == nullptr)
        return;
    const cContext* context = Context();
    const uint8_t stage = context != nullptr ? context->GetStage() : 0;
    // Without a context the stage is 0, which takes preset 41 like the other stages outside 1 to
    // 3.
    const int preset = (stage == 1 || stage == 2) ? 44 : stage == 3 ? 47 : 41;
    cEmitterArea feet;
    feet.SetSegment(x + boxX, y + boxY + boxHeight, boxWidth, 0.0f);
    cEmitterArea puff;
    puff.SetRing(0.0f, -0.5f, 0.0f, 0.25f, 1.0f, 1.0f);
    emitter->Start(0, feet, puff, 10, gBuiltinParticlePresets[preset], 250, 500, 0);
}
