// The hero's input record: nine key slots written by the play screen, the
// directions and buttons latched from them once per tick, and the mouse
// steering state.
#pragma once

#include <cstdint>

// Key slots, in their fixed order.
enum HeroControlSlot : int {
    CONTROL_LEFT = 0,
    CONTROL_RIGHT = 1,
    CONTROL_UP = 2,
    CONTROL_DOWN = 3,
    CONTROL_JUMP_KEY = 4,
    CONTROL_LEFT_BUTTON = 5,
    CONTROL_SLINK_KEY = 6,
    CONTROL_RIGHT_BUTTON = 7,
    CONTROL_WALK_KEY = 8,
};
constexpr int kHeroControlSlots = 9;

struct cHeroKeySlot {
    uint32_t pressTime = 0;  // the play time of the press; the latest press wins
    uint8_t pressed = 0;
};

class cHeroControls {
public:
    cHeroControls() { ResetControls(); }

    // Every direction and button 0, every slot released at time 0, no mouse
    // offsets, steering or holds, keyboard mode, input not locked; the
    // next pointer position the hero is given becomes the reference point.
    void ResetControls();
    // The next pointer position becomes the reference point of the mode
    // switch (after a reset, or when the pointer's place on the picture
    // jumps without a move of the mouse).
    void RetakeMouseReference() { mouseReferencePending = 1; }
    // Once per tick: the previous values, then the directions and buttons
    // from the key slots.
    void Latch();
    // Writes one key slot.
    void SetKeySlot(int slot, bool isPressed, uint32_t time);
    // A story sequence runs: no movement input.
    void SetInputLocked(bool locked) { inputLocked = locked ? 1 : 0; }

protected:
    // Tests set and read the latched input through it.
    friend struct HeroTestAccess;

    int8_t horizontal = 0;  // -1 left, +1 right
    int8_t previousHorizontal = 0;
    int8_t vertical = 0;    // -1 up, +1 down
    int8_t previousVertical = 0;
    uint8_t jump = 0, previousJump = 0;
    uint8_t slink = 0, previousSlink = 0;
    uint8_t walk = 0, previousWalk = 0;
    cHeroKeySlot keys[kHeroControlSlots];
    int16_t mouseOffsetX = 0, mouseOffsetY = 0;  // from the box centre; 0 over the box
    int16_t lastMouseX = 0, lastMouseY = 0;      // reference for mode switches and holds
    uint8_t mouseReferencePending = 1;           // the next position is the reference
    uint8_t holdX = 0, holdY = 0;                // the pointer is over the box on that axis
    int16_t steerX = 0, steerY = 0;              // the offsets, 0 while held
    uint8_t keyboardMode = 1;                    // 0: the mouse steers
    int8_t keyboardHorizontal = 0, previousKeyboardHorizontal = 0;
    uint8_t inputLocked = 0;  // a story sequence runs: no movement input
};

// Of two opposite key slots, the direction of the pressed one with the later
// press time (above 0): -1 for the first slot, +1 for the second, 0 for
// neither. Equal times give the first.
int8_t LatestKeyDirection(const cHeroKeySlot& negative, const cHeroKeySlot& positive);
