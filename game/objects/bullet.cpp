// cBullet: flight, bounces, explosions, hits and drawing.
#include "game/objects/bullet.hpp"

#include <cmath>

#include "framework/graphics/image.hpp"
#include "game/effects/explosion.hpp"
#include "game/world/world.hpp"

namespace {

// Spinning stops once the bounce has died down to this.
constexpr float kSpinMinBounce = 0.1f;
// Landings play the bounce sound above this bounce, and raise the landing
// explosion above the next.
constexpr float kBounceSoundMin = 0.2f;
constexpr float kLandingExplosionMin = 0.5f;

}  // namespace

cBullet::cBullet()
{
    collisionCategory = kBulletCategory;
    mask = kBulletContactMask;
    responseMask = kBulletCollisionMask;
    mass = 0.0f;
    bounce = 1.0f;
    friction = 0.0f;
    // The size comes from SetScale, never from an animation.
    boxFollowsAnimation = 0;
}

// The loop is a member, so it has to be stopped before its storage goes away.
cBullet::~cBullet() { StopLoopSound(flightLoop); }

std::unique_ptr<cInstance> cBullet::Create() { return std::make_unique<cBullet>(); }

void cBullet::SetFlags(cBullet* bullet, uint16_t flags)
{
    bullet->bulletFlags = flags;
    // Replaces the whole word rather than adding to it, so a caller changing one flag must pass
    // the others along. Both masks are rewritten on each call to keep them in step with the flags.
    if (flags & (BULLET_KICKED | BULLET_THROUGH_TERRAIN)) {
        bullet->mask = kBulletThroughContactMask;
        bullet->responseMask = 0;
    } else {
        bullet->mask = kBulletContactMask;
        bullet->responseMask = kBulletCollisionMask;
    }
}

bool cBullet::IsOwnedBy(const cInstance* object)
{
    return object != nullptr && (owner1.Get() == object || owner2.Get() == object);
}

cParticleSystem* cBullet::WorldParticles() const
{
    return world != nullptr ? dynamic_cast<cParticleSystem*>(world->GetParticles()) : nullptr;
}

void cBullet::StopFlightLoop() { StopLoopSound(flightLoop); }

cParticleEmitter* cBullet::TakeTrail()
{
    if (trailCount != 0)
        return nullptr;
    trailCount = 1;
    return &trail;
}

// ---- set-up by the launcher

void cBullet::Init()
{
    if (HasFlag(INSTANCE_SPAWNED)) {
        protoCopy.flags |= 0xF;
        flags |= INSTANCE_ENABLED | INSTANCE_ACTIVE;
    }
    InitAtPosition();
}

void cBullet::SetScale(float scaleX, float scaleY)
{
    // The image size is taken only while both sizes are still -1, so the image or SetImageSize
    // must come before the first call.
    if (imageWidth == -1.0f && imageHeight == -1.0f && protoCopy.image != nullptr) {
        imageWidth = float(protoCopy.image->GetCelWidth());
        imageHeight = float(protoCopy.image->GetCelHeight());
    }
    width = imageWidth * scaleX;
    height = imageHeight * scaleY;
    // The pivot stays at the object's position: a 32 pixel wide image at scale 2 with pivot 4
    // gives width 64 and offset 8 - 32 = -24.
    offsetX = pivotX * scaleX - width / 2.0f;
    offsetY = pivotY * scaleY - height / 2.0f;
    boxX = offsetX;
    boxY = offsetY;
    boxWidth = width;
    boxHeight = height;
    UpdateBounds();
}

void cBullet::SetLoopSound(const std::string& name)
{
    SoundEntry* entry = name.empty() ? nullptr : FindSound(gGameSoundTable.get(), name);
    flightLoop.entry = entry != nullptr ? PickSoundVariant(entry) : nullptr;
    PlayObjectLoopSound(this, flightLoop, 1.0f);
}

// ---- per tick

