// The hero meeting the level: object contacts (the exit gate, lose
// triggers, bubble sources, objects to grab, barrels and bullets to kick),
// terrain and object collisions (floors, press units, elevators, dusty and
// icy ground, edges of breakable objects, ropes bouncing off walls) and
// impacts (pushes and damage).
#include <cmath>

#include "game/hero/hero.hpp"
#include "game/hero/hero_links.hpp"
#include "game/world/context.hpp"
#include "game/world/world.hpp"

namespace {

// Terrain segment flags the hero reacts to.
constexpr uint8_t kSegmentDusty = 0x02;
constexpr uint8_t kSegmentIce = 0x04;

// An elevator wider than this carries a running hero.
constexpr float kWideElevatorWidth = 300.0f;
// A breakable surface breaks only when hit faster than this along its normal.
constexpr float kBreakingSpeed = -4.0f;
// A swinging rope faster than this knocks audibly against the terrain.
constexpr float kAudibleRopeSwing = 0.0094247786f;

int16_t TypeOf(const cInstance* object)
{
    return object != nullptr && object->GetProto() != nullptr ? object->GetProto()->type : 0;
}

}  // namespace

void cHero::OnContact(cInstance* other)
{
    cContext* context = Context();
    switch (TypeOf(other)) {
    case kTypeEntrance:
        if (life.winState == WIN_NONE) {
            if (context != nullptr)
                context->SetReachedExit(other);
            life.winState = WIN_WAITING;
            ResetScale();
        }
        return;
    case kTypeLoseTrigger:
        // A hero who has won (the gate touched, the items gathered) keeps
        // the win: the lose area only stops his fall.
        if (life.winState != WIN_NONE) {
            life.caughtWinning = 1;
            velocity = vec2{0.0f, 0.0f};
            return;
        }
        if (life.deathState == DEATH_NONE) {
            life.deathState = DEATH_LOST;
            ReportLifeLost();
            if (context != nullptr)
                context->SetPlayEnded(true);
        }
        return;
    case kTypeBubbleSource:
        swim.airRefilled = 1;
        if (context != nullptr)
            context->SetAir(context->GetAir() + 100.0f);
        return;
    case kTypeRollingBarell:
        if (auto* barrel = dynamic_cast<cHeroRollable*>(other); barrel != nullptr && !barrel->IsRolling()) {
            barrel->Kick(this);
            if (land.impulseState <= 0) {
                PlayAction(HERO_KICK, false);
                PlaySound("HERO_KICK");
            }
        }
        break;
    default:
        if (OfferGrabCandidate(other))
            return;
        break;
    }
    if (TypeOf(other) == kTypeBullet)
        KickBullet(other);
}

void cHero::KickBullet(cInstance* other)
{
    auto* bullet = dynamic_cast<cHeroKickable*>(other);
    cKinematic* body = other->AsKinematic();
    if (bullet == nullptr || body == nullptr || bullet->IsOwnedBy(this))
        return;
    if (!(bullet->GetBulletFlags() & kBulletKickableFromAbove) || !(bullet->GetVerticalAcceleration() > 0.0f) ||
        swim.kickCooldown > 0)
        return;
    const float d = other->GetCenter().x - GetCenter().x;
    const float dir = d > 0.0f ? 1.0f : d < 0.0f ? -1.0f : 0.0f;
    bullet->SetBulletFlags(uint16_t(bullet->GetBulletFlags() | kBulletKicked));
    const float speed = std::fabs(velocity.x) + 5.0f;
    body->velocity.x += dir * speed;
    body->velocity.y -= 5.0f;
    body->SetSurfaceResponse(1.0f, 0.7f);
    swim.kickCooldown = kHeroKickCooldown;
    if (land.impulseState <= 0) {
        PlayAction(HERO_KICK, false);
        PlaySound("HERO_KICK");
    }
}

void cHero::OnCollide(cContact* contact, vec2* position, vec2* newVelocity)
{
    if (contact->segment != nullptr && (contact->segment->flags & SEGMENT_SWITCHABLE))
        HitSegmentOwner(*contact);
    if (contact->normal.y < -0.2f)
        land.airtimeTicks = 0;

    cInstance* object = contact->object;
    if (TypeOf(object) == kTypePressUnit) {
        // A press that is already hurting the hero, or one it cannot hurt,
        // moves nothing; one that overlaps the hero hurts it at the end of
        // the tick and moves nothing either.
        if (life.invulnerableTicks > 0 || life.pendingDamageSource.Get() != nullptr)
            return;
        if (contact->t < 0.0f) {
            life.pendingDamage = -1.0f;
            life.pendingDamageSource.Set(object);
            return;
        }
    }

    cKinematic::OnCollide(contact, position, newVelocity);

    if (object != nullptr) {
        if (TypeOf(object) == kTypeElevator) {
            land.onElevator = 1;
            if (object->GetWidth() > kWideElevatorWidth)
                land.onWideElevator = 1;
        }
    } else if (contact->segment != nullptr) {
        if (contact->segment->flags & kSegmentDusty)
            land.onDustySurface = 1;
        if (contact->segment->flags & kSegmentIce)
            land.onIce = 1;
        BounceRope();
    }
}

void cHero::BounceRope()
{
    auto* stair = dynamic_cast<cHeroStair*>(ride.attachedObject.Get());
    if (stair == nullptr || (stair->GetPathFlags() & kHeroPathStatic))
        return;
    // The swing, or the slide on a sloped rope, bounces back off the terrain.
    if ((stair->GetPathFlags() & kHeroPathSwinging) && std::fabs(rope.swing) > kAudibleRopeSwing)
        PlaySound("HERO_LAND");
    rope.swing = -rope.swing * 0.5f;
}

void cHero::HitSegmentOwner(const cContact& contact)
{
    if (world == nullptr || contact.segment == nullptr)
        return;
    const cCollisionSegment& s = *contact.segment;
    cInstance* owner = FindSegmentOwner(s.x0, s.y0, s.x1, s.y1, world);
    if (owner == nullptr)
        return;
    if (TypeOf(owner) == kTypeDestroySurface &&
        !(velocity.x * contact.normal.x + velocity.y * contact.normal.y < kBreakingSpeed))
        return;
    owner->OnImpact(0.0f, this, vec2{0, 0}, 1);
}

bool cHero::OnImpact(float amount, cInstance* source, const vec2& impulse, uint8_t /*flag*/)
{
    cContext* context = Context();
    if (amount < 0.0f && life.invulnerableTicks > 0)
        return false;
    if (life.deathState != DEATH_NONE || life.winState != WIN_NONE)
        return false;
    if (TypeOf(source) == kTypeSpike && context != nullptr && context->HasBoots()) {
        if (auto* hazard = dynamic_cast<cHeroHazard*>(source); hazard != nullptr && hazard->IsFlame())
            return false;
    }
    velocity.x += impulse.x;
    velocity.y += impulse.y;
    if (amount >= 0.0f)
        return true;

    PlaySound("HERO_DAMAGE");
    if (gGodMode)
        amount = 0.0f;
    life.invulnerableTicks = kHeroInvulnerableTicks;
    life.blinkPhase = 5;
    life.hurt = 1;
    if (context != nullptr) {
        context->AddHealth(amount);
        if (context->GetHealth() <= 0.0f) {
            life.deathState = DEATH_DYING;
            ResetScale();
        }
    }
    return true;
}
