// Action units: actions, flips, scale and speed, geometry and drawing.
#include "game/world/action_unit.hpp"

#include <algorithm>

#include "framework/graphics/image.hpp"
#include "game/world/sprite_quad.hpp"

// Keeps a unit's animation player and its instance geometry in step. Changes of action, table,
// flip or scale go into the player first and then through UpdateGeometry, which copies frame size,
// offset and box into the fields Draw reads. Mirroring is held twice, in protoCopy.flags for
// drawing and in the player's flags for the offset, so both must change together.
cActionUnit::cActionUnit() = default;

void cActionUnit::Init()
{
    InitAtPosition();
    std::fill(std::begin(cornerColor), std::end(cornerColor), 0xFFFFFFFFu);
    std::fill(std::begin(secondColor), std::end(secondColor), 0u);
}

// The wrap result is dropped; it can still be read by comparing the player's loops with its
// previousLoops. No geometry update is needed, since the cel size and offsets are the same for
// every frame.
void cActionUnit::Update() { StepAnimation(player); }

void cActionUnit::SetAction(uint8_t a, bool loop, bool backwards, bool force)
{
    const bool runningBackwards = (player.GetFlags() & ANIM_BACKWARDS) != 0;
    const bool looping = (player.GetFlags() & ANIM_LOOP) != 0;
    if (!force && a == action && runningBackwards == backwards && looping == loop)
        return;
    action = a;
    // A restart: loops cleared, end and step from the frames, time and speed.
    SetAnimationDesc(player, animTable != nullptr ? &animTable[a] : nullptr, true);
    // Must follow SetAnimationDesc, because a backwards start is measured from the new end.
    StartAnimation(player, 0, loop, backwards);
    // StartAnimation overwrites the player's flags, so the mirroring is put back before the
    // geometry is computed from it.
    if (protoCopy.flags & PROTO_FLIP_X)
        player.SetFlag(ANIM_FLIP_X);
    if (protoCopy.flags & PROTO_FLIP_Y)
        player.SetFlag(ANIM_FLIP_Y);
    UpdateGeometry();
}

void cActionUnit::SetAnimTable(cAnimDesc* table)
{
    if (table == animTable)
        return;
    animTable = table;
    // The action index is kept, so the new table needs an entry at that index.
    SetAnimationDesc(player, table != nullptr ? &table[action] : nullptr, false);
    UpdateGeometry();
}

void cActionUnit::SetFlip(bool flipped)
{
    if (((protoCopy.flags & PROTO_FLIP_X) != 0) == flipped)
        return;
    if (flipped) {
        protoCopy.flags |= PROTO_FLIP_X;
        player.SetFlag(ANIM_FLIP_X);
    } else {
        protoCopy.flags &= uint16_t(~PROTO_FLIP_X);
        player.ClearFlag(ANIM_FLIP_X);
    }
    UpdateGeometry();
}

void cActionUnit::SetScale(float scale)
{
    player.SetScale(scale, scale);
    UpdateGeometry();
}

void cActionUnit::SetScaleX(float scale)
{
    player.SetScale(scale, player.GetScaleY());
    UpdateGeometry();
}

void cActionUnit::SetScaleY(float scale)
{
    player.SetScale(player.GetScaleX(), scale);
    UpdateGeometry();
}

// The factor multiplies the duration: 2 makes a pass take twice as many ticks.
void cActionUnit::SetAnimSpeed(float speed)
{
    player.SetSpeed(speed);
    // The same description again: end and step are recomputed, the phase of
    // the same frame count is the same position.
    SetAnimationDesc(player, player.GetDesc(), false);
}

void cActionUnit::UpdateGeometry()
{
    // Seeded with the present values because GetFrameGeometry writes nothing without a description
    // or image; the copy back then changes nothing.
    vec2 size{width, height}, offset{offsetX, offsetY};
    vec2 boxPosition{boxX, boxY}, boxSize{boxWidth, boxHeight};
    GetFrameGeometry(player, size, offset, boxPosition, boxSize, boxFollowsAnimation != 0);
    width = size.x;
    height = size.y;
    offsetX = offset.x;
    offsetY = offset.y;
    // GetFrameGeometry fills in the box even when it is not asked to scale it, so this test is
    // what preserves a box set independently of the animation.
    if (boxFollowsAnimation) {
        boxX = boxPosition.x;
        boxY = boxPosition.y;
        boxWidth = boxSize.x;
        boxHeight = boxSize.y;
    }
}

void cActionUnit::Draw()
{
    if (player.GetDesc() == nullptr || player.GetDesc()->image == nullptr)
        return;
    Orvo::Image* image = player.GetDesc()->image;
    if (protoCopy.flags & PROTO_TILED) {
        DrawTiled(image);
        return;
    }
    const float x0 = x + offsetX, y0 = y + offsetY;
    const float x1 = x0 + width, y1 = y0 + height;
    const vec2 quad[4] = {ToScreen(x0, y0), ToScreen(x1, y0), ToScreen(x1, y1), ToScreen(x0, y1)};
    // The corners stay unswapped and mirroring is passed as flags. The shift turns the position
    // into a frame: 2560 >> 10 is frame 2.
    DrawSpriteQuad(quad, cornerColor, secondColor, image, protoCopy.flags & PROTO_FLIP_X,
                   protoCopy.flags & PROTO_FLIP_Y, protoCopy.flags & PROTO_ADDITIVE, player.GetPosition() >> 10);
}
