// cEnemyUnit: the hero contact, the bonus hooks, the freeze tint, the death
// drop, the patrol bounds and the steering probes; cEnemyPreset loading.
#include "game/objects/enemy_unit.hpp"

#include <algorithm>
#include <cmath>

#include "game/hero/hero.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/preset_ini.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

// Solid and one-way terrain and elevators: what the steering probes meet.
constexpr uint16_t kProbeMask = MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN | 0x2;
// The enemy is stomped when the hero's feet are above this share of its box.
constexpr float kStompShare = 0.8f;
// The hero's water attack defeats only in the first half of its 100 ticks.
constexpr uint32_t kWaterAttackStrongTicks = 50;
// The range grace of every enemy: 7 seconds after its patrol area left the view.
constexpr uint16_t kEnemyOutOfRangeLimit = 700;
// A death drop throws at most this many coins.
constexpr int32_t kMaxDropCount = 32;
// Turns the preset's drop angles from degrees into the radians handed to SpawnCoins.
constexpr float kPi = 3.14159265f;

// The local box is relative to the object's position, so adding the two gives world corners: at
// (100, 50), an origin of (-8, -16) and a size of (16, 16) give (92, 34) to (108, 50). The y axis
// points down, so max.y is the feet.
void BoxOf(cInstance* object, vec2& min, vec2& max)
{
    vec2 origin, size;
    object->GetLocalBox(origin, size);
    const vec2 at = object->GetPosition();
    min = {at.x + origin.x, at.y + origin.y};
    max = {min.x + size.x, min.y + size.y};
}

}  // namespace

// ---- the preset

void cEnemyPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    // The base takes the name first; FindOrLoadPreset compares it with the key when the next enemy
    // of the kind asks.
    cPreset::Load(presetName, iniPath);
    collDamage = PresetIniFloat(iniPath, "damage", "coll_damage");
    impulseVel = PresetIniFloat(iniPath, "damage", "impulse_vel");
    // Read as a float, kept in whole milliseconds (truncated toward zero).
    impulseTime = int32_t(PresetIniFloat(iniPath, "damage", "impulse_time"));
    damageVelX = PresetIniFloat(iniPath, "damage", "damage_vel_x");
    damageVelY = PresetIniFloat(iniPath, "damage", "damage_vel_y");
    dropMin = PresetIniInt(iniPath, "drop_item", "min");
    dropDelta = PresetIniInt(iniPath, "drop_item", "delta");
    dropA0 = PresetIniInt(iniPath, "drop_item", "a0");
    dropA1 = PresetIniInt(iniPath, "drop_item", "a1");
}

cEnemyPreset* GetEnemyPreset(const std::string& key, cPresetList& list, const std::string& iniPath)
{
    // The list is searched by key and class. The path counts only when nothing is found, so one
    // key must not stand for two INI files.
    return FindOrLoadPreset<cEnemyPreset>(list, key, iniPath);
}

// ---- set-up

cEnemyUnit::cEnemyUnit() { mass = 10.0f; }

// Property ids from 53 up are numbered per class: the elevator gives 53 to 55 other meanings. An
// id handled here does not reach the base.
bool cEnemyUnit::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_ENEMY_START_DELAY: TransferU32(read, text, buffer, startDelay); return true;
    case PROP_ENEMY_PATROL_EXTENT_X: TransferI16(read, text, buffer, patrolExtentX); return true;
    case PROP_ENEMY_PATROL_EXTENT_Y: TransferI16(read, text, buffer, patrolExtentY); return true;
    default: return cKinematic::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cEnemyUnit::Init()
{
    cKinematic::Init();
    // Set after the base's Init, so this limit stands whatever the base has chosen.
    outOfRangeLimit = kEnemyOutOfRangeLimit;
    // With the flag at 0, a freeze that is already running counts as new, and the next Update
    // calls Freeze. The same holds for asleep.
    frozen = 0;
    asleep = 0;
}

void cEnemyUnit::Reset()
{
    cKinematic::Reset();
    // A kind that starts out armoured or harmless has to set its flag again after this call.
    armoured = 0;
    harmless = 0;
    frozen = 0;
    asleep = 0;
    alive = 1;
}

// Null without a world. The callers in this class then act as if no freeze or sleep were running
// and no defeat could be counted.
cContext* cEnemyUnit::Context() const { return world != nullptr ? world->GetOwner() : nullptr; }

