// The hero's construction, configuration, reset and pointer tracking.
#include "game/hero/hero.hpp"

#include <cmath>

#include "game/effects/builtin_presets.hpp"
#include "game/world/context.hpp"
#include "game/world/game_services.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/layer.hpp"
#include "game/world/world.hpp"

bool gGodMode = false;

// The order must match HeroAction, because LoadHeroIni uses one index for both the section name
// and the animation record: entry 11, "swim", fills animations[HERO_SWIM].
const char* const kHeroActionNames[kHeroActionCount] = {
    "run",  "stand",      "walk",         "crouch", "brake",   "idle2",  "idle3",  "idle3_in",
    "jump_up", "jump_down", "jump_double", "swim", "swim_idle", "swim_idle_in", "tunnel", "tunnel_in",
    "stair", "h_rope",    "v_rope",       "d_rope", "kick",    "damage", "die",    "win",
};

// Kept in HeroAmbient order for the same reason: the index of a section is the index of its record
// in ambientSounds.
const char* const kHeroAmbientSections[kHeroAmbientCount] = {
    "snd_run", "snd_walk", "snd_crouch", "snd_stair", "snd_rope", "snd_swim", "snd_clime", "snd_air_warning",
};

namespace {

// Cursor kinds of the application: the pointer, and the one shown while
// the keys steer.
constexpr int kCursorPointer = 0;
constexpr int kCursorKeyboard = 11;

void SetAppCursor(int kind)
{
    if (gGameServices != nullptr)
        gGameServices->SetCursor(kind);
}

// A world coordinate of the hero's layer on the screen, rounded.
int32_t ScreenCoordinate(float world, float viewCentre, float halfView, float viewOrigin)
{
    // The caller has already scaled viewCentre by the parallax. With world 500, centre 400, half
    // view 320 and origin 0 the result is 420.
    return int32_t(std::lround(world - viewCentre + halfView + viewOrigin));
}

// One axis of the pointer against the hero's box on the screen: over the
// box the steering stops and a hold begins there; beside it the offset from
// the centre steers, unless a hold is still on.
void TrackPointerAxis(int16_t mouse, int32_t low, int32_t high, int32_t centre, int16_t& steer, int16_t& offset,
                      uint8_t& hold, int16_t& last)
{
    // Both edges count as over the box. With a box from 100 to 140, centre 120, a pointer at 130
    // sets the hold and last = 130. At 170 the offset is 50 but steer stays 0, because the hold is
    // still on. At 191 TrackMouse has dropped the horizontal hold, 61 being more than 60 from
    // last, and steer becomes 71.
    if (low <= mouse && mouse <= high) {
        steer = offset = 0;
        hold = 1;
        last = mouse;
    } else {
        offset = int16_t(mouse - centre);
        steer = hold ? 0 : offset;
    }
}

cEmitterArea RingArea(float cx, float cy, float radius)
{
    cEmitterArea area;
    area.SetRing(cx, cy, 0.0f, radius, 1.0f, 1.0f);
    return area;
}

}  // namespace

cHero::cHero()
{
    // The masks set to zero here get their playing values in Reset, not in Init.
    mass = 2.0f;
    bounce = 0.0f;
    friction = 0.0f;
    mask = 0;
    responseMask = 0;
    ResetControls();
}

cHero::~cHero() { ReleaseHeroLoops(); }

std::unique_ptr<cInstance> cHero::Create() { return std::make_unique<cHero>(); }

// Null while the hero is in no world, so callers test the result before using it.
cContext* cHero::Context() const { return world != nullptr ? world->GetOwner() : nullptr; }

// Without a world no flag is set, which the callers read as a level without water.
uint8_t cHero::LevelFlags() const { return world != nullptr ? world->GetSettings()[SETTING_FLAGS] : 0; }

cParticleSystem* cHero::WorldParticles() const
{
    // The cast also gives null when the world's particles are of another kind, so a null here does
    // not mean that the world is missing.
    return world != nullptr ? dynamic_cast<cParticleSystem*>(world->GetParticles()) : nullptr;
}

bool cHero::IsInRange() { return true; }

