// The hero in water: swimming in both axes, floating at the surface, air
// spent and refilled, and the dash of the water attack.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "game/effects/builtin_presets.hpp"
#include "game/hero/hero.hpp"
#include "game/world/context.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/sound_table.hpp"

namespace {

// Y grows downward here, so a smaller y is higher up. The two heights form a band below the
// surface in which UpdateSwim brakes a rising hero instead of stopping it dead.
constexpr float kSurfaceFallY = 90.0f;   // above it the hero falls back in
constexpr float kSurfaceCalmY = 120.0f;  // above it upward motion dies out
constexpr float kSwimAcceleration = 0.1f;
constexpr float kSwimCapX = 2.0f, kSwimCapY = 1.5f;
constexpr float kSwimDamping = 0.97f;
// Added on each swimming update. With no other push, the 0.97 damping settles it at a drift of
// about 0.03 down per update.
constexpr float kSinking = 0.001f;
constexpr float kBreathCost = 10.0f;
constexpr float kAttackAirCost = 20.0f;
constexpr float kAirWarningShare = 0.25f;
constexpr float kAirRefillShare = 0.33f;
constexpr uint32_t kWaterAttackTicks = 100;
constexpr uint32_t kDashTicks = 50;  // the dash is the attack's first 50 ticks
constexpr float kDashPush = 0.3f;
constexpr float kDashAnimationSpeed = 0.3f;
constexpr float kPi = 3.1415927f;

int8_t SignOf(int v)
{
    return int8_t(v > 0 ? 1 : v < 0 ? -1 : 0);
}

}  // namespace

// Fills the air and clears an attack timer left from an earlier swim. The flag ends as 1, so the
// next UpdateSwim starts the charge loop.
void cHero::EnterWater()
{
    swim.airRefilled = 0;
    swim.waterAttackTimer = 0;
    swim.swimming = 1;
    if (cContext* context = Context())
        context->SetAir(context->GetMaxAir());
    swim.airRefilled = 1;
}

// The flag is a signal for one update: UpdateSwim reads it at its start and clears it, so the
// charge loop lasts only while refills keep coming.
void cHero::RefillAir()
{
    if (cContext* context = Context())
        context->SetAir(context->GetMaxAir());
    swim.airRefilled = 1;
}

// Takes one breath per call. With a maximum of 1000 the warning sounds below 250, and an emptied
// supply hurts the hero and gets 330 back, enough for 33 more breaths.
void cHero::ConsumeAir()
{
    cContext* context = Context();
    if (context == nullptr)
        return;
    if (context->GetAir() < context->GetMaxAir() * kAirWarningShare)
        UpdateAmbientSound(ambientSounds[AMBIENT_AIR_WARNING]);
    context->SetAir(context->GetAir() - kBreathCost);
    if (context->GetAir() < 0.01f) {
        OnImpact(-1.0f, this, vec2{0, 0}, 1);
        // Without this share back the supply would stay empty and the hit would repeat on the next
        // breath.
        context->SetAir(context->GetAir() + context->GetMaxAir() * kAirRefillShare);
    }
}

