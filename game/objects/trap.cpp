// cTrap: the pauses, charge, trigger, shake and launch of its projectile,
// bursts and reloads.
#include "game/objects/trap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/graphics/image.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/bullet.hpp"
#include "game/objects/preset_ini.hpp"
#include "game/world/context.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

// A launched projectile stays this many ticks after leaving the view.
constexpr uint16_t kLaunchedOutOfRangeLimit = 300;
// Icicle traps hang their projectile from the centre downward.
constexpr uint8_t kIcicleKind = 4;
// A spinning projectile starts between 90 and 180 degrees at this spin.
constexpr float kLaunchSpin = 20.0f;
// Trails start after this delay and spread over this ring.
constexpr int32_t kTrailDelayMs = 200;
constexpr float kTrailRadius = 8.0f;

// What a launch adds by kind: a particle trail (preset slot, rate per
// second, lifetime and its range) and the explosion kinds; 0 leaves the
// projectile's own value.
struct TrapLaunch {
    // Being -1 rather than 0 matters: a row left out of the table would be zero-filled and ask for
    // a trail with preset 0.
    int preset;  // -1 no trail
    float rate;
    int32_t lifetime, lifetimeRange;
    uint8_t landingExplosion, hitExplosion;
};

// Indexed by the trap's kind, so the rows must keep the order of kTrapKindSections. Row 1, for
// example, has no trail, sets landing explosion 8 and leaves the hit explosion alone.
const TrapLaunch kTrapLaunches[kTrapKindCount] = {
    {78, 30.0f, 300, 100, 0, 9},   // acid
    {-1, 0.0f, 0, 0, 8, 0},        // forest cone
    {-1, 0.0f, 0, 0, 0, 7},        // lava cone
    {67, 30.0f, 300, 100, 0, 5},   // lava volcano
    {-1, 0.0f, 0, 0, 0, 6},        // icicle
    {-1, 0.0f, 0, 0, 0, 0},        // snow volcano
    {-1, 0.0f, 0, 0, 0, 0},        // bullet
    {79, 70.0f, 200, 200, 0, 10},  // cactus
};

// The next value of a linear generator state: the state shifted right by
// 16 (a signed value from -32768 to 32767).
int32_t NextSigned(int32_t& state)
{
    // The arithmetic is unsigned because the product overflows, which is undefined for signed
    // integers. From state 0 the new state is 2531011 and the result 38.
    state = int32_t(uint32_t(state) * 214013u + 2531011u);
    return state >> 16;
}

bool IsLive(cInstance* object) { return object != nullptr && object->HasFlag(INSTANCE_ENABLED); }

}  // namespace

// These strings are the section keys looked up in the INI file, so their spelling has to match it,
// and a name's position is the kind number.
const char* const kTrapKindSections[kTrapKindCount] = {"acid",         "forest_cone", "lava_cone", "lava_volcano",
                                                       "icecle",       "snow_volcano", "bullet",   "kaktus"};

cTrap::cTrap() = default;

std::unique_ptr<cInstance> cTrap::Create() { return std::make_unique<cTrap>(); }

