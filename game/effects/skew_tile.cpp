// Swaying tiles: the wave, the hero's push on the spring, and the skewed
// drawing (whole or tiled).
#include "game/effects/skew_tile.hpp"

#include <algorithm>
#include <cmath>

#include "game/world/context.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

// The hero of the tile's level, or null.
cInstance* LevelHero(const cWorld* world)
{
    // Each link is checked in turn, so a tile without a world, or in a world without an owner,
    // simply gets no push.
    return world != nullptr && world->GetOwner() != nullptr ? world->GetOwner()->GetHero() : nullptr;
}

// One axis of the spring: pulled towards the push, moved, damped.
void StepSpring(float& offset, float& velocity, float push, float response, float stiffness, float damping)
{
    // Under a steady push the offset settles where stiffness * offset equals the push: a push of 2
    // with stiffness 0.5 rests at 4. Damping comes after the move, so it first slows the next
    // tick.
    velocity += response * (push - stiffness * offset);
    offset += velocity;
    velocity *= damping;
}

// The wave of one axis from the sine table.
float Wave(int32_t timeMs, int16_t halfPeriod, float amplitude)
{
    // A half period of 0 turns this axis's wave off and keeps the division below defined.
    if (halfPeriod == 0)
        return 0.0f;
    // Time becomes an angle of pi per half period, then a table step of 1024 per full turn. With a
    // half period of 500, 250 ms gives pi / 2, which is step 256; the mask wraps later turns back
    // into the table.
    const double k = std::round(double(timeMs) * 3.141592653589793 / double(halfPeriod) * 1024.0 /
                                (2.0 * 3.141592653589793));
    return amplitude * gSinTable[int64_t(k) & 1023];
}

}  // namespace

std::unique_ptr<cInstance> cSkewTile::Create() { return std::make_unique<cSkewTile>(); }