// Order matters: input sets the velocity, then the surface check may end the swim with a jump, and
// only then come damping, animation, the attack and the camera. The attack reads the action chosen
// just before it.
void cHero::UpdateSwim()
{
    cContext* context = Context();
    const uint8_t levelFlags = LevelFlags();
    const bool surface = (levelFlags & LEVEL_WATER_SURFACE) != 0;
    if (surface) {
        // Keeps the previous answer before asking again; UpdateWaterEffects uses wasInWater to
        // tell a fresh entry. Levels without a surface leave both values alone here.
        swim.wasInWater = swim.inWater;
        swim.inWater = IsInWater() ? 1 : 0;
    }

    if (swim.airRefilled)
        StartLoopSound(airChargeLoop);
    else if (airChargeLoop.instance != nullptr)
        StopLoopSound(airChargeLoop);
    swim.airRefilled = 0;

    FaceByInput();

    const int8_t h = inputLocked ? 0 : horizontal;
    AccelerateClamped(velocity.x, float(h) * kSwimAcceleration, kSwimCapX);
    int8_t v = inputLocked ? 0 : vertical;
    if (v == 0 && !keyboardMode)
        v = SignOf(steerY);

    const bool jumpHeld = !inputLocked && jump;
    // The first matching case wins. Above 90 the hero is pushed down whatever the input; from 90
    // to 120 a rise of 1.5 is cut to 0.6; only past these do the jump key and then the vertical
    // input steer.
    if (surface && y < kSurfaceFallY)
        velocity.y += 0.6f;
    else if (surface && y <= kSurfaceCalmY && velocity.y <= -0.1f)
        velocity.y *= 0.4f;
    else if (surface && jumpHeld)
        AccelerateClamped(velocity.y, -kSwimAcceleration, kSwimCapY);
    else
        AccelerateClamped(velocity.y, float(v) * kSwimAcceleration, kSwimCapY);
    velocity.y += kSinking;

    const cAnimDesc& swimAnim = animations[HERO_SWIM];
    // With bby 10 and bbys 60, for instance, the hero counts as near the surface while y is below
    // 80.
    const bool nearSurface = surface && y + float(swimAnim.bby) - 1.5f * float(swimAnim.bbys) < 0.0f;
    if (nearSurface) {
        if (jumpHeld) {
            // Leaving the water skips the rest of this update, so a stretch left by a running
            // attack is undone here. The air goes to 0 and EnterWater fills it again.
            ResetScale();
            Jump(false);
            land.settlePending = 1;
            swim.swimming = 0;
            if (context != nullptr)
                context->SetAir(0);
            ReleaseHeroLoops();
            return;
        }
        // Only resting at the surface refills the air; swimming along just under it still costs
        // breath.
        if (action == HERO_SWIM_IDLE)
            RefillAir();
        else
            ConsumeAir();
    } else {
        ConsumeAir();
    }

    velocity.x *= kSwimDamping;
    velocity.y *= kSwimDamping;

    if (h != 0) {
        // HERO_SWIM_IDLE_IN is the link between resting and swimming in both directions. It must
        // end before the next action starts, while any other action switches at once.
        if (action == HERO_SWIM_IDLE) {
            PlayAction(HERO_SWIM_IDLE_IN, false, true);
        } else if (action != HERO_SWIM_IDLE_IN || AnimationEnded()) {
            PlayAction(HERO_SWIM, true);
            UpdateAmbientSound(ambientSounds[AMBIENT_SWIM]);
        }
    } else {
        if (action == HERO_SWIM) {
            PlayAction(HERO_SWIM_IDLE_IN, false);
        } else if (action != HERO_SWIM_IDLE_IN || AnimationEnded()) {
            if (action != HERO_SWIM_IDLE)
                land.settlePending = 1;
            PlayAction(HERO_SWIM_IDLE, true);
        }
    }

    const bool slinkChanged = slink != previousSlink;
    const bool newJump = jump && !previousJump;
    // Either a press or a release of slink starts the attack. A new jump press does so only
    // without a surface, since jump swims up where there is one. Another attack may begin once the
    // timer is down to 50.
    if (!inputLocked && (slinkChanged || (!surface && newJump)) && swim.waterAttackTimer <= kDashTicks) {
        PlaySound("HERO_WATER_ATTACK");
        swim.waterAttackTimer = kWaterAttackTicks;
    }

    if (swim.waterAttackTimer > 0) {
        if (context != nullptr)
            context->SetAir(context->GetAir() - kAttackAirCost);
        // Lowered before it is used, so a fresh attack is first seen as 99 and dashes down to 51.
        --swim.waterAttackTimer;
        const float k = float(swim.waterAttackTimer) / float(kWaterAttackTicks);
        // Two full waves that shrink with k. At timer 62 a swimming hero is about 1.31 wide and
        // 0.85 high; at 0 both scales are back to 1.
        const float s = std::sin(4.0f * kPi * k);
        const bool idling = action == HERO_SWIM_IDLE || action == HERO_SWIM_IDLE_IN;
        SetScaleX(idling ? 1.0f - 0.25f * s * k : 1.0f + 0.5f * s * k);
        SetScaleY(idling ? 1.0f + 0.5f * s * k : 1.0f - 0.25f * s * k);
    }
    if (swim.waterAttackTimer > kDashTicks) {
        SetAnimSpeed(kDashAnimationSpeed);
        if (h != 0) {
            // The push comes after this update's speed cap and damping, so neither limits it
            // before the next update.
            velocity.x += float(h) * kDashPush;
            swim.dashAngle = h > 0 ? 0.0f : 180.0f;
        } else if (v != 0) {
            velocity.y += float(v) * kDashPush;
            swim.dashAngle = v < 0 ? 90.0f : 270.0f;
        } else if (action == HERO_SWIM) {
            swim.dashAngle = 270.0f;
        } else {
            // With no direction given the dash goes up. Dash angles are in degrees: 0 right, 90
            // up, 180 left, 270 down.
            velocity.y -= kDashPush;
            swim.dashAngle = 90.0f;
        }
    } else {
        swim.dashAngle = 0.0f;
        SetAnimSpeed(1.0f);
    }

    if (action == HERO_SWIM_IDLE)
        StartLoopSound(waterIdleLoop);
    else
        StopLoopSound(waterIdleLoop);

    if (action == HERO_SWIM_IDLE || action == HERO_SWIM_IDLE_IN) {
        view.cameraHoldX = 1;
        view.cameraLookY = v;
    } else {
        view.cameraLookY = 0;
    }
    view.cameraLookX = land.facing == 0 ? 1 : -1;
}

