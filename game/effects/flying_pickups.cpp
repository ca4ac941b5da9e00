// Flying pickups: homing motion, the record pool and the arrival sparks.
#include "game/effects/flying_pickups.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/world/sprite_quad.hpp"

namespace {

constexpr float kTwoPi = 6.2831855f;
// Time advances by this fixed amount per Step and is not measured, so a turn time of 10000 ms
// lasts 1000 steps.
constexpr int32_t kTickMs = 10;

// One row per kind.
struct sPickupMotion {
    float startSpeed;
    float acceleration;  // per tick
    float topSpeed;
    float fixedTargetX, fixedTargetY;  // sets the first heading unless both are 0
    float firstTurnLimit;              // radians per tick
    int32_t turnTime;                  // ms over which the limit opens up
};

// Kind 0 may turn freely at once and reaches 20 pixels per tick after 40 steps. Kind 1 first heads
// for (400, 300), gains speed slowly up to 8, and bends towards its real target as its turn limit
// opens.
constexpr sPickupMotion kPickupMotion[2] = {
    {0.0f, 0.5f, 20.0f, 0.0f, 0.0f, kTwoPi, 0},
    {0.0f, 0.05f, 8.0f, 400.0f, 300.0f, 0.0f, 10000},
};

// Any kind other than 1 falls back to row 0, so the index stays inside the table.
const sPickupMotion& MotionOf(int32_t kind) { return kPickupMotion[kind == 1 ? 1 : 0]; }

// An angle brought into 0..2 pi from anywhere above -2 pi.
float Reduce(float angle) { return std::fmod(angle + kTwoPi, kTwoPi); }

// The spark presets, by slot of the built-in table.
constexpr int kSparkFlash = 35;
constexpr int kSparkA = 36;
constexpr int kSparkB = 37;

}  // namespace

// Leaves the flip flags, the active bit and the player alone. Flips are set separately with
// SetFlip.
void FillFlyingPickup(cFlyingPickup& record, const vec2& target, const cAnimDesc& desc, int32_t startFrame,
                      uint32_t firstColor, uint32_t secondColor, const vec2& start, int32_t kind)
{
    record.desc = desc;
    record.x = start.x;
    record.y = start.y;
    record.targetX = target.x;
    record.targetY = target.y;
    record.firstColor = firstColor;
    record.secondColor = secondColor;
    record.startFrame = startFrame;
    record.timer = 0;
    record.kind = kind;
}

void cFlyingPickup::Init(const cFlyingPickup& from)
{
    // Cleared here and not copied from the template; Add sets the bit once Init is done.
    active = 0;
    // This resets the timer to 0, so the template's timer has to be copied after it.
    FillFlyingPickup(*this, vec2{from.targetX, from.targetY}, from.desc, from.startFrame, from.firstColor,
                     from.secondColor, vec2{from.x, from.y}, from.kind);
    // A template may hold a negative timer: the sprite then waits.
    timer = from.timer;
    flipX = from.flipX;
    flipY = from.flipY;

    // Playing and looping from the start frame (from the end, backwards,
    // for a reversed description).
    SetAnimationDesc(player, &desc, true);
    StartAnimation(player, int16_t(startFrame), true, false);
    if (flipX)
        player.SetFlag(ANIM_FLIP_X);
    if (flipY)
        player.SetFlag(ANIM_FLIP_Y);
    vec2 size, offset, boxPosition, boxSize;
    // Read once, after the description, start frame and flips are in place. Draw uses this size
    // and offset for the whole flight.
    GetFrameGeometry(player, size, offset, boxPosition, boxSize, false);
    frameSizeX = size.x;
    frameSizeY = size.y;
    frameOffsetX = offset.x;
    frameOffsetY = offset.y;

    const sPickupMotion& motion = MotionOf(kind);
    speed = motion.startSpeed;
    float aimX = targetX, aimY = targetY;
    // Only the first heading is aimed at the fixed point; targetX and targetY still decide where
    // the flight ends.
    if (motion.fixedTargetX != 0.0f || motion.fixedTargetY != 0.0f) {
        aimX = motion.fixedTargetX;
        aimY = motion.fixedTargetY;
    }
    // atan2 can be negative. A target straight above gives -1.57, which Reduce turns into 4.71.
    heading = Reduce(std::atan2(aimY - y, aimX - x));
}

