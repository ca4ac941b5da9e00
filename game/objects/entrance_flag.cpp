// cEntranceFlag: raising and drawing; the exit's sprite rule.
#include "game/objects/entrance_flag.hpp"

#include <algorithm>
#include <cmath>

#include "game/world/layer.hpp"
#include "game/world/sprite_quad.hpp"

// Places images for both parts of the exit and runs the flag from folded to fully raised. Until
// the raised field is set, Update and Draw leave the flag out and its timer stays at 0. After that
// Update steps the animation, stores the frame's rectangle and adds 10 to the timer, and Draw
// turns that rectangle and the timer into a place for DrawPlacedImage. That call goes through the
// tiled draw or a quad from PlacedQuad, depending on the proto.
void cGatePart::PlacedQuad(float left, float top, float w, float h, vec2 quad[4]) const
{
    quad[CORNER_TL] = ToScreen(left, top);
    quad[CORNER_TR] = ToScreen(left + w, top);
    quad[CORNER_BR] = ToScreen(left + w, top + h);
    quad[CORNER_BL] = ToScreen(left, top + h);
}

void cGatePart::DrawPlacedImage(Orvo::Image* image, float left, float top, float w, float h, int frame,
                                const uint32_t* colors, const uint32_t* seconds)
{
    if (image == nullptr)
        return;
    const uint32_t* useColors = colors != nullptr ? colors : cornerColor;
    const uint32_t* useSeconds = seconds != nullptr ? seconds : secondColor;
    if (proto != nullptr && (proto->flags & PROTO_TILED)) {
        // The tiled draw reads the instance's rectangle and colours: they
        // stand in for the image's for the length of the call.
        const float saved[6] = {x, y, offsetX, offsetY, width, height};
        uint32_t savedColors[4], savedSeconds[4];
        std::copy(cornerColor, cornerColor + 4, savedColors);
        std::copy(secondColor, secondColor + 4, savedSeconds);
        std::copy(useColors, useColors + 4, cornerColor);
        std::copy(useSeconds, useSeconds + 4, secondColor);
        x = left;
        y = top;
        offsetX = offsetY = 0.0f;
        width = w;
        height = h;
        DrawTiled(image);
        // The rectangle and both colour sets go back before returning, or the object would keep
        // the image's place and size as its own.
        x = saved[0], y = saved[1], offsetX = saved[2], offsetY = saved[3], width = saved[4], height = saved[5];
        std::copy(savedColors, savedColors + 4, cornerColor);
        std::copy(savedSeconds, savedSeconds + 4, secondColor);
        return;
    }
    vec2 quad[4];
    PlacedQuad(left, top, w, h, quad);
    const uint16_t protoFlags = proto != nullptr ? proto->flags : 0;
    DrawSpriteQuad(quad, useColors, useSeconds, image, protoFlags & PROTO_FLIP_X, protoFlags & PROTO_FLIP_Y,
                   protoFlags & PROTO_ADDITIVE, frame);
}

cEntranceFlag::cEntranceFlag()
{
    player.SetScale(0.0f, 0.0f);
}

std::unique_ptr<cInstance> cEntranceFlag::Create() { return std::make_unique<cEntranceFlag>(); }

void cEntranceFlag::Init()
{
    InitAtPosition();
    ReadAnimDesc(kEntranceIniPath, "flag", flagAnimation);
    player.SetSpeed(1.0f);
    SetAnimationDesc(player, &flagAnimation, true);
    StartAnimation(player, 0, true, false);
    player.SetScale(0.0f, 0.0f);
    timer = 0;
    raised = 0;
}

void cEntranceFlag::Update()
{
    if (raised == 0)
        return;
    StepAnimation(player);
    vec2 size{frameWidth, frameHeight}, offset{frameX, frameY}, boxPosition, boxSize;
    GetFrameGeometry(player, size, offset, boxPosition, boxSize, true);
    frameX = offset.x;
    frameY = offset.y;
    frameWidth = size.x;
    frameHeight = size.y;
    // The geometry above took the previous tick's scale.
    const float scale = timer < 500 ? float(timer) / 500.0f : 1.0f;
    // Timer 0 gives scale 0, 250 gives 0.5 and 500 or more gives 1; the frame rectangle shows each
    // value one tick later.
    player.SetScale(scale, scale);
    timer += 10;
}

void cEntranceFlag::Draw()
{
    if (raised != 0 && flagAnimation.image != nullptr) {
        vec2 boxOrigin, boxSize;
        GetLocalBox(boxOrigin, boxSize);
        // The test also keeps the unsigned 1000 - timer from wrapping. With a box 100 high, a
        // frame 40 high and timer 250, the flag hangs 60 * 0.75 = 45 below its final place.
        const float rise = timer <= 1000 ? (boxSize.y - frameHeight) * float(1000 - timer) / 1000.0f : 0.0f;
        const float anchorX = x + boxOrigin.x + boxSize.x * 0.5f;
        const float anchorY = y + boxOrigin.y + rise;
        // The player's position counts 1024 to a frame, so the shift gives the cel: 2560 becomes
        // 2.
        DrawPlacedImage(flagAnimation.image, anchorX + frameX, anchorY + frameY, frameWidth, frameHeight,
                        player.GetPosition() >> 10);
    }
    cInstance::Draw();
}