// ---- water effects

namespace {

constexpr float kEffectWaterLine = 32.0f;

}  // namespace

// Drops spring from a line as wide as the hero's box at the water line. A preset that finds no
// free emitter is skipped; the sound plays regardless.
void cHero::WaterSplash()
{
    cParticleSystem* system = WorldParticles();
    if (system != nullptr) {
        cEmitterArea line;
        line.SetSegment(x + boxX, kEffectWaterLine, boxWidth, 0.0f);
        cEmitterArea spray;
        spray.SetRing(0.0f, -3.0f, 0.0f, 1.5f, 1.0f, 1.0f);
        const struct {
            int preset;
            float rate;
        } drops[] = {{2, 40.0f}, {3, 50.0f}};
        for (const auto& drop : drops)
            if (cParticleEmitter* emitter = system->FindFreeEmitter())
                emitter->Start(200, line, spray, drop.rate, gBuiltinParticlePresets[drop.preset], 200, 600, 0);
    }
    PlaySound("HERO_WATER_DROP");
}

// Cuts the box to its part under the water line: 20 to 60 becomes 32 to 60, while 0 to 30 gives
// false. On false the outputs are already written but uncut, so they must not be used.
bool cHero::WaterBox(float& left, float& top, float& right, float& bottom) const
{
    left = x + boxX;
    top = y + boxY;
    right = left + boxWidth;
    bottom = top + boxHeight;
    if (LevelFlags() & LEVEL_WATER_SURFACE) {
        if (bottom < kEffectWaterLine)
            return false;
        top = std::max(top, kEffectWaterLine);
    }
    return true;
}

void cHero::EmitInBox(std::initializer_list<HeroEmitter> which)
{
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!WaterBox(left, top, right, bottom))
        return;
    for (HeroEmitter e : which) {
        cParticleEmitter& emitter = emitters[e];
        if (emitter.System() == nullptr)
            continue;
        cEmitterArea area = emitter.PositionArea();
        // The area is moved before the update so that new bubbles start at the hero's present
        // place.
        emitter.SetPositionArea(area.SetRect(left, top, right, bottom));
        emitter.Update();
    }
}

void cHero::EmitSwimTrail()
{
    if (swim.waterAttackTimer > kDashTicks)
        EmitInBox({EMITTER_DASH_BUBBLES_1, EMITTER_DASH_BUBBLES_2, EMITTER_DASH_BUBBLES_3});
    else
        EmitInBox({EMITTER_SWIM_TRAIL_1, EMITTER_SWIM_TRAIL_2});
}

void cHero::EmitDashBubbles()
{
    EmitInBox({EMITTER_DASH_BUBBLES_1, EMITTER_DASH_BUBBLES_2, EMITTER_DASH_BUBBLES_3});
}

void cHero::EmitIdleBubbles()
{
    const float top = y + boxY;
    // Unlike WaterBox, this does not cut: once the top of the box is above the water line there
    // are no idle bubbles at all.
    if ((LevelFlags() & LEVEL_WATER_SURFACE) && top < kEffectWaterLine)
        return;
    for (HeroEmitter e : {EMITTER_IDLE_BUBBLES_1, EMITTER_IDLE_BUBBLES_2}) {
        cParticleEmitter& emitter = emitters[e];
        if (emitter.System() == nullptr)
            continue;
        cEmitterArea area = emitter.PositionArea();
        emitter.SetPositionArea(area.SetRing(x + boxX + boxWidth / 2, top, 0.0f, 2.0f, 1.0f, 1.0f));
        emitter.Update();
    }
}

// The dash outranks speed, and speed outranks resting, so one kind of bubbles is fed per call. The
// splash relies on UpdateSwim having moved inWater to wasInWater beforehand.
void cHero::UpdateWaterEffects()
{
    if (!IsInWater())
        return;
    if (swim.waterAttackTimer > kDashTicks)
        EmitDashBubbles();
    else if (std::fabs(velocity.x) > 0.1f)
        EmitSwimTrail();
    else
        EmitIdleBubbles();
    if (!swim.wasInWater)
        WaterSplash();
}