const cEnemyPreset& cEnemyUnit::Tuning() const
{
    // One constant object shared by the enemies without a preset, so callers can read tuning
    // values without a null test.
    static const cEnemyPreset kDefaults;
    return preset != nullptr ? *preset : kDefaults;
}

void cEnemyUnit::LoadPreset(const std::string& key, const std::string& iniPath)
{
    cContext* context = Context();
    // Enemies with the same key point at the same object, so a value changed through one of them
    // changes for the others too. Without a context the pointer is null and Tuning falls back to
    // the defaults.
    preset = context != nullptr ? GetEnemyPreset(key, context->GetPresets(), iniPath) : nullptr;
}

void cEnemyUnit::WorldBox(vec2& min, vec2& max) { BoxOf(this, min, max); }

// ---- per tick

void cEnemyUnit::Update()
{
    cKinematic::Update();
    cContext* context = Context();
    // The context only tells whether the freeze is running. Comparing that with the frozen flag
    // gives one action when it starts and one when it ends, not one per tick.
    const bool freezeRunning = context != nullptr && context->IsFreezeActive();
    if (freezeRunning && !frozen) {
        Freeze();
        frozen = 1;
    } else if (!freezeRunning && frozen) {
        frozen = 0;
        // Undoes the default Freeze. No virtual hook exists for the thaw, so the animation is
        // started for kinds that override Freeze as well.
        player.SetFlag(ANIM_PLAYING);
    }
    const bool sleepRunning = context != nullptr && context->IsSleepActive();
    if (sleepRunning && !asleep) {
        // The sleep hooks run before the flag changes: FallAsleep still sees asleep at 0 and
        // WakeUp still sees 1.
        FallAsleep();
        asleep = 1;
    } else if (!sleepRunning && asleep) {
        WakeUp();
        asleep = 0;
    }
}

// False keeps MeetInWater out of play: a hero in the water is then judged by the stomp and side
// tests until a kind overrides this.
bool cEnemyUnit::IsVulnerable() { return false; }
void cEnemyUnit::OnHeroHurt() {}
void cEnemyUnit::Freeze() { player.ClearFlag(ANIM_PLAYING); }
void cEnemyUnit::FallAsleep() {}
void cEnemyUnit::WakeUp() {}

// Counts one defeat per call and leaves alive set. A kind that dies here clears alive itself,
// since that flag is what stops OnHeroContact from calling again.
bool cEnemyUnit::OnImpact(float, cInstance*, const vec2&, uint8_t)
{
    if (cContext* context = Context())
        context->CountEnemyDefeated();
    return true;
}

void cEnemyUnit::GetBounds(vec2& min, vec2& max)
{
    // An extent may be negative, so the two ends are sorted below. Spawn x 100, extent -60, offset
    // -8 and width 16 give a span from 32 to 108.
    const float ax = spawn.x, bx = spawn.x + float(patrolExtentX);
    const float ay = spawn.y, by = spawn.y + float(patrolExtentY);
    const vec2 low{std::min(ax, bx) + offsetX, std::min(ay, by) + offsetY};
    const vec2 high{std::max(ax, bx) + offsetX + width, std::max(ay, by) + offsetY + height};
    // Fills min and max with the unit's own bounds, which the join below needs. An enemy pushed
    // out of its patrol area thus stays covered.
    cKinematic::GetBounds(min, max);
    min = {std::min(min.x, low.x), std::min(min.y, low.y)};
    max = {std::max(max.x, high.x), std::max(max.y, high.y)};
}

// ---- the hero

void cEnemyUnit::OnContact(cInstance* other)
{
    // The type test turns away other objects; the cast below also drops one that bears the hero's
    // type without being a cHero.
    if (other == nullptr || other->GetProto() == nullptr || other->GetProto()->type != kTypeHero)
        return;
    if (auto* hero = dynamic_cast<cHero*>(other))
        OnHeroContact(hero);
}

