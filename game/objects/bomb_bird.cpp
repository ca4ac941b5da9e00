// cBombBird: passes across the view, the wave, the bomb, the defeat and the
// power-ups; cBirdPreset loading.
#include "game/objects/bomb_bird.hpp"

#include <algorithm>
#include <cmath>

#include "framework/base/debug_printf.hpp"
#include "framework/graphics/image.hpp"
#include "game/objects/bullet.hpp"
#include "game/objects/preset_ini.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kPi = 3.14159265f;
// Riders collide with nothing; mines and bubbles report them.
constexpr uint16_t kBirdCategory = 4;
// Only the contact mask is set; Init leaves the response mask at 0, so contacts do not push the
// rider.
constexpr uint16_t kBirdContactMask = 1024;
// A defeated rider falls at this speed, a little faster every update, and
// slows horizontally.
constexpr float kFallSpeed = 5.0f;
constexpr float kFallGravity = 0.01f;
constexpr float kFallDampX = 0.98f;
// The bomb: gravity, damping in the air and its explosion kind.
constexpr float kBombGravity = 0.3f;
constexpr float kBombDamping = 0.98f;
constexpr uint8_t kBombExplosion = 4;
// The power-ups last this long; the wave slows over their first and last
// half second.
constexpr int32_t kPowerUpMs = 10000;
constexpr int32_t kEaseMs = 500;

// How far the wave still moves under a running power-up with t ms left:
// easing out over its first half second, back in over its last.
float EaseFactor(bool running, int32_t t)
{
    if (!running)
        return 0.0f;
    // The result is the share of a normal wave step. With 10000 ms left it is 1, with 9750 it is
    // 0.5, from 9500 to 500 it is 0, and with 250 it is 0.5 again.
    if (t > kPowerUpMs - kEaseMs)
        return float(t - (kPowerUpMs - kEaseMs)) / float(kEaseMs);
    if (t < kEaseMs)
        return float(kEaseMs - t) / float(kEaseMs);
    return 0.0f;
}

}  // namespace

// Indexed by the kind read from the map, so the order is fixed. IsVulnerable also relies on it:
// row 3 is the shark.
const BirdKind kBirdKinds[kBirdKindCount] = {
    {"b_bombbird", "DATA\\OBJECTS\\RIDE_BOMB\\ride_bomb.ini", 0.0f},
    {"b_bird", "DATA\\OBJECTS\\RIDE_BOMB\\ride_bird.ini", 0.0f},
    {"b_fish", "DATA\\OBJECTS\\FISH\\ride_fish.ini", 0.9f},
    {"b_shark", "DATA\\OBJECTS\\SHARK\\ride_shark.ini", 0.0f},
};

// ---- the preset

void cBirdPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    cEnemyPreset::Load(presetName, iniPath);
    // The order must match BirdAction, whose values index the animation table.
    const char* sections[3] = {"fly_empty", "fly_bomb", "sleep"};
    for (int i = 0; i < 3; ++i)
        ReadAnimDesc(iniPath, sections[i], anims[i]);
    startVelocity = PresetIniFloat(iniPath, "param", "start_velocity");
    startAccel = PresetIniFloat(iniPath, "param", "start_accel");
    idleDamp = PresetIniFloat(iniPath, "param", "idle_damp");
    const std::string bombName = PresetIniName(iniPath, "param", "bomb");
    bomb = bombName.empty() ? nullptr : FindOrLoadImage(gImageCache, bombName.c_str(), 0);
    stun = PresetIniName(iniPath, "sound", "stun");
    attack = PresetIniName(iniPath, "sound", "attack");
    fly = PresetIniName(iniPath, "sound", "fly");
}

cBirdPreset* GetBirdPreset(const std::string& key, cPresetList& list, const std::string& iniPath)
{
    return FindOrLoadPreset<cBirdPreset>(list, key, iniPath);
}

// ---- set-up

cBombBird::cBombBird() = default;

cBombBird::~cBombBird() { StopLoopSound(flightLoop); }

std::unique_ptr<cInstance> cBombBird::Create() { return std::make_unique<cBombBird>(); }

bool cBombBird::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_BOMB_BIRD_KIND: TransferByte(read, text, buffer, kind); return true;
    case PROP_BOMB_BIRD_WAIT: TransferU16(read, text, buffer, wait); return true;
    case PROP_BOMB_BIRD_HALF_PERIOD: TransferU16(read, text, buffer, halfPeriod); return true;
    default: return cEnemyUnit::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