void cHero::Init()
{
    cInstance::Init();
    // Reset returns the hero to this point and also uses its y to decide whether he starts
    // swimming.
    spawn = {x, y};
    for (int i = 0; i < 4; ++i) {
        cornerColor[i] = 0xFFFFFFFFu;
        secondColor[i] = 0;
    }
    protoCopy.flags |= PROTO_CONTACT_SHAPE | PROTO_DYNAMIC | PROTO_NO_IMAGE | PROTO_UPDATED;
    flags |= INSTANCE_ENABLED | INSTANCE_ACTIVE;
    collisionCategory = 1;
    protoCopy.type = kTypeHero;
    // The records are filled before the table is handed to SetAnimTable on the next line.
    LoadHeroIni();
    SetAnimTable(animations);
    land.facing = 0;
    StartEmitters();
    if (gImageCache != nullptr) {
        // Without an image cache this block is passed over and both image pointers keep their null
        // defaults.
        shadowImage = FindOrLoadImage(gImageCache, "data\\objects\\hero\\shadow.tga", 0)->image;
        waveImage = FindOrLoadImage(gImageCache, "data\\objects\\hero\\wave.tga", 0)->image;
    }
    ride.aimAngle = 0;
}

void cHero::LoadHeroIni()
{
    for (int i = 0; i < kHeroActionCount; ++i)
        ReadAnimDesc(kHeroIniPath, kHeroActionNames[i], animations[i]);
    for (int i = 0; i < kHeroAmbientCount; ++i)
        LoadAmbientSound(ambientSounds[i], kHeroAmbientSections[i], kHeroIniPath);
    airChargeLoop.entry = PickSoundVariant(FindSound(gGameSoundTable.get(), "HERO_AIR_CHARGE"));
    waterIdleLoop.entry = PickSoundVariant(FindSound(gGameSoundTable.get(), "HERO_WATER_IDLE"));
}

void cHero::ReleaseHeroLoops()
{
    StopLoopSound(airChargeLoop);
    StopLoopSound(waterIdleLoop);
}

void cHero::StartEmitters()
{
    const cContext* context = Context();
    const uint8_t stage = context != nullptr ? context->GetStage() : 0;
    const uint8_t levelFlags = LevelFlags();
    // Levels with water under a surface use the first pair of bubble and
    // trail presets.
    const bool surfaceWater = (levelFlags & LEVEL_HAS_WATER) && (levelFlags & LEVEL_WATER_SURFACE);
    // The rows follow HeroEmitter order, since the loop below uses one index for both. The first
    // row's 500 and 1000 stand for 1000 +- 500, so lifetimes from 500 to 1500.
    struct Spec {
        float rate;
        int preset;
        int32_t lifetimeBase, lifetimeRange;
    };
    // Lifetimes m +- r are stored as the base m - r and the range 2 r.
    const Spec specs[kHeroEmitterCount] = {
        {20, StageDustPreset(stage, 42), 500, 1000},
        {35, StageDustPreset(stage, 40), 0, 1000},
        {10, surfaceWater ? 0 : 25, 0, 1000},
        {30, surfaceWater ? 1 : 26, 0, 1000},
        {3, surfaceWater ? 0 : 25, 0, 1000},
        {5, surfaceWater ? 1 : 26, 0, 1000},
        {50, surfaceWater ? 0 : 25, 0, 1000},
        {50, surfaceWater ? 1 : 26, 0, 1000},
        {100, surfaceWater ? 39 : 38, 0, 1000},
    };
    cParticleSystem* system = WorldParticles();
    cEmitterArea here;
    here.SetPoint(x, y);
    for (int i = 0; i < kHeroEmitterCount; ++i) {
        // Screen y grows downward, so the negative centres send particles upward. Run dust gets
        // twice the upward speed and twice the spread of the others.
        const cEmitterArea velocityArea = i == EMITTER_RUN_DUST ? RingArea(0.0f, -1.0f, 0.5f)
                                                                : RingArea(0.0f, -0.5f, 0.25f);
        emitters[i].Start(-1, here, velocityArea, specs[i].rate, BuiltinPreset(specs[i].preset),
                          specs[i].lifetimeBase, specs[i].lifetimeRange, 0);
        emitters[i].SetSystem(system);
    }
}

