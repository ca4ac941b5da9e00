// cRollingItem: rolling, resting, breaking, dust and drawing.
#include "game/objects/rolling_item.hpp"

#include <cmath>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/emitter_area.hpp"
#include "game/hero/hero.hpp"
#include "game/world/context.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kTwoPi = 6.2831855f;
// Ticks without a standing contact after which the item counts as airborne.
constexpr uint32_t kAirborneTicks = 7;
// Below this speed a rolling item counts as still.
constexpr float kStillSpeed = 0.001f;
// A resting item set moving faster than this starts rolling.
constexpr float kStartRollingSpeed = 5.0f;
// The sprite turns by at most this many degrees per tick.
constexpr float kMaxRollDegrees = 40.0f;
constexpr float kFullRollSpeed = 15.0f;
constexpr float kGravity = 0.3f;
// A kick pushes for 300 ms with 0.2 per tick at its end.
constexpr uint32_t kKickDurationMs = 300;
constexpr float kKickPush = 0.2f;
// Terrain segment flag of dusty ground.
constexpr uint8_t kSegmentDusty = 0x2;

// The dust presets of the level's stage: the trail and the landing burst.
constexpr int kTrailDust = 40, kLandingDust = 41;

}  // namespace

cRollingItem::cRollingItem()
{
    collisionCategory = kRollingItemCategory;
    mask = kRollingItemContactMask;
    responseMask = kRollingItemCollisionMask;
    mass = 1000.0f;
    outOfRangeLimit = 700;
}

cRollingItem::~cRollingItem() { StopLoopSound(rollLoop); }

void cRollingItem::TakeLoopSound(const char* name)
{
    // Meant for the constructors of the kinds, each with its own loop name; a name the table lacks
    // leaves the entry null.
    SoundEntry* entry = FindSound(gGameSoundTable.get(), name);
    rollLoop.entry = entry != nullptr ? PickSoundVariant(entry) : nullptr;
}

cParticleSystem* cRollingItem::WorldParticles() const
{
    // Null without a world, without particles, or when the particle object is of another type, so
    // callers have to test the result.
    return world != nullptr ? dynamic_cast<cParticleSystem*>(world->GetParticles()) : nullptr;
}

bool cRollingItem::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId != PROP_ROLLING_ITEM_KIND)
        return cKinematic::Transfer(propertyId, read, text, buffer, typeCode);
    TransferByte(read, text, buffer, kind);
    return true;
}

void cRollingItem::Init()
{
    cKinematic::Init();
    rollAngle = kTwoPi * float(NextRandom(gRandomState, 32768)) / 32768.0f;
    const cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    const cParticlePreset* preset = BuiltinPreset(StageDustPreset(context != nullptr ? context->GetStage() : 0, kTrailDust));
    cParticleSystem* system = WorldParticles();
    // Without a preset or a system the emitter is never started, which is why EmitDust tests it
    // before each use.
    if (preset == nullptr || system == nullptr)
        return;
    cEmitterArea spray;
    // Positive y points down, as gravity shows, so a ring centred on -0.5 sends the dust upwards.
    spray.SetRing(0.0f, -0.5f, 0.0f, 0.25f, 1.0f, 1.0f);
    dust.Start(-1, BottomEdge(), spray, 35.0f, preset, 500, 500, 0);
    dust.SetSystem(system);
}

void cRollingItem::Stop()
{
    velocity = vec2{0, 0};
    speed = 0.0f;
    rolling = 0;
    // Nothing else puts restTimer back to 0, so stillness gathered in one run cannot shorten the
    // next one after a Reset.
    pushTimer = restTimer = pushDuration = 0;
    pushVector = vec2{0, 0};
    onGround = airborne = wasAirborne = 0;
    ticksSinceStanding = 0;
}

// The push timer is not rewound here. An item at rest has it at 0, because it advances only while
// rolling and Stop clears it together with the rolling flag, so a timed push given at rest runs
// from its beginning.
void cRollingItem::ApplyImpulse(const vec2& push, uint32_t durationMs)
{
    rolling = 1;
    pushDuration = durationMs;
    if (durationMs != 0) {
        pushVector = push;
    } else {
        velocity.x += push.x;
        velocity.y += push.y;
    }
    PlayObjectLoopSound(this, rollLoop, 1.0f);
}

void cRollingItem::Kick(cHero* hero)
{
    if (hero == nullptr)
        return;
    // The sign tells the hero's side: a hero centred at 90 and an item at 100 give dx = -10, so
    // the push is +0.2, to the right.
    const float dx = hero->GetCenter().x - GetCenter().x;
    if (std::fabs(dx) <= 1.0f)
        return;
    ApplyImpulse(vec2{dx < 0.0f ? kKickPush : -kKickPush, 0.0f}, kKickDurationMs);
}

bool cRollingItem::IsMovingTowards(cInstance* other)
{
    const vec2 c = other->GetCenter();
    return (c.x - x) * velocity.x + (c.y - y) * velocity.y > 0.0f;
}

// ---- per tick