// The first test that applies decides: dead, frozen, water, stomp, harmless, and last the hurt
// hero. Moving one changes who wins, for example whether armour protects a frozen enemy.
int cEnemyUnit::OnHeroContact(cHero* hero)
{
    if (!alive || hero == nullptr)
        return ENEMY_CONTACT_NONE;
    // A frozen enemy takes the impact from every side, armoured or not, with no bounce and no
    // sound. The result is NONE, so the caller cannot tell from it that OnImpact was called.
    if (frozen) {
        OnImpact(-1.0f, hero, vec2{0, 0}, 1);
        return ENEMY_CONTACT_NONE;
    }
    if (IsVulnerable() && hero->InWaterThisTick())
        return MeetInWater(hero);

    vec2 enemyMin, enemyMax, heroMin, heroMax;
    WorldBox(enemyMin, enemyMax);
    BoxOf(hero, heroMin, heroMax);
    // With an enemy box from y 100 to 120 the limit is 116: feet at 115 stomp, feet at 117 count
    // as a touch from the side.
    const bool stomp = heroMax.y < enemyMin.y + kStompShare * (enemyMax.y - enemyMin.y);
    // Harmless outweighs armour. A stomp on an armoured enemy that is not harmless falls through
    // to the part that hurts the hero.
    if (stomp && (!armoured || harmless)) {
        OnImpact(-1.0f, hero, vec2{0, 0}, 1);
        PlayObjectSound(this, "HERO_MONSTER", 1.0f);
        const float up = -Tuning().impulseVel;
        // The time comes from a file; a negative one would wrap to a huge unsigned number, so it
        // is held at 0.
        hero->ApplyImpulse(vec2{0, up}, vec2{0, up}, uint32_t(std::max(0, Tuning().impulseTime)));
        return ENEMY_CONTACT_DEFEATED;
    }
    if (harmless)
        return ENEMY_CONTACT_NONE;
    const vec2 enemyCentre = GetCenter(), heroCentre = hero->GetCenter();
    // Negative y is up. A hero whose feet are above the enemy's centre, as after landing on
    // armour, is thrown up; otherwise down.
    const float knockY = enemyCentre.y > heroMax.y ? -Tuning().damageVelY : Tuning().damageVelY;
    const float knockX = Tuning().damageVelX * SignF(heroCentre.x - enemyCentre.x);
    return HurtHero(hero, vec2{knockX, knockY});
}

// Reached only for a vulnerable enemy, and settles the whole contact: no stomp is tried
// afterwards.
int cEnemyUnit::MeetInWater(cHero* hero)
{
    const vec2 enemyCentre = GetCenter(), heroCentre = hero->GetCenter();
    const bool swimming = hero->GetAction() == HERO_SWIM;
    // The side on which the enemy lies and the hero's direction of motion, both as signs along x
    // while swimming and along y otherwise. Enemy at x 120, hero at 100 and velocity 3 give 1 and
    // 1: the hero is moving toward it. With velocity -3 the signs differ and the attack fails.
    const float d = SignF(swimming ? enemyCentre.x - heroCentre.x : enemyCentre.y - heroCentre.y);
    const float v = SignF(swimming ? hero->velocity.x : hero->velocity.y);
    if (hero->GetWaterAttackTimer() > kWaterAttackStrongTicks && (!armoured || harmless) && d == v) {
        OnImpact(-1.0f, hero, vec2{0, 0}, 1);
        PlayObjectSound(this, "HERO_MONSTER", 1.0f);
        return ENEMY_CONTACT_DEFEATED;
    }
    if (harmless)
        return ENEMY_CONTACT_NONE;
    // Unlike on land, the knock points straight away from the enemy and damageVelX alone sets its
    // strength: an offset of (3, 4) becomes (0.6, 0.8), and at 8 the knock is (4.8, 6.4).
    vec2 knock{heroCentre.x - enemyCentre.x, heroCentre.y - enemyCentre.y};
    Vec2Normalize(knock);
    knock.x *= Tuning().damageVelX;
    knock.y *= Tuning().damageVelX;
    return HurtHero(hero, knock);
}

int cEnemyUnit::HurtHero(cHero* hero, const vec2& knock)
{
    // Lost health is passed as a negative force. OnHeroHurt follows whatever the hero makes of the
    // impact, since the result is not looked at.
    hero->OnImpact(-Tuning().collDamage, this, knock, 1);
    OnHeroHurt();
    return ENEMY_CONTACT_HERO_HURT;
}

// ---- the death drop

int32_t cEnemyUnit::DropCount(int32_t random) const
{
    const cEnemyPreset& tuning = Tuning();
    // Formed in 64 bits and divided toward zero; kept within what a drop
    // can throw (a negative minimum must not wrap to a large count).
    const int64_t count = int64_t(tuning.dropMin) + int64_t(tuning.dropDelta) * random / 32768;
    // With min 2 and delta 3, random 0 gives 2 and 32767 gives 2 + 98301 / 32768 = 4, so a
    // positive delta is itself never reached.
    return int32_t(std::clamp<int64_t>(count, 0, kMaxDropCount));
}