// Relies on an earlier Init for the spawn point and the animation records; it does not read the
// configuration again.
void cHero::Reset()
{
    mask = kHeroTerrainMask;
    responseMask = kHeroObjectMask;
    ResetControls();
    view.pointerOffsetX = view.pointerOffsetY = 0;
    ResetScale();

    velocity = {0, 0};
    land.usedHorizontal = 0;
    land.airtimeTicks = 0;
    land.airborne = land.wasAirborne = land.onElevator = land.onWideElevator = 0;
    land.impulseState = 0;
    land.onDustySurface = swim.inWater = swim.wasInWater = 0;
    // Copied after velocity was zeroed above, so no speed from before the reset is left in it.
    land.previousVelocity = velocity;
    swim.swimming = land.running = land.doubleJumpUsed = 0;
    tunnel.inTunnel = 0;
    tunnel.rampTicks = 0;
    tunnel.direction = 0;
    land.onIce = 0;
    rope.angle = rope.swing = rope.drive = rope.pathPosition = rope.pathLength = rope.handOffset = 0;
    life.pendingDamage = 0;
    idle.timeMs = 0;
    idle.delayMs = 2000;
    idle.loops = 0;
    life.hurt = 0;
    life.invulnerableTicks = 0;
    life.blinkPhase = 0;
    land.crouching = 0;
    life.deathState = DEATH_NONE;
    life.winState = WIN_NONE;
    life.caughtWinning = 0;
    ride.riding = 0;
    ride.attached = 0;
    ride.attachedObject.Clear();
    ride.lastHungObject.Clear();
    ride.touchedLastObject.Clear();
    life.pendingDamageSource.Clear();

    const uint8_t levelFlags = LevelFlags();
    // Without a surface the whole level is water and any spawn point swims. With one, only a point
    // strictly below y = 0 does: spawn.y = 0 starts standing, spawn.y = 1 starts swimming. The
    // surface flag without the water flag means land.
    const bool startsInWater = (levelFlags & LEVEL_HAS_WATER) && (!(levelFlags & LEVEL_WATER_SURFACE) || spawn.y > 0);
    if (startsInWater) {
        SetAction(HERO_SWIM_IDLE, true, false, true);
        swim.swimming = 1;
        swim.waterAttackTimer = 0;
        if (cContext* context = Context())
            context->SetAir(context->GetMaxAir());
        swim.airRefilled = 1;
        // Both flags are set together so that the pair does not show a step from dry to wet at the
        // start.
        swim.inWater = swim.wasInWater = 1;
    } else {
        SetAction(HERO_STAND, true, false, true);
    }

    land.settlePending = 0;
    tunnel.centerX = 0;
    swim.waterAttackTimer = 0;
    swim.dashAngle = 0;
    swim.airRefilled = 0;
    swim.kickCooldown = 0;
    life.spawning = 1;
    life.stateTicks = 0;
    view.cameraLookX = view.cameraLookY = 0;
    view.cameraHoldX = view.cameraHoldY = 0;
    ReleaseHeroLoops();
    // The position has to be back at the spawn point before SpawnHeroSparkle, which builds its
    // area from x and y.
    x = spawn.x;
    y = spawn.y;
    SpawnHeroSparkle();
}

void cHero::ResetScale()
{
    SetScale(1.0f);
    SetAnimSpeed(1.0f);
}

void cHero::SpawnHeroSparkle()
{
    cParticleSystem* system = WorldParticles();
    if (system == nullptr)
        return;
    // The sparkle covers the box's full width and its lowest 32 units. With y = 200, boxY = -60
    // and boxHeight = 60 the bottom is 200 and the area starts at 168.
    const float left = x + boxX, right = left + boxWidth, bottom = y + boxY + boxHeight;
    cEmitterArea area;
    area.SetRect(left, bottom - 32.0f, right, bottom);
    cEmitterArea still;
    for (int preset : {55, 56}) {
        // Each preset asks for its own emitter; when none is free, that preset is left out.
        if (cParticleEmitter* emitter = system->FindFreeEmitter())
            emitter->Start(700, area, still, 100, BuiltinPreset(preset), 500, 1000, 0);
    }
}

// ---- cLevelHero

void cHero::ResetHero() { Reset(); }

const cAnimDesc& cHero::GetStandAnimDesc() { return animations[HERO_STAND]; }

vec2 cHero::GetCameraLook() { return {float(view.cameraLookX), float(view.cameraLookY)}; }

void cHero::GetCameraHold(int32_t& holdX, int32_t& holdY)
{
    holdX = view.cameraHoldX;
    holdY = view.cameraHoldY;
}

void cHero::SetControl(int32_t slot, bool pressed, uint32_t time) { SetKeySlot(slot, pressed, time); }

