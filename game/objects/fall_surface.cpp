// cFallSurface: shake, fall and coming back.
#include "game/objects/fall_surface.hpp"

#include <algorithm>

#include "game/world/sound_table.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

// Runs a plate that shakes after an impact, drops out of view and fades back in at its spawn
// point. The flags touched, falling and gone are set in that order and stay set until ResetPlate
// clears them together. Update moves the plate from stage to stage and Draw picks the picture from
// the same flags. Collision is off from the start of the fall until the reset.
constexpr uint16_t kOutOfRangeTicks = 500;
constexpr float kFallAcceleration = 0.3f;
constexpr uint32_t kInvisibleMs = 4000;
// Both times count from the tick the plate left the view, where the timer restarts; the reset
// comes on the tick that reaches 5010.
constexpr uint32_t kBackMs = 5000;

// The next value of the global generator as a signed number, -32768..32767.
float NextSignedRandom()
{
    // The multiplication is done unsigned so that overflow wraps; the signed shift below then
    // keeps the top 16 bits with their sign.
    gRandomState = int32_t(uint32_t(gRandomState) * 214013u + 2531011u);
    return float(gRandomState >> 16);
}

}  // namespace

cFallSurface::cFallSurface() = default;

std::unique_ptr<cInstance> cFallSurface::Create() { return std::make_unique<cFallSurface>(); }

bool cFallSurface::Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (id) {
    case PROP_FALL_SURFACE_SHAKE_AMPLITUDE_X: TransferI16(read, text, buffer, shakeX); return true;
    case PROP_FALL_SURFACE_SHAKE_AMPLITUDE_Y: TransferI16(read, text, buffer, shakeY); return true;
    case PROP_FALL_SURFACE_SHAKE_TIME: TransferU32(read, text, buffer, shakeTime); return true;
    default: return cUnit::Transfer(id, read, text, buffer, typeCode);
    }
}

void cFallSurface::Init()
{
    InitAtPosition();
    outOfRangeLimit = kOutOfRangeTicks;
}

void cFallSurface::Advance()
{
    x += velocity.x;
    y += velocity.y;
}

void cFallSurface::Deactivate()
{
    if (touched != 0 || falling != 0 || gone != 0)
        ResetPlate();
}

bool cFallSurface::OnImpact(float, cInstance*, const vec2&, uint8_t)
{
    // Later impacts neither restart the timer nor repeat the sound.
    if (touched == 0) {
        touched = 1;
        PlayObjectSound(this, "SHAKE_PLATE", 1.0f);
    }
    return true;
}

void cFallSurface::ResetPlate()
{
    velocity = vec2{0, 0};
    touched = falling = gone = 0;
    timer = 0;
    // The position must be back before the quad is built, so that the segments are enabled at the
    // spawn point.
    x = spawn.x;
    y = spawn.y;
    if (world != nullptr)
        EnableSegmentsOnQuad(BuildObjectQuad(this), world->GetCollisionGrid());
}

void cFallSurface::Update()
{
    if (touched == 0)
        return;
    timer += 10;
    if (gone != 0) {
        if (timer > kBackMs)
            ResetPlate();
        return;
    }
    if (falling != 0) {
        velocity.y += kFallAcceleration;
        const vec2 min{x + offsetX, y + offsetY};
        const vec2 max{min.x + width, min.y + height};
        if (world != nullptr && !RectIntersectsView(world, min, max)) {
            gone = 1;
            timer = 0;
        }
        return;
    }
    // With a shake time of 500 the fall starts on the 51st tick, at timer 510; velocity grows from
    // the next tick on.
    if (timer > shakeTime) {
        if (world != nullptr)
            DisableObjectCollision(this, world);
        falling = 1;
        PlayObjectSound(this, "FALL_PLATE", 1.0f);
    }
}

vec2 cFallSurface::ShakeOffset()
{
    // Both numbers are drawn before the zero test, so each call moves the shared generator on by
    // two steps.
    const float r1 = NextSignedRandom();
    const float r2 = NextSignedRandom();
    // A shake time of 0 has no shake to grow over: the plate stays still in
    // the one frame before it falls (and nothing divides by 0).
    if (shakeTime == 0)
        return vec2{0, 0};
    const float grown = float(timer) / float(shakeTime);
    // Amplitudes are in hundredths: r1 16384, shakeY 400 and half the shake time gone give 0.5 * 4
    // * 0.5 = 1.
    const float dy = r1 / 32768.0f * float(shakeY) / 100.0f * grown;
    const float dx = r2 / 32768.0f * float(shakeX) / 100.0f * grown;
    return vec2{dx, dy};
}

void cFallSurface::Draw()
{
    if (gone != 0) {
        if (timer <= kInvisibleMs)
            return;
        // 255 x timer - 1,020,000 over 1000, unsigned: 2 at 4010, 255 at 5000.
        const uint32_t alpha = (255u * timer - 1020000u) / 1000u;
        const uint32_t white = (alpha & 0xFFu) << 24 | 0x00FFFFFFu;
        const uint32_t colors[4] = {white, white, white, white};
        // Drawn at spawn because x and y still hold the fallen position until ResetPlate.
        DrawPlate(spawn, colors);
        return;
    }
    if (touched != 0 && falling == 0) {
        // The shake moves only the picture; x and y stay put.
        const vec2 shake = ShakeOffset();
        DrawPlate(vec2{x + shake.x, y + shake.y}, cornerColor);
        return;
    }
    cInstance::Draw();
}

void cFallSurface::DrawPlate(const vec2& at, const uint32_t colors[4])
{
    if (proto == nullptr || proto->image == nullptr)
        return;
    if (proto->flags & PROTO_TILED) {
        // The tiled picture reads the position and the corner colours:
        // lend it the drawn ones for the call.
        const float savedX = x, savedY = y;
        uint32_t saved[4];
        std::copy(cornerColor, cornerColor + 4, saved);
        x = at.x;
        y = at.y;
        std::copy(colors, colors + 4, cornerColor);
        DrawTiled(proto->image);
        x = savedX;
        y = savedY;
        std::copy(saved, saved + 4, cornerColor);
        return;
    }
    vec2 quad[4];
    BuildSpriteCorners(at, 0.0f, nullptr, quad);
    DrawSpriteQuad(quad, colors, secondColor, proto->image, proto->flags & PROTO_FLIP_X, proto->flags & PROTO_FLIP_Y,
                   proto->flags & PROTO_ADDITIVE, 0);
}