void cBullet::Update()
{
    cKinematic::Update();

    if ((bulletFlags & BULLET_THROUGH_TERRAIN) && (bulletFlags & BULLET_SURFACING) && boxWidth > 0.0f &&
        boxHeight > 0.0f && world != nullptr) {
        // Still inside terrain or an elevator while the box swept over itself
        // touches one.
        const float left = x + boxX, top = y + boxY;
        cContact hit;
        if (!SweepAndCollide(hit, {left, top}, {left + boxWidth, top}, {0.0f, boxHeight}, kBulletCollisionMask, this,
                             false, *world, true)) {
            // Same masks as SetFlags gives a projectile that collides. The surfacing flag stays
            // set but does nothing without the through-terrain flag.
            bulletFlags &= uint16_t(~BULLET_THROUGH_TERRAIN);
            mask = kBulletContactMask;
            responseMask = kBulletCollisionMask;
        }
    }

    if (bulletFlags & BULLET_KICKED) {
        vec2 min, max;
        GetBounds(min, max);
        // Without a world it counts as out of view. The launcher is not told of this removal,
        // since only Explode does that.
        if (world == nullptr || !RectIntersectsView(world, min, max)) {
            flags &= uint16_t(~INSTANCE_ENABLED);
            StopFlightLoop();
            return;
        }
    }

    // With the default decay of 0.75 and a starting bounce of 1, eight decayed contacts leave
    // 0.1001 and still spin; the ninth leaves 0.075 and stops it.
    if ((bulletFlags & BULLET_SPIN) && bounce > kSpinMinBounce)
        angle += spin * bounce;

    UpdateObjectLoopSound(this, flightLoop, 1.0f);

    // The pull is added before the damping, so the speed settles: pull 2 and damping 0.5 approach
    // 2 per update.
    velocity.x = (velocity.x + accelerationX) * dampingX;
    velocity.y = (velocity.y + accelerationY) * dampingY;

    // Contacts were counted by OnCollide since the last update. The landing damping applies once
    // here, however many there were.
    if (contacts > 0) {
        StopFlightLoop();
        velocity.x *= landingDampingX;
        velocity.y *= landingDampingY;
        // OnCollide has already decayed the bounce: with one contact per landing, start 1 and
        // decay 0.75, the first five landings sound (down to 0.237) and the first two (0.75,
        // 0.5625) raise the explosion.
        if (!soundName.empty() && bounce > kBounceSoundMin)
            PlayObjectSound(this, soundName, bounce);
        if (bounce > kLandingExplosionMin)
            SpawnExplosion(landingExplosion, this, WorldParticles());
    }

    // Once exploded the projectile does nothing more.
    if (bulletFlags & BULLET_TIMED) {
        // The age is compared before it advances.
        if (explodeTime > 0 && age > uint32_t(explodeTime)) {
            Explode();
            return;
        }
        // Each update counts as 10 ms. As the test precedes the step, an explode time of 500 fires
        // in the 52nd update, when the age reads 510.
        age += 10;
    }
    if (contacts > 0) {
        // Works without the timed flag. The time is not reset between landings, so separate
        // contacts add up.
        if (explodeTime > 0 && contactTime > explodeTime) {
            Explode();
            return;
        }
        contactTime += 10;
    }

    // Cleared only after both uses above, so the next update sees just the contacts made in
    // between.
    contacts = 0;

    // Caps the speed after pull and damping, keeping the direction: (6, 8) with a cap of 5 becomes
    // (3, 4).
    if (maxSpeed > 0.0f) {
        const float speed = Vec2Length(velocity);
        if (speed > maxSpeed) {
            velocity.x = velocity.x * maxSpeed / speed;
            velocity.y = velocity.y * maxSpeed / speed;
        }
    }

    if (trailCount > 0 && trail.IsActive()) {
        trail.SetPosition(x, y);
        trail.Update();
    }
}

void cBullet::Advance()
{
    cKinematic::Advance();
    // Once an owner is disabled its handle is emptied, and IsOwnedBy no longer matches it.
    for (cObjectHandle* owner : {&owner1, &owner2})
        if (cInstance* object = owner->Get(); object != nullptr && !object->HasFlag(INSTANCE_ENABLED))
            owner->Clear();
}

void cBullet::OnCollide(cContact* contact, vec2* position, vec2* newVelocity)
{
    cKinematic::OnCollide(contact, position, newVelocity);
    if (exploded)
        return;
    // Decays per contact, not per update: two contacts before the next update take a bounce of 1
    // to 0.5625.
    if (bulletFlags & BULLET_BOUNCE_DECAY)
        bounce *= bounceDecay;
    contacts = uint8_t(contacts + 1);
    if (bulletFlags & BULLET_EXPLODE_ON_LAND)
        Explode();
}

void cBullet::OnContact(cInstance* other)
{
    if (exploded || other == nullptr || IsOwnedBy(other))
        return;
    vec2 origin, size;
    if (bulletFlags & BULLET_STEP_ON) {
        other->GetLocalBox(origin, size);
        // Smaller y is higher: an object whose top is at 80 is spared by a projectile whose box
        // top is at 100.
        const float otherTop = other->GetPosition().y + origin.y;
        if (otherTop < y + boxY)
            return;
    }
    const vec2 from = GetCenter(), to = other->GetCenter();
    const vec2 d{to.x - from.x, to.y - from.y};
    vec2 knock{d.x * knockBackX, d.y * knockBackY};
    // Dividing by the distance leaves only the direction scaled by the knock-back: d (3, 4) with
    // knock-back 10 on both axes gives (6, 8).
    Vec2DivScalar(knock, Vec2Length(d));
    other->OnImpact(-1.0f, this, knock, 1);
}

void cBullet::Explode()
{
    if (exploded)
        return;
    // Set before anything else is called, so a nested call returns at once and the launcher is
    // told a single time.
    exploded = 1;
    if (!soundName.empty())
        PlayObjectSound(this, soundName, 1.0f);
    SpawnExplosion(hitExplosion, this, WorldParticles());
    flags &= uint16_t(~INSTANCE_ENABLED);
    StopFlightLoop();
    // Told last, when the projectile is already disabled and silent. The handle yields null if the
    // launcher has gone.
    if (cInstance* told = launcher.Get())
        told->OnProjectileDone(this);
}

void cBullet::GetBounds(vec2& min, vec2& max)
{
    min = {x + offsetX, y + offsetY};
    max = {min.x + width, min.y + height};
}

void cBullet::Deactivate()
{
    if (bulletFlags & BULLET_KEEP_OUT_OF_RANGE)
        return;
    // Removed quietly: no explosion, and the launcher hears nothing.
    flags &= uint16_t(~INSTANCE_ENABLED);
    StopFlightLoop();
}

void cBullet::Reset() {}

// ---- drawing

void cBullet::Draw()
{
    // The instance's own drawing: frame 0, turned by the angle (tiled ones
    // are never turned).
    const float placed = rotation;
    const uint8_t cel = protoCopy.cel;
    // The drawn turn and frame 0 are lent to the base drawing, then both fields are put back so
    // the placed values survive.
    rotation = angle;
    protoCopy.cel = 0;
    cInstance::Draw();
    rotation = placed;
    protoCopy.cel = cel;
}
