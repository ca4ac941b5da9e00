// Latching the hero's key slots into directions and buttons.
#include "game/hero/hero_controls.hpp"

void cHeroControls::ResetControls()
{
    horizontal = previousHorizontal = 0;
    vertical = previousVertical = 0;
    jump = previousJump = 0;
    slink = previousSlink = 0;
    walk = previousWalk = 0;
    for (cHeroKeySlot& key : keys)
        key = cHeroKeySlot{};
    mouseOffsetX = mouseOffsetY = 0;
    lastMouseX = lastMouseY = 0;
    // Where the pointer rests is unknown here: the first position tracked
    // after the reset is taken as it is, so that only a move of the mouse
    // switches to mouse steering.
    mouseReferencePending = 1;
    holdX = holdY = 0;
    steerX = steerY = 0;
    keyboardMode = 1;
    keyboardHorizontal = previousKeyboardHorizontal = 0;
    inputLocked = 0;
}

void cHeroControls::SetKeySlot(int slot, bool isPressed, uint32_t time)
{
    if (slot < 0 || slot >= kHeroControlSlots)
        return;
    keys[slot].pressed = isPressed ? 1 : 0;
    keys[slot].pressTime = time;
}

int8_t LatestKeyDirection(const cHeroKeySlot& negative, const cHeroKeySlot& positive)
{
    const uint32_t negativeTime = negative.pressed ? negative.pressTime : 0;
    const uint32_t positiveTime = positive.pressed ? positive.pressTime : 0;
    if (negativeTime > 0 && negativeTime >= positiveTime)
        return -1;
    if (positiveTime > 0)
        return 1;
    return 0;
}

void cHeroControls::Latch()
{
    previousVertical = vertical;
    previousHorizontal = horizontal;
    previousKeyboardHorizontal = keyboardHorizontal;
    previousJump = jump;
    previousWalk = walk;
    previousSlink = slink;

    horizontal = LatestKeyDirection(keys[CONTROL_LEFT], keys[CONTROL_RIGHT]);
    keyboardHorizontal = horizontal;
    vertical = LatestKeyDirection(keys[CONTROL_UP], keys[CONTROL_DOWN]);
    jump = (keys[CONTROL_JUMP_KEY].pressed || keys[CONTROL_LEFT_BUTTON].pressed) ? 1 : 0;
    slink = (keys[CONTROL_SLINK_KEY].pressed || keys[CONTROL_RIGHT_BUTTON].pressed) ? 1 : 0;
    walk = keys[CONTROL_WALK_KEY].pressed ? 1 : 0;
}
