// Clouds: drift, wrap-around within the layer's band and sway.
#include "game/effects/cloud.hpp"

#include "game/world/layer.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

// The sway of one axis: the cosine of the clock's place in its swing. The
// remainder is taken on unsigned values.
float SwayOffset(int32_t clock, int32_t halfPeriod, float amplitude)
{
    if (halfPeriod == 0)
        return 0.0f;
    // A half period of -2^31 makes the 32-bit full period 0: the clock is
    // then taken as it is rather than divided by zero.
    const uint32_t span = 2u * uint32_t(halfPeriod);
    const uint32_t phase = span != 0 ? uint32_t(clock) % span : uint32_t(clock);
    return CosF(float(3.1415927410125732 * double(phase) / double(halfPeriod))) * amplitude;
}

// One axis of the wrap-around: moving forward past the band's far end the
// sprite comes in again just before its near end; standing or moving back
// beyond the near end it reappears at the far end.
void WrapAxis(float& position, float offset, float size, float speed, float low, float high)
{
    const float start = position + offset;
    if (speed > 0) {
        if (start > high)
            position = low - size;
    } else if (low > start + size) {
        position = high - offset;
    }
}

}  // namespace

cCloud::cCloud() { collisionCategory = 0; }

std::unique_ptr<cInstance> cCloud::Create() { return std::make_unique<cCloud>(); }

bool cCloud::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_CLOUD_SPEED_X: TransferReal(read, text, buffer, speedX); return true;
    case PROP_CLOUD_SPEED_Y: TransferReal(read, text, buffer, speedY); return true;
    case PROP_CLOUD_SWAY_HALF_PERIOD_X: TransferI32(read, text, buffer, swayPeriodX); return true;
    case PROP_CLOUD_SWAY_HALF_PERIOD_Y: TransferI32(read, text, buffer, swayPeriodY); return true;
    case PROP_CLOUD_SWAY_AMPLITUDE_X: TransferReal(read, text, buffer, swayAmplitudeX); return true;
    case PROP_CLOUD_SWAY_AMPLITUDE_Y: TransferReal(read, text, buffer, swayAmplitudeY); return true;
    default: return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cCloud::AfterLoad()
{
    cInstance::AfterLoad();
    speedX /= 100.0f;
    speedY /= 100.0f;
}

void cCloud::GetBand(float& left, float& top, float& right, float& bottom) const
{
    const float px = layer != nullptr ? layer->GetParallaxX() : 1.0f;
    const float py = layer != nullptr ? layer->GetParallaxY() : 1.0f;
    float W = 0, H = 0, V = 800, VH = 600;
    if (world != nullptr) {
        W = float(world->GetLevelWidth());
        H = float(world->GetLevelHeight());
        V = float(world->GetViewWidth());
        VH = float(world->GetViewHeight());
    }
    left = (V / 2 - W / 2) * px - V / 2;
    right = V / 2 + (W / 2 - V / 2) * px;
    top = (VH / 2 - H / 2) * py - VH / 2;
    bottom = VH / 2 + (H / 2 - VH / 2) * py;
}

void cCloud::Update()
{
    clock += 10;
    x += speedX;
    y += speedY;
    float left, top, right, bottom;
    GetBand(left, top, right, bottom);

    WrapAxis(x, offsetX, width, speedX, left, right);
    WrapAxis(y, offsetY, height, speedY, top, bottom);
}

vec2 cCloud::SwayedPosition() const
{
    return {x + SwayOffset(clock, swayPeriodX, swayAmplitudeX), y + SwayOffset(clock, swayPeriodY, swayAmplitudeY)};
}

void cCloud::Draw()
{
    const vec2 base = SwayedPosition();
    if (proto == nullptr || proto->image == nullptr)
        return;
    if (proto->flags & PROTO_TILED) {
        // The tiled drawing is anchored at the position: the swayed point
        // stands in for it while drawing.
        const float driftX = x, driftY = y;
        x = base.x;
        y = base.y;
        DrawTiled(proto->image);
        x = driftX;
        y = driftY;
        return;
    }
    vec2 quad[4] = {{offsetX, offsetY},
                    {offsetX + width, offsetY},
                    {offsetX + width, offsetY + height},
                    {offsetX, offsetY + height}};
    const bool turned = rotation != 0.0f;
    const float r = float(double(rotation) * 3.1415927410125732 / 180.0);
    const float c = turned ? CosF(r) : 1.0f, s = turned ? SinF(r) : 0.0f;
    for (vec2& p : quad) {
        const vec2 local = p;
        p = turned ? ToScreen(base.x + (c * local.x + s * local.y), base.y + (c * local.y - s * local.x))
                   : ToScreen(base.x + local.x, base.y + local.y);
    }
    DrawSpriteQuad(quad, cornerColor, secondColor, proto->image, proto->flags & PROTO_FLIP_X,
                   proto->flags & PROTO_FLIP_Y, proto->flags & PROTO_ADDITIVE, proto->cel);
}