// Values are kept in the units of the map: speeds, accelerations and spreads are divided by 100
// where they are handed to the projectile, not here. The kind is stored unchecked, so code that
// indexes a table with it tests the range first.
bool cTrap::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_TRAP_ACCELERATION_X: TransferI16(read, text, buffer, accelerationX); return true;
    case PROP_TRAP_ACCELERATION_Y: TransferI16(read, text, buffer, accelerationY); return true;
    case PROP_TRAP_MAX_SPEED: TransferI16(read, text, buffer, maxSpeed); return true;
    case PROP_TRAP_LAUNCH_VELOCITY_X: TransferI16(read, text, buffer, launchX); return true;
    case PROP_TRAP_LAUNCH_VELOCITY_Y: TransferI16(read, text, buffer, launchY); return true;
    case PROP_TRAP_SHAKE_AMPLITUDE_X: TransferI16(read, text, buffer, shakeX); return true;
    case PROP_TRAP_SHAKE_AMPLITUDE_Y: TransferI16(read, text, buffer, shakeY); return true;
    case PROP_TRAP_TRIGGER_DISTANCE_X: TransferI16(read, text, buffer, triggerX); return true;
    case PROP_TRAP_TRIGGER_DISTANCE_Y: TransferI16(read, text, buffer, triggerY); return true;
    case PROP_TRAP_LAUNCH_RANDOM_X: TransferI16(read, text, buffer, randomX); return true;
    case PROP_TRAP_LAUNCH_RANDOM_Y: TransferI16(read, text, buffer, randomY); return true;
    case PROP_TRAP_AUTO_FIRE_TIME: TransferI32(read, text, buffer, autoFireTime); return true;
    case PROP_TRAP_RELOAD_TIME: TransferI32(read, text, buffer, reloadTime); return true;
    case PROP_TRAP_CHARGE_TIME: TransferI32(read, text, buffer, chargeTime); return true;
    case PROP_TRAP_EXPLODE_TIME: TransferI32(read, text, buffer, explodeTime); return true;
    case PROP_TRAP_SHAKE_TIME: TransferI32(read, text, buffer, shakeTime); return true;
    case PROP_TRAP_BURST_COUNT: TransferU16(read, text, buffer, burstCount); return true;
    case PROP_TRAP_LONG_PAUSE: TransferU32(read, text, buffer, longPause); return true;
    case PROP_TRAP_SPIN: TransferByte(read, text, buffer, spinFlag); return true;
    case PROP_TRAP_BOUNCE: TransferByte(read, text, buffer, bounceFlag); return true;
    case PROP_TRAP_KEEP: TransferByte(read, text, buffer, keepFlag); return true;
    case PROP_TRAP_KICKABLE: TransferByte(read, text, buffer, kickableFlag); return true;
    case PROP_TRAP_KIND: TransferByte(read, text, buffer, kind); return true;
    default: return cUnit::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

// The static cast holds because SpawnProjectile stores an object only after a dynamic_cast to
// cBullet, and Advance copies the held handle from this one.
cBullet* cTrap::NewProjectile() const { return static_cast<cBullet*>(newProjectile.Get()); }
cBullet* cTrap::HeldProjectile() const { return static_cast<cBullet*>(heldProjectile.Get()); }

vec2 cTrap::BoxCenter() { return GetCenter(); }

void cTrap::ReadSounds()
{
    if (kind >= kTrapKindCount)
        return;
    const char* section = kTrapKindSections[kind];
    shakeSound = PresetIniName(kTrapIniPath, section, "shake");
    chargeSound = PresetIniName(kTrapIniPath, section, "charge");
    fallSound = PresetIniName(kTrapIniPath, section, "fall");
    landSound = PresetIniName(kTrapIniPath, section, "land");
    startSound = PresetIniName(kTrapIniPath, section, "start");
}

// The handles are emptied before the spawn, which fills newProjectile again. The kind must be
// loaded by now, since it selects the sounds and the projectile's pivot.
void cTrap::Init()
{
    InitAtPosition();
    burstCountdown = burstCount;
    newProjectile.Clear();
    heldProjectile.Clear();
    heldTracked = 0;
    ReadSounds();
    SpawnProjectile();
    state = TRAP_ARMED;
    stateTimer = 0;
    // SpawnProjectile leaves the scale at 0 when there is a charge time. The first projectile
    // skips the charge, so it is brought to full size here.
    if (cBullet* bullet = NewProjectile())
        bullet->SetScale(1.0f, 1.0f);
}

// ---- the projectile