void cEnemyUnit::DropItems()
{
    cContext* context = Context();
    if (context != nullptr && context->AreLivesKept())
        return;
    // Drawn before the count is known, so a preset without drops advances the shared random state
    // as well; a level that keeps lives does not. The count is at most 32, so the cast to uint8_t
    // below loses nothing.
    const int32_t count = DropCount(NextRandom(gRandomState, 32768));
    if (count == 0)
        return;
    const cEnemyPreset& tuning = Tuning();
    SpawnCoins(uint8_t(count), GetCenter(), world, vec2{1.0f, 3.0f}, vec2{2.0f, 5.0f},
               context != nullptr ? context->GetHero() : nullptr, layer, float(tuning.dropA0) * kPi / 180.0f,
               float(tuning.dropA1) * kPi / 180.0f);
}

// ---- drawing

void cEnemyUnit::ApplyFreezeTint(uint32_t& color, uint32_t& second)
{
    cContext* context = Context();
    // The time left, not the time passed. Without a context it is 0, which passes both tests below
    // and gives the full tint.
    const int32_t t = context != nullptr ? context->GetFreezeTime() : 0;
    // With 9900 ms left, 100 have passed and f is 0.5.
    if (kFreezeTimeMs - t < 200) {
        // From the full tint toward the unit's own colours, back to the full
        // tint once the 200 ms have passed.
        const float f = float(kFreezeTimeMs - t) / 200.0f;
        color = LerpColor(color, kFreezeIceColor, f);
        second = LerpColor(second, kFreezeGlowColor, f);
        return;
    }
    // Odd 80 ms steps leave the colours untouched: 100 ms left is step 1 and shows the own
    // colours, 170 is step 2 and shows the tint.
    if (t < 1000 && (t / 80) % 2 == 1)
        return;
    color = kFreezeIceColor;
    second = kFreezeGlowColor;
}

void cEnemyUnit::DrawnCornerColors(uint32_t colors[4], uint32_t seconds[4])
{
    // The tint goes onto copies. Tinting the unit's own colours would pile up from frame to frame
    // and outlast the freeze.
    std::copy(std::begin(cornerColor), std::end(cornerColor), colors);
    std::copy(std::begin(secondColor), std::end(secondColor), seconds);
    if (frozen) {
        for (int i = 0; i < 4; ++i)
            ApplyFreezeTint(colors[i], seconds[i]);
    }
}

void cEnemyUnit::Draw()
{
    if (!frozen) {
        cKinematic::Draw();
        return;
    }
    // The tinted colours are lent to the instance's drawing, then given back.
    uint32_t colors[4], seconds[4];
    DrawnCornerColors(colors, seconds);
    // The second pair of swaps has to follow on every path; leaving between the two would keep the
    // tint in the unit for good.
    std::swap(colors, cornerColor);
    std::swap(seconds, secondColor);
    cKinematic::Draw();
    std::swap(colors, cornerColor);
    std::swap(seconds, secondColor);
}

// ---- steering

namespace {

// The hero's side along one axis (0 x, 1 y) when its box lies within the
// reach along it and overlaps the enemy's box, widened by the margin, across
// it: the sign of the gap between the facing edges, else 0.
int HeroWithinReach(cInstance& enemy, cInstance& hero, int axis, float reach, float margin)
{
    vec2 enemyMin, enemyMax, heroMin, heroMax;
    BoxOf(&enemy, enemyMin, enemyMax);
    BoxOf(&hero, heroMin, heroMax);
    // Picking the coordinates here lets one body serve both axes.
    const auto along = [axis](const vec2& v) { return axis == 0 ? v.x : v.y; };
    const auto across = [axis](const vec2& v) { return axis == 0 ? v.y : v.x; };
    // Strict comparisons: boxes that merely touch at the margin do not overlap. An enemy from 100
    // to 120 with margin 10 misses a hero from 85 to 89 and meets one from 85 to 95.
    if (!(across(heroMin) < across(enemyMax) + margin && across(heroMax) > across(enemyMin) - margin))
        return 0;
    // The positions, not the boxes, choose the pair of facing edges. Enemy's right edge at 120 and
    // hero's left edge at 150 give 30: within a reach of 40, outside one of 20.
    const float gap = along(enemy.GetPosition()) > along(hero.GetPosition()) ? along(heroMax) - along(enemyMin)
                                                                             : along(heroMin) - along(enemyMax);
    if (std::fabs(gap) > reach)
        return 0;
    // The sign is that of the gap, not of the side: when the boxes overlap along the axis, a hero
    // on the right gives a negative gap and so -1. A gap of 0 gives -1 too.
    return gap > 0.0f ? 1 : -1;
}

}  // namespace

