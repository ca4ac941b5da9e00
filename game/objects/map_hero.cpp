// cMapHero: the token's modes, its walk, its wipe and its two bursts.
#include "game/objects/map_hero.hpp"

#include <algorithm>
#include <cmath>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/world/world.hpp"

namespace {

// 75 steps for each half of the wipe.
constexpr int kWipeHalf = kMapHeroFadeSteps / 2;
constexpr int kBurstPresets[2] = {55, 56};
constexpr int32_t kBurstDuration = 700;  // ms
constexpr float kBurstRate = 70.0f;
constexpr int32_t kBurstLifetime = 1000, kBurstLifetimeRange = 500;  // ms

// Rises from 0 at tick 0 to 255 at tick 75, rounding down: tick 37 gives 125. Callers keep ticks
// within 0 to 75, so the result fits a byte.
int WipeAlpha(int ticks) { return ticks * 255 / kWipeHalf; }

struct Box {
    float left, top, right, bottom;
};

// The token's box in world coordinates.
Box TokenBox(cMapHero* token)
{
    vec2 origin, size;
    token->GetLocalBox(origin, size);
    const float left = token->GetX() + origin.x, top = token->GetY() + origin.y;
    return {left, top, left + size.x, top + size.y};
}

// Two emitters of the world's particle system, one per burst preset.
void StartBurst(cMapHero* token, const cEmitterArea& where, const cEmitterArea& speed)
{
    cParticleSystem* system = WorldParticleSystem(token->GetWorld());
    if (system == nullptr)
        return;
    // Each preset needs its own free emitter; when none is left, the rest of the burst is dropped.
    for (int preset : kBurstPresets) {
        cParticleEmitter* emitter = system->FindFreeEmitter();
        if (emitter == nullptr)
            return;
        emitter->Start(kBurstDuration, where, speed, kBurstRate, gBuiltinParticlePresets[preset], kBurstLifetime,
                       kBurstLifetimeRange, 0);
    }
}

// Sparks that rise from the token's feet (a level starts).
void MapHeroLeaveBurst(cMapHero* token)
{
    if (token == nullptr)
        return;
    const Box b = TokenBox(token);
    // A strip 32 units high along the bottom of the token's box.
    cEmitterArea where, speed;
    where.SetRect(b.left, b.bottom - 32.0f, b.right, b.bottom);
    speed.SetRing(0.0f, -2.0f, 0.7f, 0.0f, 1.0f, 1.0f);
    StartBurst(token, where, speed);
}

// Sparks that fall onto the token from above (it appears).
void MapHeroAppearBurst(cMapHero* token)
{
    if (token == nullptr)
        return;
    const Box b = TokenBox(token);
    cEmitterArea where, speed;
    where.SetRect(b.left - 16.0f, b.top - 100.0f, b.right + 16.0f, b.top);
    speed.SetSegment(0.0f, 0.5f, 0.0f, 1.0f);
    StartBurst(token, where, speed);
}

}  // namespace

std::unique_ptr<cInstance> cMapHero::Create() { return std::make_unique<cMapHero>(); }

void cMapHero::Init()
{
    cActionUnit::Init();
    // Both descriptions are read before the table is installed and the idle action is chosen from
    // it.
    ReadAnimDesc(kMapHeroIniPath, "idle", animations[MAP_HERO_IDLE]);
    ReadAnimDesc(kMapHeroIniPath, "move", animations[MAP_HERO_MOVE]);
    SetAnimTable(animations);
    SetAction(MAP_HERO_IDLE, true, false, true);
    if (HasFlag(INSTANCE_SPAWNED)) {
        protoCopy.flags |= 0xF;
        flags |= INSTANCE_ENABLED | INSTANCE_ACTIVE;
    }
    // The burst is placed by the token's position and box, so it follows the set-up.
    MapHeroAppearBurst(this);
    mode = MAP_HERO_APPEARING;
    modeTicks = 0;
}

// Also cuts an appearance short; the departure then counts from step 0.
void cMapHero::Leave()
{
    if (mode == MAP_HERO_LEAVING || mode == MAP_HERO_GONE)
        return;
    MapHeroLeaveBurst(this);
    mode = MAP_HERO_LEAVING;
    modeTicks = 0;
}

