// cMine: the drifting path, the explosion and the blast.
#include "game/objects/mine.hpp"

#include <cmath>
#include <vector>

#include "game/effects/explosion.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/enemy_unit.hpp"
#include "game/world/map_types.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

// A float literal, so the path's angles are worked out in float throughout with no step through
// double.
constexpr float kPi = 3.14159265f;
constexpr uint8_t kMineExplosion = 4;

}  // namespace

void cMinePreset::Load(const std::string& presetName, const std::string& iniPath)
{
    // The base part loads first, then the one animation is read from the section "idle" of the
    // same INI file.
    cPreset::Load(presetName, iniPath);
    ReadAnimDesc(iniPath, "idle", idle);
}

cMinePreset* GetMinePreset(cPresetList& list) { return FindOrLoadPreset<cMinePreset>(list, kMinePresetKey, kMineIniPath); }

bool IsMineTarget(const cInstance* object)
{
    // The answer comes from the traits in the kinds' table, where the Hero, FishWarrior and
    // BombBird rows carry this one. Another kind joins by gaining the trait in its row, with no
    // change here.
    return KindHas(object, KIND_SETS_MINES_OFF);
}

cMine::cMine() { collisionCategory = kMineCategory; }

std::unique_ptr<cInstance> cMine::Create() { return std::make_unique<cMine>(); }

// True means the id was handled here. These ids and value widths mirror kMineProperties in the
// kinds' table, so a new property must be added in both places.
bool cMine::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_MINE_START_TIME: TransferU32(read, text, buffer, startTime); return true;
    case PROP_MINE_AMPLITUDE_X: TransferI16(read, text, buffer, amplitudeX); return true;
    case PROP_MINE_AMPLITUDE_Y: TransferI16(read, text, buffer, amplitudeY); return true;
    case PROP_MINE_HALF_PERIOD_X: TransferI16(read, text, buffer, halfPeriodX); return true;
    case PROP_MINE_HALF_PERIOD_Y: TransferI16(read, text, buffer, halfPeriodY); return true;
    default: return cActionUnit::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cMine::Init()
{
    cActionUnit::Init();
    collisionCategory = kMineCategory;
    cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    preset = context != nullptr ? GetMinePreset(context->GetPresets()) : nullptr;
    // Without a world or a context there is no preset, and the mine stays without an animation.
    if (preset == nullptr)
        return;
    // The table is a single description inside the shared preset, so 0 is its one valid action and
    // the preset must outlive the mine.
    SetAnimTable(&preset->idle);
    SetAction(0, true, false, true);
}

// A half period is the time from one end of the swing to the other. With amplitudeX 100 and
// halfPeriodX 1000, x is spawn.x + 100 at time 0, spawn.x at 500 and spawn.x - 100 at 1000. A zero
// half period skips its axis, which also avoids dividing by zero.
vec2 cMine::PathPosition(uint32_t time) const
{
    vec2 at = spawn;
    if (halfPeriodX != 0)
        at.x += std::cos(float(time) * kPi / float(halfPeriodX)) * float(amplitudeX);
    if (halfPeriodY != 0)
        at.y += std::sin(float(time) * kPi / float(halfPeriodY)) * float(amplitudeY);
    return at;
}

void cMine::Update()
{
    cActionUnit::Update();
    pathTime += 10;
    const vec2 next = PathPosition(pathTime);
    // Measured from where the mine really is, not from the previous path point, so rounding or an
    // outside shift is corrected on the next step instead of adding up.
    velocity = vec2{next.x - x, next.y - y};
}

void cMine::Advance()
{
    // The velocity is already the whole step of one update, so no time factor belongs here. Update
    // has to run first.
    x += velocity.x;
    y += velocity.y;
}

void cMine::OnContact(cInstance* other)
{
    // Once exploded (disabled) further touches in the same tick do nothing.
    if (!HasFlag(INSTANCE_ENABLED) || !IsMineTarget(other))
        return;
    PlayObjectSound(this, "MINE_EXPLOSION", 1.0f);
    Blast();
    SpawnExplosion(kMineExplosion, this, WorldParticleSystem(world));
    // Clearing this bit is what makes the guard above reject later touches; the other flags are
    // kept.
    flags &= uint16_t(~INSTANCE_ENABLED);
}

void cMine::Blast()
{
    if (world == nullptr)
        return;
    const float reachSquared = kMineBlastRadius * kMineBlastRadius;
    const vec2 centre = GetCenter();
    const uint16_t running = INSTANCE_ENABLED | INSTANCE_ACTIVE;
    // The list is copied: a struck object may spawn others (coins, drops).
    std::vector<cInstance*> struck;
    for (uint32_t i = 0; i < world->GetActiveList().count; ++i) {
        cInstance* object = world->GetActiveList().At<cInstance>(i);
        if (object != nullptr && object != this && (object->GetFlags() & running) == running && IsMineTarget(object))
            struck.push_back(object);
    }
    for (cInstance* object : struck) {
        const vec2 at = object->GetCenter();
        vec2 push{at.x - centre.x, at.y - centre.y};
        const float squared = push.x * push.x + push.y * push.y;
        // Written as a negated "less than" so that a target exactly on the rim is skipped, and so
        // is a distance that is not a number.
        if (!(squared < reachSquared))
            continue;
        const float r = std::sqrt(squared);
        // Nearly on the centre there is no usable direction and the division would explode, so the
        // tiny offset is passed on as it is. At r = 75 the scale is 0.2 and the push is 15 long.
        if (r > 0.001f) {
            // Length kMineBlastPush x (reach² / r² - 1): 0 at the rim.
            const float scale = (reachSquared - squared) * kMineBlastPush / (r * squared);
            push.x *= scale;
            push.y *= scale;
        }
        object->OnImpact(-1.0f, this, push, 1);
    }
}

void cMine::GetBounds(vec2& min, vec2& max)
{
    // Amplitudes may be negative; without fabs the two corners would swap. With spawn.x 400 and
    // amplitudeX -100 the path spans 300 to 500, wherever the mine is now.
    const float ax = std::fabs(float(amplitudeX)), ay = std::fabs(float(amplitudeY));
    min = {spawn.x - ax + boundsMinX, spawn.y - ay + boundsMinY};
    max = {spawn.x + ax + boundsMaxX, spawn.y + ay + boundsMaxY};
}

void cMine::Reset()
{
    x = spawn.x;
    y = spawn.y;
    // The start time shifts a mine along its curve: with both half periods 1000, a start of 500
    // puts it at spawn.x and spawn.y + amplitudeY.
    pathTime = startTime;
    const vec2 at = PathPosition(pathTime);
    x = at.x;
    y = at.y;
}