void cRollingItem::Update()
{
    cKinematic::Update();

    wasAirborne = airborne;
    // Losing contact takes several ticks to count, so short bounces do not make the item airborne,
    // while a single standing contact ends the state at once.
    if (!airborne && ticksSinceStanding >= kAirborneTicks)
        airborne = 1;
    else if (airborne && ticksSinceStanding == 0)
        airborne = 0;

    // Taken before this tick's push, drag and gravity, so the tests below judge the velocity that
    // the last move left behind.
    const float s = Vec2Length(velocity);
    if (rolling) {
        // The push grows from 0 over its duration.
        if (pushTimer < pushDuration) {
            // The test above also keeps a duration of 0 away from this division. A kick of 300 ms
            // takes 30 ticks with shares 0, 1/30 up to 29/30, which add up to 14.5; at 0.2 each,
            // it gives about 2.9 of speed in all.
            const float share = float(pushTimer) / float(pushDuration);
            velocity.x += pushVector.x * share;
            velocity.y += pushVector.y * share;
        }
        speed = s;
        UpdateObjectLoopSound(this, rollLoop, 1.0f);
        pushTimer += 10;
        if (speed < kStillSpeed) {
            // A slow start must not silence the loop: it is stopped only once the push has run its
            // full time.
            if (pushTimer > pushDuration)
                StopLoopSound(rollLoop);
            // Never reset while rolling: stillness adds up.
            if (restTimer >= kRollingItemRestMs) {
                // Twenty still ticks bring restTimer to 200 and the next still one breaks the
                // item. Destroy is virtual, so the kind's own effects start here, before the item
                // is disabled; the return skips gravity and dust for an item that is gone.
                Destroy();
                flags &= uint16_t(~INSTANCE_ENABLED);
                return;
            }
            restTimer += 10;
        }
    } else {
        // Drag applies only while the item is not rolling; taken alone, 2% per tick halves the
        // speed in about 34 ticks.
        velocity.x *= 0.98f;
        velocity.y *= 0.98f;
        if (s > kStartRollingSpeed)
            ApplyImpulse(vec2{0, 0}, 0);
    }

    // The turn is proportional to the horizontal speed up to the cap: a velocity.x of 3 turns the
    // sprite by 8 degrees, and 15 or more by 40. Moving right lowers the angle.
    if (std::fabs(velocity.x) < kFullRollSpeed)
        rollAngle -= velocity.x * kMaxRollDegrees / kFullRollSpeed;
    else
        rollAngle -= velocity.x > 0.0f ? kMaxRollDegrees : -kMaxRollDegrees;

    // Far above the stillness limit of 0.001, so an item lying on the ground counts as still only
    // if its collisions have taken this out of the velocity before the next Update.
    velocity.y += kGravity;

    if (onGround) {
        // True for the one tick in which the airborne flag has just been cleared; the burst then
        // takes the place of the trail.
        if (!airborne && velocity.y >= 0.0f && wasAirborne)
            LandingDust();
        else if (std::fabs(velocity.x) > 0.001f)
            EmitDust();
    }
}

void cRollingItem::PostUpdate()
{
    // Has to run after Update and before the collisions of the next move: those set the count back
    // to 0 and raise the ground flag, and the following Update reads both.
    ticksSinceStanding += 1;
    onGround = 0;
}

void cRollingItem::OnCollide(cContact* contact, vec2* position, vec2* newVelocity)
{
    cKinematic::OnCollide(contact, position, newVelocity);
    if (contact == nullptr)
        return;
    // Up is negative y, so this accepts surfaces that face upwards, even steep ones, while a
    // vertical wall with normal.y = 0 does not count as standing.
    if (contact->normal.y < -0.2f)
        ticksSinceStanding = 0;
    if (contact->object == nullptr && contact->segment != nullptr && (contact->segment->flags & kSegmentDusty))
        onGround = 1;
}

void cRollingItem::Activate()
{
    Reset();
    if (rolling)
        StartLoopSound(rollLoop);
}

void cRollingItem::Deactivate()
{
    if (rolling)
        flags &= uint16_t(~INSTANCE_ENABLED);
    StopLoopSound(rollLoop);
}

void cRollingItem::Reset()
{
    cKinematic::Reset();
    Stop();
}

// Leaves the enabled flag to Update. An override has to call this one, or the loop is not stopped
// by the break.
void cRollingItem::Destroy() { StopLoopSound(rollLoop); }

// ---- dust

cEmitterArea cRollingItem::BottomEdge() const
{
    cEmitterArea edge;
    edge.SetSegment(x + boxX, y + boxY + boxHeight, boxWidth, 0.0f);
    return edge;
}

void cRollingItem::EmitDust()
{
    if (!dust.IsActive() || dust.System() == nullptr)
        return;
    dust.SetPositionArea(BottomEdge());
    dust.SetVelocity(0.0f, 0.0f);
    dust.Update();
}

void cRollingItem::LandingDust()
{
    cParticleSystem* system = WorldParticles();
    const cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    const cParticlePreset* preset = BuiltinPreset(StageDustPreset(context != nullptr ? context->GetStage() : 0, kLandingDust));
    // The burst borrows an emitter from the world's system, so the item's own trail emitter keeps
    // its settings; when none is free, the landing raises no burst.
    cParticleEmitter* burst = system != nullptr ? system->FindFreeEmitter() : nullptr;
    if (burst == nullptr || preset == nullptr)
        return;
    cEmitterArea spray;
    spray.SetRing(0.0f, -0.5f, 0.0f, 0.5f, 5.0f, 1.0f);
    burst->Start(0, BottomEdge(), spray, 10.0f, preset, 500, 250, 0);
}

// ---- drawing

void cRollingItem::Draw()
{
    // The instance's own quad drawing, turned by the roll angle.
    const float placed = rotation;
    rotation = rollAngle;
    cInstance::Draw();
    // The roll angle is only lent to the drawing; the placed rotation has to be back before other
    // code reads it.
    rotation = placed;
}