// Chooses the mode, action and velocity of the step; Advance then moves the token by that
// velocity. A WalkTo during the appearance is kept in target and arrived, and the walk begins once
// the mode is walking.
void cMapHero::Update()
{
    cActionUnit::Update();
    switch (mode) {
    // The velocity is still zero here from the leaving steps.
    case MAP_HERO_GONE: return;
    case MAP_HERO_APPEARING:
    case MAP_HERO_LEAVING:
        SetAction(MAP_HERO_IDLE, true, false, false);
        velocity = vec2{0.0f, 0.0f};
        // Tested before counting, so ticks run from 0 to 150 and Draw can show the finished wipe
        // at 150; the update after that changes the mode.
        if (modeTicks >= kMapHeroFadeSteps) {
            mode = mode == MAP_HERO_APPEARING ? MAP_HERO_WALKING : MAP_HERO_GONE;
            modeTicks = 0;
        } else {
            modeTicks += 1;
        }
        return;
    default: break;
    }
    if (arrived) {
        velocity = vec2{0.0f, 0.0f};
        SetAction(MAP_HERO_IDLE, true, false, false);
        return;
    }
    vec2 v{target.x - x, target.y - y};
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // The last remainder of a walk is not normalised: it is the step itself.
    if (length > 0.001f)
        v = vec2{v.x / length, v.y / length};
    velocity = v;
    SetAction(MAP_HERO_MOVE, true, false, false);
    // Less than a unit away, the token takes this last step and counts as arrived; the next update
    // zeroes the velocity. It therefore stops near the target, not always exactly on it.
    if (length < 1.0f)
        arrived = 1;
    // A walk to the left is mirrored. The arrived branch leaves the flip alone, so the token keeps
    // facing the way it came.
    SetFlip(v.x < 0.0f);
}

void cMapHero::Advance()
{
    x += velocity.x;
    y += velocity.y;
}

// The first two alphas are the top corners, the last two the bottom ones. Modes other than
// appearing are treated as leaving.
void cMapHero::WipeAlphas(int fadeMode, int ticks, uint8_t alphas[4])
{
    int top = 255, bottom = 255;
    // Appearing fills the bottom first: tick 30 gives bottom 102, top 0; tick 100 gives bottom
    // 255, top 85.
    if (fadeMode == MAP_HERO_APPEARING) {
        top = ticks < kWipeHalf ? 0 : WipeAlpha(ticks - kWipeHalf);
        bottom = ticks < kWipeHalf ? WipeAlpha(ticks) : 255;
    } else {
        // Leaving clears the top first: tick 30 gives top 153, bottom 255; tick 100 gives top 0,
        // bottom 170.
        top = ticks < kWipeHalf ? 255 - WipeAlpha(ticks) : 0;
        bottom = ticks < kWipeHalf ? 255 : 255 - WipeAlpha(ticks - kWipeHalf);
    }
    // Stored as one byte each.
    alphas[0] = alphas[1] = uint8_t(top);
    alphas[2] = alphas[3] = uint8_t(bottom);
}

void cMapHero::Draw()
{
    if (mode == MAP_HERO_GONE)
        return;
    if (mode == MAP_HERO_WALKING) {
        cActionUnit::Draw();
        return;
    }
    if (player.GetDesc() == nullptr || player.GetDesc()->image == nullptr)
        return;
    uint8_t alphas[4];
    WipeAlphas(mode, modeTicks, alphas);
    // The alpha goes in the top byte over white, so the token's own corner colours do not show
    // during a wipe.
    uint32_t wipe[4];
    for (int i = 0; i < 4; ++i)
        wipe[i] = uint32_t(alphas[i]) << 24 | 0x00FFFFFFu;
    // The frame as cInstance::Draw places the proto image: the rectangle
    // turned by the rotation, or tiled.
    const uint32_t* colors = cornerColor;
    uint32_t saved[4];
    std::copy(colors, colors + 4, saved);
    std::copy(wipe, wipe + 4, cornerColor);
    cProto frame = protoCopy;
    frame.image = player.GetDesc()->image;
    // The position keeps 10 fractional bits: 2560 is cel 2.
    frame.cel = player.GetPosition() >> 10;
    cProto* own = proto;
    // proto points at a local for this one call and must be put back before returning, or it would
    // dangle.
    proto = &frame;
    cInstance::Draw();
    proto = own;
    std::copy(saved, saved + 4, cornerColor);
}
