// The hero's own draw: the ground shadow, the body in one of its four
// placements (fade, jump pad, spin, standing) and the wave ring of the
// water attack. It only reads the hero.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/graphics/image.hpp"
#include "game/hero/hero.hpp"
#include "game/hero/hero_links.hpp"
#include "game/hero/hero_shadow.hpp"
#include "game/world/layer.hpp"
#include "game/world/proto.hpp"
#include "game/world/sprite_quad.hpp"

namespace {

// Length of one half of a fade, so a whole fade covers stateTicks 0 to 150.
constexpr int32_t kFadeTicks = 75;
constexpr float kRunBob = 8.0f;
constexpr float kShadowReach = 100.0f;
constexpr uint32_t kWaveRingTicks = 50;
constexpr float kTwoPi = 6.2831853f;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// Only the low eight bits of alpha are kept, so callers must pass 0 to 255; 256 would come out
// fully transparent.
uint32_t WhiteWithAlpha(int alpha)
{
    return uint32_t(alpha & 0xFF) << 24 | 0x00FFFFFFu;
}

}  // namespace

bool cHero::IsOnJumpad()
{
    // Both flags are needed: attachedObject can already name a pad that was merely offered for
    // grabbing or is still being approached.
    if (!ride.attached || !ride.riding)
        return false;
    auto* pad = dynamic_cast<cHeroJumpad*>(ride.attachedObject.Get());
    return pad != nullptr && pad->IsJumpadActive();
}

void cHero::FadeColors(uint32_t out[4]) const
{
    // Spawning fades in from the bottom edge, cheering fades out from the top edge, one edge per
    // half. At tick 30 a spawning hero has top 0 and bottom 30 * 255 / 75 = 102; at tick 100 top
    // is 85 and bottom 255. Cheering gives 153 and 255, then 0 and 170.
    const int32_t t = life.stateTicks;
    int top = 0, bottom = 0;
    if (life.winState == WIN_CHEERING) {
        top = t < kFadeTicks ? 255 - t * 255 / kFadeTicks : 0;
        bottom = t < kFadeTicks ? 255 : 255 - (t - kFadeTicks) * 255 / kFadeTicks;
    } else {
        top = t < kFadeTicks ? 0 : (t - kFadeTicks) * 255 / kFadeTicks;
        bottom = t < kFadeTicks ? t * 255 / kFadeTicks : 255;
    }
    out[CORNER_TL] = out[CORNER_TR] = WhiteWithAlpha(top);
    out[CORNER_BR] = out[CORNER_BL] = WhiteWithAlpha(bottom);
}

// The sprite turns about pivot, and topLeft is measured from it. Returns false with nothing drawn
// when the player has no image.
bool cHero::DrawBody(const vec2& pivot, const vec2& topLeft, const uint32_t colors[4])
{
    if (player.GetDesc() == nullptr || player.GetDesc()->image == nullptr)
        return false;
    Orvo::Image* image = player.GetDesc()->image;
    const vec2 local[4] = {topLeft,
                           {topLeft.x + width, topLeft.y},
                           {topLeft.x + width, topLeft.y + height},
                           {topLeft.x, topLeft.y + height}};
    if (protoCopy.flags & PROTO_TILED) {
        // Repeated over the unturned rectangle of the placement.
        vec2 world[4];
        for (int i = 0; i < 4; ++i)
            world[i] = {pivot.x + local[i].x, pivot.y + local[i].y};
        DrawTiled(image, world);
        return true;
    }
    const bool turned = rotation != 0.0f;
    const float a = rotation * kDegreesToRadians;
    // With y pointing down, a positive rotation turns counterclockwise: at 90 degrees the local
    // point (10, 0) goes to (0, -10).
    const float c = turned ? CosF(a) : 1.0f, s = turned ? SinF(a) : 0.0f;
    vec2 quad[4];
    for (int i = 0; i < 4; ++i) {
        const float cx = local[i].x, cy = local[i].y;
        quad[i] = turned ? ToScreen(pivot.x + cx * c + cy * s, pivot.y - cx * s + cy * c)
                         : ToScreen(pivot.x + cx, pivot.y + cy);
    }
    DrawSpriteQuad(quad, colors, secondColor, image, protoCopy.flags & PROTO_FLIP_X, protoCopy.flags & PROTO_FLIP_Y,
                   protoCopy.flags & PROTO_ADDITIVE, player.GetPosition() >> 10);
    return true;
}