bool cFlyingPickup::Step()
{
    timer += kTickMs;
    // A waiting sprite neither moves nor animates. From -30 it waits for two steps and sets off on
    // the third, when the timer reaches 0.
    if (timer < 0)
        return true;
    StepAnimation(player);

    const sPickupMotion& motion = MotionOf(kind);
    float limit = kTwoPi;
    if (motion.turnTime > 0 && timer < motion.turnTime) {
        // The share is squared, so the limit opens slowly at first. For kind 1 at 5000 ms, 0.5
        // squared is a quarter of a full turn, about 1.57 radians per tick.
        const float share = float(timer) / float(motion.turnTime);
        limit = motion.firstTurnLimit + share * share * (kTwoPi - motion.firstTurnLimit);
    }

    const float dx = targetX - x;
    const float dy = targetY - y;
    // Tested before moving, with the speed of the previous step, so that a fast sprite does not
    // jump past its target. At speed 20 anything closer than 21 pixels has arrived.
    if (std::sqrt(dx * dx + dy * dy) - speed < 1.0f)
        return false;

    const float desired = Reduce(std::atan2(dy, dx));
    const float turn = std::clamp(AngleDifference(desired, heading), -limit, limit);
    // The heading is at least 0 and the turn at least -2 pi, which keeps the sum within what
    // Reduce can handle.
    heading = Reduce(heading + turn);

    // Speed grows before the move, so a sprite starting at 0 already moves on its first step.
    // Rounding may carry it slightly over the top speed; the next step sets it back.
    if (speed < motion.topSpeed)
        speed += motion.acceleration;
    else
        speed = motion.topSpeed;

    x += std::cos(heading) * speed;
    y += std::sin(heading) * speed;
    return true;
}

void cFlyingPickup::Draw() const
{
    if (timer < 0)
        return;
    const float left = x + frameOffsetX;
    const float top = y + frameOffsetY;
    const vec2 quad[4] = {
        {left, top}, {left + frameSizeX, top}, {left + frameSizeX, top + frameSizeY}, {left, top + frameSizeY}};
    const uint32_t colors[4] = {secondColor, secondColor, secondColor, secondColor};
    const uint32_t added[4] = {firstColor, firstColor, firstColor, firstColor};
    // The player's position counts in 1024ths of a frame; the division leaves the whole frame
    // number.
    DrawSpriteQuad(quad, colors, added, desc.image, flipX, flipY, false, player.GetPosition() / 1024);
}

cFlyingPickups::cFlyingPickups()
{
    // The list holds at most this many pointers, so adding to it does not reallocate.
    activeList.reserve(kCapacity);
    Reset();
}

cFlyingPickups::~cFlyingPickups() = default;

void cFlyingPickups::Reset()
{
    // Emptied first, because its pointers lead into the pool that the next line destroys. Pointers
    // obtained from Flying() are invalid after this as well.
    activeList.clear();
    pool = std::make_unique<cFlyingPickup[]>(kCapacity);
    particles = std::make_unique<cParticleSystem>();
    particles->Init(50, 300);
}

void cFlyingPickups::Add(const cFlyingPickup& from)
{
    cFlyingPickup* record = nullptr;
    // The list holds exactly the records whose active bit is set, so a list below capacity means
    // the search finds a free one and no null is pushed.
    if (int(activeList.size()) < kCapacity) {
        for (int i = 0; i < kCapacity && !record; ++i) {
            if (!(pool[i].active & 1u))
                record = &pool[i];
        }
        activeList.push_back(record);
    } else {
        // The oldest flying sprite is taken over and keeps its place.
        record = activeList.front();
    }
    record->Init(from);
    // Has to follow Init, which clears the bit.
    record->active |= 1u;
}

void cFlyingPickups::StartSparks(const cFlyingPickup& arrived)
{
    cEmitterArea target;
    target.SetPoint(arrived.targetX, arrived.targetY);
    // A default area is the point (0, 0), which as a velocity means no motion.
    const cEmitterArea still;
    particles->FindFreeEmitter()->Start(0, target, still, 1, gBuiltinParticlePresets[kSparkFlash], 150, 0, 0);

    cEmitterArea around, drift;
    around.SetRing(arrived.targetX, arrived.targetY, 0, 24, 1, 1);
    // Each spark drifts in a random direction at up to 1.5.
    drift.SetRing(0, 0, 0, 1.5f, 1, 1);
    for (int slot : {kSparkA, kSparkB})
        particles->FindFreeEmitter()->Start(0, around, drift, 2, gBuiltinParticlePresets[slot], 250, 150, 0);
}

void cFlyingPickups::Update()
{
    for (size_t i = 0; i < activeList.size();) {
        cFlyingPickup* record = activeList[i];
        if (record->Step()) {
            ++i;
            continue;
        }
        // The sparks appear at the target, not at the sprite's last position, which may still be a
        // step away.
        StartSparks(*record);
        // The bit and the list entry must go together, or Add's search for a free record no longer
        // matches the list size.
        record->active &= uint8_t(~1u);
        // The next sprite slides into index i, so i does not advance. Erasing in place keeps the
        // list in order of age.
        activeList.erase(activeList.begin() + ptrdiff_t(i));
    }
    // Runs after the loop, so sparks started in this call get their first tick at once.
    particles->Update();
}

void cFlyingPickups::Draw(Orvo::Graphics& g)
{
    // The quads draw through gCurrentGraphics; the caller's is put back so
    // that no pointer to this Graphics outlives the call.
    Orvo::Graphics* previous = Orvo::gCurrentGraphics;
    Orvo::gCurrentGraphics = &g;
    for (const cFlyingPickup* record : activeList)
        record->Draw();
    Orvo::gCurrentGraphics = previous;
    particles->Draw(g);
}