bool cSkewTile::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    // Indexed by property id minus PROP_SKEW_TILE_AMPLITUDE_X, so the order here must follow the
    // ids. The assert below catches a wrong count, not a wrong order.
    float* const floats[] = {&amplitudeX, &amplitudeY, &maxOffsetX, &maxOffsetY, &pushFactor,
                             &pushBias,   &stiffness,  &response,   &damping};
    static_assert(PROP_SKEW_TILE_DAMPING - PROP_SKEW_TILE_AMPLITUDE_X + 1 == int(sizeof floats / sizeof floats[0]));
    switch (propertyId) {
    case PROP_SKEW_TILE_SIDE: TransferByte(read, text, buffer, side); return true;
    case PROP_SKEW_TILE_PERIOD_X: TransferI16(read, text, buffer, periodX); return true;
    case PROP_SKEW_TILE_PERIOD_Y: TransferI16(read, text, buffer, periodY); return true;
    default:
        if (propertyId >= PROP_SKEW_TILE_AMPLITUDE_X && propertyId <= PROP_SKEW_TILE_DAMPING) {
            TransferFloat(read, text, buffer, *floats[propertyId - PROP_SKEW_TILE_AMPLITUDE_X]);
            return true;
        }
        return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cSkewTile::Init()
{
    cInstance::Init();
    // A random starting time keeps tiles with equal periods from waving in step. It is drawn from
    // the periods, so they have to be set before Init.
    timeMs = NextRandom(gRandomState, periodX + periodY);
}

void cSkewTile::Update()
{
    timeMs += 10;
    // With both limits at 0 the spring is skipped, but the time has already advanced, so the wave
    // goes on.
    if (maxOffsetX == 0.0f && maxOffsetY == 0.0f)
        return;

    vec2 push{0, 0};
    if (cInstance* hero = LevelHero(world)) {
        vec2 boxOrigin, boxSize;
        hero->GetLocalBox(boxOrigin, boxSize);
        const float hx0 = hero->GetX() + boxOrigin.x, hy0 = hero->GetY() + boxOrigin.y;
        const float tx0 = x + offsetX, ty0 = y + offsetY;
        // The tile's resting box is tested, without sway or rotation; boxes that merely touch do
        // not overlap. Without overlap the push stays 0 and the spring swings back.
        const bool overlap = tx0 < hx0 + boxSize.x && hx0 < tx0 + width && ty0 < hy0 + boxSize.y &&
                             hy0 < ty0 + height;
        if (overlap) {
            const vec2 v = hero->GetVelocity();
            const float tileCx = tx0 + width / 2, tileCy = ty0 + height / 2;
            const float heroCx = hx0 + boxSize.x / 2, heroCy = hy0 + boxSize.y / 2;
            // The bias points away from the hero, and the hero's velocity adds to it. With factor
            // 0.5, bias 1, velocity 2 and the tile's centre to the right, the push is 0.5 * 2 + 1
            // = 2.
            push.x = pushFactor * v.x + (tileCx > heroCx ? pushBias : -pushBias);
            push.y = pushFactor * v.y + (heroCy < tileCy ? pushBias : -pushBias);
        }
    }
    StepSpring(springX, velocityX, push.x, response, stiffness, damping);
    StepSpring(springY, velocityY, push.y, response, stiffness, damping);
    // Only the offset is limited, not the velocity, and the limits must not be negative. A limit
    // of 0 pins that axis.
    springX = std::clamp(springX, -maxOffsetX, maxOffsetX);
    springY = std::clamp(springY, -maxOffsetY, maxOffsetY);
}

int cSkewTile::SwayingEdge() const
{
    // Edge i joins corners i and i + 1 of BuildQuad: 0 top, 1 right, 2 bottom, 3 left. Toggling
    // bit 2 therefore swaps opposite edges.
    int edge = side & 3;
    if (proto != nullptr) {
        // A flip mirrors the edges across its axis.
        if ((proto->flags & PROTO_FLIP_X) && (edge == 1 || edge == 3))
            edge ^= 2;
        if ((proto->flags & PROTO_FLIP_Y) && (edge == 0 || edge == 2))
            edge ^= 2;
    }
    return edge;
}

vec2 cSkewTile::Sway() const
{
    // The wave is added after the spring's clamp, so the total can exceed maxOffsetX or
    // maxOffsetY.
    return {springX + Wave(timeMs, periodX, amplitudeX), springY + Wave(timeMs, periodY, amplitudeY)};
}

void cSkewTile::BuildQuad(vec2 quad[4], bool turnIt) const
{
    const float local[4][2] = {{offsetX, offsetY},
                               {offsetX + width, offsetY},
                               {offsetX + width, offsetY + height},
                               {offsetX, offsetY + height}};
    const bool turned = turnIt && rotation != 0.0f;
    const float a = rotation * (3.1415927f / 180.0f);
    const float c = turned ? CosF(a) : 1.0f, s = turned ? SinF(a) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float cx = local[i][0], cy = local[i][1];
        // Rotation is in degrees about (x, y); at 90 the local point (10, 0) lands at (x, y - 10).
        quad[i] = turned ? vec2{x + cx * c + cy * s, y - cx * s + cy * c} : vec2{x + cx, y + cy};
    }
    const vec2 d = Sway();
    const int edge = SwayingEdge();
    // Moving two corners while the opposite edge stays put makes the skew. The sway is added after
    // the turn, so it follows the world axes; the mask pairs edge 3 with corners 3 and 0.
    for (int corner : {edge, (edge + 1) & 3}) {
        quad[corner].x += d.x;
        quad[corner].y += d.y;
    }
}

void cSkewTile::Draw()
{
    if (proto == nullptr || proto->image == nullptr)
        return;
    vec2 quad[4];
    if (proto->flags & PROTO_TILED) {
        // The tiled drawing of a plain instance ignores the rotation; so does
        // the moved quad its pieces are placed in.
        BuildQuad(quad, false);
        DrawTiled(proto->image, quad);
        return;
    }
    BuildQuad(quad, true);
    for (vec2& p : quad)
        p = ToScreen(p.x, p.y);
    DrawSpriteQuad(quad, cornerColor, secondColor, proto->image, proto->flags & PROTO_FLIP_X,
                   proto->flags & PROTO_FLIP_Y, proto->flags & PROTO_ADDITIVE, proto->cel);
}