// Both pointers are set together so that the enemy base and the rider share one preset. Without a
// context both are null; Init then stops early, Reset marks the rider not alive and Update
// disables it.
void cBombBird::LoadPreset(const std::string& key, const std::string& iniPath)
{
    cContext* context = Context();
    birdPreset = context != nullptr ? GetBirdPreset(key, context->GetPresets(), iniPath) : nullptr;
    preset = birdPreset;
}

// Prepares the kind and its art but starts no pass; Reset does that through StartFlight. A
// horizontal patrol extent of 1 or more means flying right, anything less, 0 included, left.
void cBombBird::Init()
{
    cEnemyUnit::Init();
    outOfRangeLimit = 0;
    flying = 0;
    // Set so that ShowsBomb below depends on the art alone; StartFlight decides anew for each
    // pass.
    hasBomb = 1;
    direction = patrolExtentX >= 1 ? 1.0f : -1.0f;
    if (kind >= kBirdKindCount) {
        OutputDebugPrintf("bomb bird: kind %u is not a rider kind; the rider is left out\n", unsigned(kind));
        collisionCategory = 0;
        mask = responseMask = 0;
        alive = 0;
        return;
    }
    collisionCategory = kBirdCategory;
    mask = kBirdContactMask;
    responseMask = 0;
    const BirdKind& row = kBirdKinds[kind];
    LoadPreset(row.key, row.iniPath);
    if (birdPreset == nullptr)
        return;
    if (row.scale > 0.0f)
        SetScale(row.scale);
    SetAnimTable(birdPreset->anims);
    // The table has to be in place before an action is chosen from it.
    SetAction(ShowsBomb() ? BIRD_FLY_BOMB : BIRD_FLY_EMPTY, true, false, true);
    SoundEntry* entry = birdPreset->fly.empty() ? nullptr : FindSound(gGameSoundTable.get(), birdPreset->fly);
    flightLoop.entry = entry != nullptr ? PickSoundVariant(entry) : nullptr;
}

void cBombBird::Reset()
{
    cEnemyUnit::Reset();
    if (birdPreset == nullptr) {
        alive = 0;
        return;
    }
    StartFlight();
}

bool cBombBird::ShowsBomb() const
{
    return hasBomb && birdPreset->anims[BIRD_FLY_BOMB].image != nullptr;
}

// Begins every pass, the first from Reset and later ones from Update after the wait, and restores
// the bomb each time.
void cBombBird::StartFlight()
{
    if (direction > 0.0f) {
        // Puts the box just outside the view. With the view's left at 100, offsetX -20 and width
        // 40, x becomes 80 and the box spans 60 to 100.
        x = world->GetViewLeft() - (offsetX + width);
        velocity.x = birdPreset->startVelocity;
    } else {
        x = world->GetViewRight() - offsetX;
        velocity.x = -birdPreset->startVelocity;
    }
    velocity.y = 0.0f;
    SetFlip(direction > 0.0f);
    flying = 1;
    waitTimer = 0;
    // A negative vertical extent starts half a cycle later, which mirrors the wave: the rider
    // first rises where it would otherwise sink.
    phase = startDelay + (patrolExtentY < 0 ? halfPeriod : 0u);
    if (halfPeriod != 0)
        y = spawn.y + SinF(float(phase) * kPi / float(halfPeriod)) * float(std::abs(patrolExtentY));
    // A bomb needs both its own image and the fly_bomb animation; if either is missing the whole
    // pass is flown without one.
    hasBomb = birdPreset->HasBomb() && birdPreset->anims[BIRD_FLY_BOMB].image != nullptr;
    state = hasBomb ? BIRD_WITH_BOMB : BIRD_WITHOUT_BOMB;
    SetAction(hasBomb ? BIRD_FLY_BOMB : BIRD_FLY_EMPTY, true, false, true);
    PlayObjectLoopSound(this, flightLoop, 1.0f);
}

// ---- per tick

void cBombBird::FollowWave(uint32_t step)
{
    // Also guards the division and the remainder below against a zero period.
    if (halfPeriod == 0)
        return;
    // Measured from the actual y, so drift does not build up. With spawn.y 100, extent 20, half
    // period 1000, phase 500 and y 118, the target is 120 and the speed 2.
    velocity.y = spawn.y + SinF(float(phase) * kPi / float(halfPeriod)) * float(std::abs(patrolExtentY)) - y;
    phase = (phase + step) % (2u * halfPeriod);
}