void cTrap::SpawnProjectile()
{
    auto* bullet = dynamic_cast<cBullet*>(SpawnObject(kTypeBullet, world));
    if (bullet == nullptr)
        return;
    bullet->SetDrawLayer(layer);
    uint16_t bulletFlags = BULLET_THROUGH_TERRAIN | BULLET_KEEP_OUT_OF_RANGE;
    if (spinFlag)
        bulletFlags |= BULLET_SPIN;
    // Exactly one of the two landing behaviours is set.
    bulletFlags |= bounceFlag ? BULLET_BOUNCE_DECAY : BULLET_EXPLODE_ON_LAND;
    if (kickableFlag)
        bulletFlags |= BULLET_STEP_ON;
    bullet->SetFlags(bulletFlags);

    if (protoCopy.imageName[0] != '\0' && gImageCache != nullptr) {
        cImageCacheEntry* entry = FindOrLoadImage(gImageCache, protoCopy.imageName, 0);
        bullet->SetProtoImage(entry->image);
        // The row count is written to the image held by the cache entry, so whoever shares that
        // image sees it too. A count of 0 leaves the image as it is.
        if (entry->image != nullptr && protoCopy.celRows != 0)
            entry->image->celRows = protoCopy.celRows;
    }

    vec2 origin, size;
    GetLocalBox(origin, size);
    bullet->SetOutOfRangeLimit(0);
    bullet->SetMaxSpeed(float(maxSpeed) / 100.0f);
    // Acceleration and velocity stay zero while the projectile hangs in the trap; Fire sets both.
    bullet->SetAcceleration(0.0f, 0.0f);
    bullet->SetImageSize(size.x, size.y);
    bullet->SetLauncher(this);
    bullet->velocity = vec2{0, 0};
    const vec2 centre = BoxCenter();
    bullet->SetPosition(centre.x, centre.y);
    if (protoCopy.flags & PROTO_FLIP_X)
        bullet->SetFlip(true);
    if (kind == kIcicleKind) {
        bullet->SetPivot(0.0f, size.y / 2.0f);
    }
    if (chargeTime <= 0)
        bullet->SetScale(1.0f, 1.0f);
    else
        bullet->SetScale(0.0f, 0.0f);
    // The projectile becomes the held one in Advance, so for the rest of this tick HeldProjectile
    // does not return it.
    newProjectile.Set(bullet);
}