// A positive source selects the keys and a negative one the pointer; zero leaves the choice to how
// far the pointer has moved. Only in pointer mode does the call go on to release holds and work
// out the steering of each axis.
void cHero::TrackMouse(int32_t source, int32_t x32, int32_t y32)
{
    const int16_t mouseX = int16_t(x32), mouseY = int16_t(y32);
    // Stored before the early returns, so it stays current while the input is locked or the keys
    // steer.
    view.screenMouseY = mouseY;
    // Leaves holdX, holdY and the aim angle as they are.
    const auto clearSteering = [this] {
        steerX = steerY = 0;
        mouseOffsetX = mouseOffsetY = 0;
        view.pointerOffsetX = view.pointerOffsetY = 0;
    };
    // A change of mode shows its cursor and takes the pointer's place as
    // the reference point.
    const auto enterMode = [&](uint8_t keys, int cursor) {
        // A negative cursor changes the mode without touching the one shown.
        if (cursor >= 0)
            SetAppCursor(cursor);
        keyboardMode = keys;
        lastMouseX = mouseX;
        lastMouseY = mouseY;
    };
    // Makes the distances measured below zero for this call, so the pointer's first known place is
    // not taken for a movement.
    if (mouseReferencePending) {
        mouseReferencePending = 0;
        lastMouseX = mouseX;
        lastMouseY = mouseY;
    }
    // The reference follows the pointer during the lock. If it was last at 300, then after
    // unlocking 320 still leaves the keys steering, while 326 gives control back to the pointer.
    if (inputLocked) {
        enterMode(1, -1);
        clearSteering();
        return;
    }
    // The mode is tested too, so repeated key input does not move the reference point and slow
    // pointer movement can still add up.
    if (source > 0 && keyboardMode == 0)
        enterMode(1, kCursorKeyboard);
    else if (source < 0 && keyboardMode == 1)
        enterMode(0, kCursorPointer);
    if (keyboardMode) {
        // Measured from the reference point and not from the previous call; exactly 25 on an axis
        // is not enough.
        if (std::abs(mouseX - lastMouseX) > 25 || std::abs(mouseY - lastMouseY) > 25)
            enterMode(0, kCursorPointer);
        // Tested again because enterMode may just have cleared it, in which case the pointer
        // steers within this same call.
        if (keyboardMode) {
            clearSteering();
            return;
        }
    }
    // Done before TrackPointerAxis so that a released axis steers at once. The reference is the
    // last place over the box on that axis, or where the mode last changed.
    if (std::abs(mouseX - lastMouseX) > 60)
        holdX = 0;
    if (std::abs(mouseY - lastMouseY) > 25)
        holdY = 0;

    // The box on the screen, through the layer's parallax.
    const float px = layer != nullptr ? layer->GetParallaxX() : 1.0f;
    // Without a layer the hero moves one to one with the view.
    const float py = layer != nullptr ? layer->GetParallaxY() : 1.0f;
    const int32_t left = ScreenCoordinate(x + boxX, gViewCenterX * px, gViewHalfWidth, gViewOriginX);
    const int32_t right = ScreenCoordinate(x + boxX + boxWidth, gViewCenterX * px, gViewHalfWidth, gViewOriginX);
    const int32_t top = ScreenCoordinate(y + boxY, gViewCenterY * py, gViewHalfHeight, gViewOriginY);
    const int32_t bottom = ScreenCoordinate(y + boxY + boxHeight, gViewCenterY * py, gViewHalfHeight, gViewOriginY);
    const int32_t centerX = (left + right) / 2, centerY = (top + bottom) / 2;

    // The minus turns the downward screen y around: a pointer 100 right of and 100 above the
    // centre gives about +0.785 radians.
    ride.aimAngle = -std::atan2(float(mouseY - centerY), float(mouseX - centerX));
    TrackPointerAxis(mouseX, left, right, centerX, steerX, mouseOffsetX, holdX, lastMouseX);
    TrackPointerAxis(mouseY, top, bottom, centerY, steerY, mouseOffsetY, holdY, lastMouseY);
    // Unlike the steering, these offsets are set over the box too. The vertical one is taken from
    // the box's bottom, so a pointer level with the feet gives 0 and one above them a negative
    // value.
    view.pointerOffsetX = int16_t(mouseX - centerX);
    view.pointerOffsetY = int16_t(mouseY - bottom);
}