// After the base update a rider is in one of four situations: falling, crossing, hovering under a
// power-up, or waiting out of view. A falling one disables itself once it is out of view, so it
// never starts another pass.
void cBombBird::Update()
{
    if (birdPreset == nullptr) {
        flags &= uint16_t(~INSTANCE_ENABLED);
        return;
    }
    cEnemyUnit::Update();
    if (state == BIRD_DEFEATED) {
        vec2 min, max;
        cBombBird::GetBounds(min, max);
        if (!RectIntersectsView(world, min, max)) {
            flags &= uint16_t(~INSTANCE_ENABLED);
            StopLoopSound(flightLoop);
        } else {
            velocity.x *= kFallDampX;
            velocity.y += kFallGravity;
        }
    } else {
        // An update counts as 10 ms. The timer also runs during a pass but is zeroed on leaving,
        // so it measures the pause alone: with wait 100 the next pass starts on the 11th update
        // after that.
        waitTimer += 10;
        if (flying && !frozen && !asleep) {
            SetAction(ShowsBomb() ? BIRD_FLY_BOMB : BIRD_FLY_EMPTY, true, false, false);
            FollowWave(10);
            // Brings back the cruising speed that hovering has damped away.
            AccelerateClamped(velocity.x, birdPreset->startAccel * direction, birdPreset->startVelocity);
            // DropBomb clears hasBomb, so at most one bomb falls per pass.
            if (hasBomb && HeroBelow()) {
                DropBomb();
                state = BIRD_WITHOUT_BOMB;
                SetAction(BIRD_FLY_EMPTY, true, false, true);
            }
            if (HasLeftView()) {
                flying = 0;
                waitTimer = 0;
                StopLoopSound(flightLoop);
            }
        } else if (flying) {
            // Hovering under a power-up: the wave slows to a stop and picks
            // up again as the power-up begins and ends.
            velocity.x *= birdPreset->idleDamp;
            cContext* context = Context();
            const float freeze = EaseFactor(context->IsFreezeActive(), context->GetFreezeTime());
            const float sleep = EaseFactor(context->IsSleepActive(), context->GetSleepTime());
            // The larger share wins when both power-ups run. A share of 0.5 moves the wave by 5
            // ms; 0 holds the phase still while the rider is kept at its wave height.
            FollowWave(uint32_t(std::lround(std::max(freeze, sleep) * 10.0f)));
        } else if (wait > 0 && waitTimer > wait) {
            StartFlight();
        }
    }
    UpdateObjectLoopSound(this, flightLoop, 1.0f);
}

// Tests only the edge ahead. A rider that has just started is outside the opposite edge and must
// not count as gone.
bool cBombBird::HasLeftView()
{
    vec2 min, max;
    WorldBox(min, max);
    return direction > 0.0f ? min.x > world->GetViewRight() : max.x < world->GetViewLeft();
}

bool cBombBird::HeroBelow()
{
    cContext* context = Context();
    cInstance* hero = context != nullptr ? context->GetHero() : nullptr;
    if (hero == nullptr)
        return false;
    vec2 min, max, origin, size;
    WorldBox(min, max);
    hero->GetLocalBox(origin, size);
    const vec2 at = hero->GetPosition();
    const float left = at.x + origin.x, top = at.y + origin.y;
    // Touching edges do not count. For a rider box from 100 to 140 with its bottom at 50, a hero
    // 20 wide at left 130 and top 51 is below; at left 140 it is not.
    return left < max.x && left + size.x > min.x && top > max.y;
}

// Centres the bomb under the box with its upper edge on the box's bottom. The bomb image must
// exist, which callers ensure through hasBomb or HasBomb. Draw and DropBomb share this place, so
// the bomb does not jump when released.
void cBombBird::BombPlace(float& centerX, float& centerY) const
{
    vec2 min, max;
    const_cast<cBombBird*>(this)->WorldBox(min, max);
    centerX = (min.x + max.x) / 2.0f;
    centerY = max.y + float(birdPreset->bomb->image->GetCelHeight()) / 2.0f;
}