// Needs a kind below kTrapKindCount, which Fire checks before calling. The ring is laid around the
// bullet's current position, so the bullet must already be back at the centre.
void cTrap::StartTrail(cBullet* bullet)
{
    const TrapLaunch& launch = kTrapLaunches[kind];
    if (launch.preset < 0)
        return;
    cParticleEmitter* emitter = bullet->TakeTrail();
    auto* system = world != nullptr ? dynamic_cast<cParticleSystem*>(world->GetParticles()) : nullptr;
    if (emitter == nullptr || system == nullptr)
        return;
    cEmitterArea positionArea, velocityArea;
    positionArea.SetRing(bullet->GetX(), bullet->GetY(), 0.0f, kTrailRadius, 1.0f, 1.0f);
    velocityArea.SetRing(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    emitter->SetSystem(system);
    emitter->Start(-1, positionArea, velocityArea, launch.rate, gBuiltinParticlePresets[launch.preset],
                   launch.lifetime, launch.lifetimeRange, kTrailDelayMs);
}

bool cTrap::IsTriggered()
{
    // The timer works without a hero. It counts from arming in steps of 10, so a time of 500 fires
    // at 510, on the 51st update.
    if (autoFireTime > 0 && stateTimer > uint32_t(autoFireTime))
        return true;
    cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    cInstance* hero = context != nullptr ? context->GetHero() : nullptr;
    // With both distances 0 the timer alone can fire the trap. A single 0 has the same effect,
    // because the distances below are not negative and the comparison is strict.
    if ((triggerX == 0 && triggerY == 0) || hero == nullptr)
        return false;
    vec2 origin, size;
    hero->GetLocalBox(origin, size);
    const vec2 at = hero->GetPosition();
    const vec2 centre = BoxCenter();
    // Distances are rounded before the comparison: with a trigger distance of 100, 99.4 becomes 99
    // and fires, while 99.5 becomes 100 and does not.
    const float dx = std::round(std::fabs(at.x + origin.x - centre.x));
    const float dy = std::round(std::fabs(at.y + origin.y - centre.y));
    return dx < float(triggerX) && dy < float(triggerY);
}

void cTrap::Fire()
{
    // Set first, so that the trap leaves the armed or shaking state even when there is no
    // projectile to launch. Reload may replace it further down.
    state = TRAP_FIRED;
    cBullet* bullet = HeldProjectile();
    if (bullet == nullptr)
        return;
    cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    if (spinFlag && context != nullptr) {
        // Masking keeps r between 0 and 32767, so the angle stays below 180; r = 16384 gives 135
        // degrees.
        const int32_t r = NextSigned(context->RandomSeed()) & 0x7FFF;
        bullet->SetAngle(90.0f + 90.0f * float(r) / 32768.0f);
        bullet->SetSpin(kLaunchSpin);
    }
    // The spread is truncated toward zero, so it reaches -random but never
    // +random.
    const int32_t s1 = NextSigned(gRandomState);
    // With launchY -300 and randomY 100 the result runs from -4.0 to -2.01. The product is at most
    // 2^30 in size and fits 32 bits. Y is drawn before x, and swapping them would change which
    // random value each gets.
    bullet->velocity.y = float(launchY + s1 * randomY / 32768) / 100.0f;
    const int32_t s2 = NextSigned(gRandomState);
    bullet->velocity.x = float(launchX + s2 * randomX / 32768) / 100.0f;

    // Undoes the last shake offset before the launch.
    const vec2 centre = BoxCenter();
    bullet->SetPosition(centre.x, centre.y);
    bullet->SetAcceleration(float(accelerationX) / 100.0f, float(accelerationY) / 100.0f);
    bullet->SetExplodeTime(explodeTime);
    bullet->SetOutOfRangeLimit(kLaunchedOutOfRangeLimit);

    // Starts from the flags given at the spawn, so spin, bounce and the rest survive. Staying
    // alive out of range is kept only for a trap with keepFlag set and no reload time.
    uint16_t bulletFlags = bullet->GetBulletFlags();
    if (reloadTime > 0 || keepFlag == 0)
        bulletFlags &= uint16_t(~BULLET_KEEP_OUT_OF_RANGE);
    bulletFlags |= BULLET_SURFACING;
    if (keepFlag == 0)
        bulletFlags |= BULLET_TIMED;
    bullet->SetFlags(bulletFlags);

    bullet->SetLoopSound(fallSound);
    bullet->SetSoundName(landSound);
    if (kind < kTrapKindCount) {
        StartTrail(bullet);
        if (kTrapLaunches[kind].landingExplosion != 0)
            bullet->SetLandingExplosion(kTrapLaunches[kind].landingExplosion);
        if (kTrapLaunches[kind].hitExplosion != 0)
            bullet->SetHitExplosion(kTrapLaunches[kind].hitExplosion);
    }
    // Without keepFlag the trap lets go at launch and its pause starts now, whatever becomes of
    // the projectile. With it the trap stays in TRAP_FIRED until the projectile explodes or
    // disappears.
    if (keepFlag == 0) {
        heldProjectile.Clear();
        heldTracked = 0;
        Reload();
    }
    PlayObjectSound(this, startSound, 1.0f);
}

// ---- the cycle

void cTrap::Reload()
{
    stateTimer = 0;
    // The countdown is tested before it is lowered. With burstCount 2 the first two reloads take
    // it to 1 and 0 with short pauses, and the third finds 0, takes the long pause and restores 2.
    // A burstCount of 0 gives short pauses throughout.
    if (burstCount > 0 && burstCountdown == 0) {
        state = TRAP_LONG_PAUSE;
        burstCountdown = burstCount;
        return;
    }
    if (burstCount > 0)
        --burstCountdown;
    state = TRAP_RELOAD_PAUSE;
}

// Follows SpawnProjectile, which has set the scale to 0; the charge state then grows it.
void cTrap::StartCharge()
{
    state = TRAP_CHARGE;
    stateTimer = 0;
    PlayObjectSound(this, chargeSound, 1.0f);
}

// Clearing heldTracked keeps CheckHeldProjectile from reporting the same loss again on the next
// update. TRAP_DONE has no case in Update, so the trap then stays idle.
void cTrap::ForgetHeldAndReload()
{
    heldProjectile.Clear();
    heldTracked = 0;
    if (reloadTime <= 0)
        state = TRAP_DONE;
    else
        Reload();
}

void cTrap::OnProjectileDone(cInstance* projectile)
{
    // An empty handle also reads null, so a null argument would match it and start a reload. A
    // projectile released at launch matches neither handle and is ignored.
    if (projectile == nullptr)
        return;
    if (projectile == newProjectile.Get())
        newProjectile.Clear();
    if (projectile == heldProjectile.Get())
        ForgetHeldAndReload();
}

void cTrap::CheckHeldProjectile()
{
    // An empty handle alone does not tell a lost projectile from one that was let go; heldTracked
    // does.
    if (heldTracked && !IsLive(heldProjectile.Get()))
        ForgetHeldAndReload();
}

void cTrap::Update()
{
    stateTimer += 10;
    // Runs before held is read and the state is examined, because a lost projectile empties the
    // handle and changes the state for this same update.
    CheckHeldProjectile();
    cBullet* held = HeldProjectile();
    switch (state) {
    case TRAP_LONG_PAUSE:
    case TRAP_RELOAD_PAUSE: {
        // Widened to 64 bits so that the unsigned longPause and the signed, possibly negative
        // reloadTime compare correctly with the timer.
        const int64_t pause = state == TRAP_LONG_PAUSE ? int64_t(longPause) : int64_t(reloadTime);
        if (int64_t(stateTimer) > pause) {
            SpawnProjectile();
            if (chargeTime > 0) {
                StartCharge();
            } else {
                state = TRAP_ARMED;
                stateTimer = 0;
            }
        }
        break;
    }
    case TRAP_CHARGE:
        if (int64_t(stateTimer) <= int64_t(chargeTime)) {
            // Update enters this state only with a chargeTime above 0, so the division is defined.
            // For 500 ms the scale is 0.5 at 250 and 1.0 at 500; the next update arms the trap.
            const float scale = float(stateTimer) / float(chargeTime);
            if (held != nullptr)
                held->SetScale(scale, scale);
        } else {
            if (held != nullptr)
                held->SetScale(1.0f, 1.0f);
            state = TRAP_ARMED;
            stateTimer = 0;
        }
        break;
    case TRAP_ARMED:
        if (IsTriggered()) {
            if (shakeTime < 1) {
                Fire();
            } else {
                state = TRAP_SHAKE;
                stateTimer = 0;
                PlayObjectSound(this, shakeSound, 1.0f);
            }
        }
        break;
    case TRAP_SHAKE:
        if (int64_t(stateTimer) >= int64_t(shakeTime)) {
            Fire();
        } else if (held != nullptr) {
            // The offset is taken from the centre and not from the last position, so the shaking
            // does not drift.
            const vec2 centre = BoxCenter();
            const float dx = RandomSigned(world, float(shakeX));
            const float dy = RandomSigned(world, float(shakeY));
            held->PlaceAt(centre.x + dx, centre.y + dy);
        }
        break;
    // TRAP_FIRED and TRAP_DONE do nothing here; a fired trap moves on through OnProjectileDone or
    // CheckHeldProjectile.
    default: break;
    }
}

void cTrap::Advance()
{
    cUnit::Advance();
    // The handover happens after Update, so a projectile spawned there is first scaled or shaken
    // on a later update.
    if (cInstance* spawned = newProjectile.Get()) {
        heldProjectile.Set(spawned);
        heldTracked = 1;
        newProjectile.Clear();
    }
}

void cTrap::GetBounds(vec2& min, vec2& max)
{
    const float ax = spawn.x - float(triggerX), bx = spawn.x + float(triggerX);
    const float ay = spawn.y - float(triggerY), by = spawn.y + float(triggerY);
    // A negative trigger distance swaps the two ends, hence min and max: with spawn.x 100 and
    // triggerX -30, ax is 130 and bx 70.
    min = {std::min(ax, bx) + boundsMinX, std::min(ay, by) + boundsMinY};
    max = {std::max(ax, bx) + boundsMaxX, std::max(ay, by) + boundsMaxY};
}

void cTrap::Deactivate()
{
    if (state == TRAP_CHARGE) {
        // Both handles are visited because a projectile spawned in this tick may not have been
        // handed over yet.
        for (cBullet* bullet : {NewProjectile(), HeldProjectile()})
            if (bullet != nullptr)
                bullet->SetScale(1.0f, 1.0f);
        state = TRAP_ARMED;
        stateTimer = 0;
    } else if (state == TRAP_SHAKE) {
        // The projectile is disabled before its handle is cleared, as the trap has no other way to
        // reach it afterwards.
        if (cBullet* bullet = HeldProjectile())
            bullet->ClearFlag(INSTANCE_ENABLED);
        ForgetHeldAndReload();
    }
}