int cEnemyUnit::HeroInRange(cInstance* hero, float reach, float margin)
{
    return hero != nullptr ? HeroWithinReach(*this, *hero, 0, reach, margin) : 0;
}

int cEnemyUnit::HeroInRangeVertical(cInstance* hero, float reach, float margin)
{
    return hero != nullptr ? HeroWithinReach(*this, *hero, 1, reach, margin) : 0;
}

int cEnemyUnit::HeroSide(cInstance* hero)
{
    if (hero == nullptr)
        return 0;
    // Equal centres count as left, which keeps 0 for the missing hero alone.
    return hero->GetCenter().x > GetCenter().x ? 1 : -1;
}

bool cEnemyUnit::IsWayFree(const vec2& direction, float distance)
{
    // Nothing can be hit without a world, so the way is free, while HasGroundAhead finds no
    // ground; IsPathBlocked then reports blocked.
    if (world == nullptr)
        return true;
    vec2 min, max;
    WorldBox(min, max);
    vec2 start, end;
    // The larger component chooses which edge of the box is swept; a tie takes the vertical edge.
    if (std::fabs(direction.x) >= std::fabs(direction.y)) {
        const float side = direction.x >= 0.0f ? max.x : min.x;
        start = {side, min.y};
        end = {side, max.y};
    } else {
        const float side = direction.y >= 0.0f ? max.y : min.y;
        start = {min.x, side};
        end = {max.x, side};
    }
    cContact hit;
    // The direction is not normalised, so its length scales the distance. Its smaller component
    // still slants the sweep.
    const vec2 displacement{direction.x * distance, direction.y * distance};
    return !SweepAndCollide(hit, start, end, displacement, kProbeMask, this, true, *world, false);
}

bool cEnemyUnit::HasGroundAhead(const vec2& direction, const vec2& down, float length, float ahead, float tolerance)
{
    if (world == nullptr)
        return false;
    // The far side of the box along the down vector, under the pivot.
    const float below = down.x * (down.x > 0.0f ? boxX + boxWidth : -boxX) +
                        down.y * (down.y > 0.0f ? boxY + boxHeight : -boxY);
    // With down (0, 1), y 100, boxY -20 and boxHeight 20 the probe starts at y 100, on the bottom
    // edge.
    const vec2 first{x + down.x * below, y + down.y * below};
    // The box's leading extent along the direction.
    const float leading = std::fabs(direction.x) * (direction.x > 0.0f ? boxX + boxWidth : -boxX) +
                          std::fabs(direction.y) * (direction.y > 0.0f ? boxY + boxHeight : -boxY);
    // With direction (-1, 0), boxX -8 and ahead 4, leading is 8 and the second probe stands 12 to
    // the left of the first.
    const vec2 second{first.x + direction.x * (leading + ahead), first.y + direction.y * (leading + ahead)};
    const vec2 displacement{down.x * length, down.y * length};
    // Each probe is a unit-wide edge across the down vector.
    const vec2 across{-down.y, down.x};
    cContact hitFirst, hitSecond;
    const bool a = SweepAndCollide(hitFirst, first, {first.x + across.x, first.y + across.y}, displacement,
                                   kProbeMask, this, false, *world, false);
    const bool b = SweepAndCollide(hitSecond, second, {second.x + across.x, second.y + across.y}, displacement,
                                   kProbeMask, this, false, *world, false);
    // A miss on either side means a gap. The hits are fractions of length, so at length 20 a
    // tolerance of 0.1 allows 2 units of height difference.
    return a && b && std::fabs(hitFirst.t - hitSecond.t) <= tolerance;
}

bool cEnemyUnit::IsPathBlocked(float directionX, float speed)
{
    const vec2 direction{directionX, 0.0f};
    // At speed 1.5 the wall test looks 1.5 ahead and the ground test 6 beyond the box edge, down
    // to one box height. Tolerance 0 makes a step or slope between the two probes count as
    // blocked.
    return !IsWayFree(direction, speed) || !HasGroundAhead(direction, vec2{0, 1}, boxHeight, 4.0f * speed, 0.0f);
}