void cBombBird::DropBomb()
{
    hasBomb = 0;
    auto* bomb = dynamic_cast<cBullet*>(SpawnObject(kTypeBullet, world));
    if (bomb != nullptr) {
        bomb->SetOwner(this);
        bomb->SetDrawLayer(layer);
        bomb->SetFlags(BULLET_EXPLODE_ON_LAND);
        Orvo::Image* image = birdPreset->bomb->image;
        // This image belongs to the preset, so the change reaches every rider of the kind. It is
        // made before BombPlace reads the cel height.
        image->celRows = 1;
        bomb->SetProtoImage(image);
        bomb->SetOutOfRangeLimit(0);
        bomb->SetAcceleration(0.0f, kBombGravity);
        bomb->SetDamping(kBombDamping, kBombDamping);
        bomb->SetLandingDamping(1.0f, 1.0f);
        bomb->SetLauncher(this);
        // The bomb starts with the rider's own speed and so falls in an arc, not straight down.
        bomb->velocity = velocity;
        float bx = 0.0f, by = 0.0f;
        BombPlace(bx, by);
        bomb->SetPosition(bx, by);
        bomb->SetScale(1.0f, 1.0f);
        bomb->SetHitExplosion(kBombExplosion);
        bomb->SetLoopSound("BOMB_FALL");
    }
    PlayObjectSound(this, birdPreset->attack, 1.0f);
}

// ---- defeat and power-ups

void cBombBird::Fall()
{
    // The defeated state is what keeps callers from getting here twice, so the items drop once.
    state = BIRD_DEFEATED;
    alive = 0;
    DropItems();
    velocity.y = kFallSpeed;
    collisionCategory = 0;
    mask = responseMask = 0;
}

bool cBombBird::OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag)
{
    // One hit is enough: the force is only passed to the base and does not decide the defeat.
    if (state == BIRD_DEFEATED || birdPreset == nullptr)
        return false;
    cEnemyUnit::OnImpact(force, source, point, flag);
    Fall();
    PlayObjectSound(this, birdPreset->stun, 1.0f);
    return true;
}

bool cBombBird::IsVulnerable() { return kind != 3; }

void cBombBird::Freeze()
{
    cEnemyUnit::Freeze();
    // A rider already falling is not brought down again.
    if (!birdPreset->HasSleep() && state != BIRD_DEFEATED)
        Fall();
}

void cBombBird::FallAsleep()
{
    if (birdPreset->HasSleep())
        SetAction(BIRD_SLEEP, true, false, false);
    else if (state != BIRD_DEFEATED)
        Fall();
}

void cBombBird::Deactivate()
{
    // A rider that is merely out of range keeps its enabled flag and can return.
    if (state == BIRD_DEFEATED)
        flags &= uint16_t(~INSTANCE_ENABLED);
    StopLoopSound(flightLoop);
}

bool cBombBird::IsInRange() { return flying || cEnemyUnit::IsInRange(); }

void cBombBird::GetBounds(vec2& min, vec2& max)
{
    // After a pass x and y still hold the far edge where the rider left, so the spawn position
    // stands in for them while it waits.
    const float px = flying ? x : spawn.x, py = flying ? y : spawn.y;
    min = {px + offsetX, py + offsetY};
    max = {min.x + width, min.y + height};
}

// ---- drawing

void cBombBird::Draw()
{
    if (!flying || birdPreset == nullptr)
        return;
    cEnemyUnit::Draw();
    // Checked again because Init sets hasBomb before StartFlight has looked for the image.
    if (!hasBomb || !birdPreset->HasBomb())
        return;
    Orvo::Image* image = birdPreset->bomb->image;
    float cx = 0.0f, cy = 0.0f;
    BombPlace(cx, cy);
    const float w = float(image->GetCelWidth()), h = float(image->GetCelHeight());
    const float x0 = cx - w / 2.0f, y0 = cy - h / 2.0f;
    // The tiled path takes the corners in world coordinates, the other converts each with
    // ToScreen. Both list them clockwise from the top left.
    if (protoCopy.flags & PROTO_TILED) {
        const vec2 quad[4] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
        DrawTiled(image, quad);
        return;
    }
    const vec2 quad[4] = {ToScreen(x0, y0), ToScreen(x0 + w, y0), ToScreen(x0 + w, y0 + h), ToScreen(x0, y0 + h)};
    DrawSpriteQuad(quad, cornerColor, secondColor, image, protoCopy.flags & PROTO_FLIP_X,
                   protoCopy.flags & PROTO_FLIP_Y, protoCopy.flags & PROTO_ADDITIVE, 0);
}