void cHero::DrawShadowFrom(float footX, float footY)
{
    if (shadowImage == nullptr)
        return;
    const float foot[2] = {footX, footY};
    DrawHeroShadow(this, foot, float(shadowImage->GetWidth()), kShadowReach, world, shadowImage);
}

void cHero::DrawWaveRing()
{
    if (!swim.swimming || swim.waterAttackTimer <= kWaveRingTicks || waveImage == nullptr)
        return;
    // The ring widens and fades as the timer nears 50. At 100, t is 50: width factor 1.0, alpha
    // 255. At 75, t is 25 and k is 0.5: width factor 1.75, height factor 1.3, alpha 127.
    const int t = int(swim.waterAttackTimer - kWaveRingTicks);
    const float k = float(int(kWaveRingTicks) - t) / float(kWaveRingTicks);
    const vec2 size{float(waveImage->GetCelWidth()) * (1.5f * k + 1.0f),
                    float(waveImage->GetCelHeight()) * (1.2f * k + 0.7f)};
    PackedColor color;
    PackColorClamped(color, 200, 200, 255, t * 255 / int(kWaveRingTicks));
    uint32_t packed = 0;
    static_assert(sizeof(packed) == sizeof(color));
    std::memcpy(&packed, &color, sizeof(packed));
    const vec2 parallax{layer != nullptr ? layer->GetParallaxX() : 1.0f, layer != nullptr ? layer->GetParallaxY() : 1.0f};
    const vec2 centre{x + boxX + boxWidth / 2, y + boxY + boxHeight / 2};
    DrawRotatedSprite(waveImage, size, {-size.x / 2, -size.y / 2}, centre, swim.dashAngle, parallax, packed, 0);
}

void cHero::Draw()
{
    if (life.winState == WIN_REPORTED)
        return;
    if (life.spawning || life.winState == WIN_CHEERING) {
        uint32_t colors[4];
        FadeColors(colors);
        DrawBody({x, y}, {offsetX, offsetY}, colors);
        return;
    }
    // A blinking hero loses body and shadow for the tick, but the wave ring at the end is still
    // drawn.
    const bool hidden = life.invulnerableTicks > 0 && life.blinkPhase >= 0;
    if (!hidden) {
        const float centreX = x + boxX + boxWidth / 2, centreY = y + boxY + boxHeight / 2;
        const float bottom = y + boxY + boxHeight;
        if (IsOnJumpad()) {
            // The tilt turns about the box centre. Subtracting that centre from the offset keeps
            // the sprite, at rotation 0, exactly where the standing placement puts it.
            DrawBody({centreX, centreY}, {x + offsetX - centreX, y + offsetY - centreY}, cornerColor);
        } else if (action == HERO_JUMP_DOUBLE) {
            DrawShadowFrom(centreX, bottom);
            // The spin centres the sprite on its pivot, so it turns in place instead of swinging
            // around the feet.
            DrawBody({x, y - boxHeight / 2}, {-width / 2, -height / 2}, cornerColor);
        } else {
            float bob = 0;
            // The absolute cosine lifts the hero twice per animation cycle: 8 units at the start
            // and at half, 0 at a quarter. The GetEnd test prevents a division by zero.
            if (action == HERO_RUN && player.GetEnd() != 0)
                bob = std::fabs(kRunBob * CosF(kTwoPi * float(player.GetPosition()) / float(player.GetEnd())));
            DrawShadowFrom(centreX, bottom - bob);
            DrawBody({x, y - bob}, {offsetX, offsetY}, cornerColor);
        }
    }
    DrawWaveRing();
}
