/*
 * Feeds timed key slots to a cHeroControls and checks what one Latch call makes of them.
 * SetKeySlot only records a slot's pressed flag and time, so each test calls Latch before reading
 * directions or buttons. Latch also moves the former values into the previous fields, which makes
 * the number and order of calls matter. Results are read through HeroTestAccess::Controls.
 */
#include "game/hero/hero_controls.hpp"
#include "tests/support/hero_test_access.hpp"

#include <gtest/gtest.h>

namespace {

// Negative stands for left and up, positive for right and down; expected is -1, 0 or 1 and holds
// for both axes.
struct LatchCase {
    const char* name;
    bool negativePressed;
    uint32_t negativeTime;
    bool positivePressed;
    uint32_t positiveTime;
    int8_t expected;
};

TEST(HeroControls, LatestPressedKeyWinsTheDirection)
{
    // Between two held keys the greater time wins: 100 against 200 gives 1, while 200 against 200
    // gives -1. A held key with time 0 counts as not pressed.
    const LatchCase cases[] = {
        {"nothing pressed", false, 0, false, 0, 0},
        {"left only", true, 5, false, 0, -1},
        {"right later", true, 100, true, 200, 1},
        {"left later", true, 300, true, 200, -1},
        {"a tie goes to left", true, 200, true, 200, -1},
        {"time 0 is never chosen", true, 0, false, 0, 0},
        {"time 0 left loses to right", true, 0, true, 7, 1},
        {"a released key's later time does not count", true, 100, false, 300, -1},
    };
    for (const LatchCase& c : cases) {
        cHeroControls controls;
        // Taken once before the calls, yet it shows later values and can be written through
        // although const, because its members refer to the live fields of controls.
        const HeroControlsState state = HeroTestAccess::Controls(controls);
        controls.SetKeySlot(CONTROL_LEFT, c.negativePressed, c.negativeTime);
        controls.SetKeySlot(CONTROL_RIGHT, c.positivePressed, c.positiveTime);
        controls.SetKeySlot(CONTROL_UP, c.negativePressed, c.negativeTime);
        controls.SetKeySlot(CONTROL_DOWN, c.positivePressed, c.positiveTime);
        controls.Latch();
        EXPECT_EQ(state.horizontal, c.expected) << c.name;
        EXPECT_EQ(state.keyboardHorizontal, c.expected) << c.name;
        EXPECT_EQ(state.vertical, c.expected) << c.name;
    }
}

TEST(HeroControls, ReleasingTheLaterKeyFallsBackToTheHeldOne)
{
    cHeroControls controls;
    const HeroControlsState state = HeroTestAccess::Controls(controls);
    controls.SetKeySlot(CONTROL_LEFT, true, 100);
    controls.SetKeySlot(CONTROL_RIGHT, true, 200);
    controls.Latch();
    EXPECT_EQ(state.horizontal, 1);
    // The release carries the latest time, 300, but only held keys compete, so left with its older
    // 100 takes over.
    controls.SetKeySlot(CONTROL_RIGHT, false, 300);
    controls.Latch();
    EXPECT_EQ(state.horizontal, -1);
    EXPECT_EQ(state.previousHorizontal, 1);
    EXPECT_EQ(state.previousKeyboardHorizontal, 1);
}

TEST(HeroControls, ButtonsAreHeldByEitherSlotAndRememberTheirPreviousTick)
{
    cHeroControls controls;
    const HeroControlsState state = HeroTestAccess::Controls(controls);
    controls.SetKeySlot(CONTROL_LEFT_BUTTON, true, 10);
    controls.SetKeySlot(CONTROL_RIGHT_BUTTON, true, 10);
    controls.SetKeySlot(CONTROL_WALK_KEY, true, 10);
    controls.Latch();
    EXPECT_EQ(state.jump, 1);
    EXPECT_EQ(state.slink, 1);
    EXPECT_EQ(state.walk, 1);
    EXPECT_EQ(state.previousJump, 0);

    controls.SetKeySlot(CONTROL_LEFT_BUTTON, false, 20);
    // The jump key goes down in the same tick as the button comes up, so jump stays 1 without a
    // gap.
    controls.SetKeySlot(CONTROL_JUMP_KEY, true, 20);
    controls.SetKeySlot(CONTROL_RIGHT_BUTTON, false, 20);
    controls.Latch();
    EXPECT_EQ(state.jump, 1);
    EXPECT_EQ(state.previousJump, 1);
    EXPECT_EQ(state.slink, 0);
    EXPECT_EQ(state.previousSlink, 1);
    EXPECT_EQ(state.previousWalk, 1);
}

TEST(HeroControls, ResetReleasesEverythingAndReturnsToKeyboardMode)
{
    cHeroControls controls;
    const HeroControlsState state = HeroTestAccess::Controls(controls);
    controls.SetKeySlot(CONTROL_JUMP_KEY, true, 10);
    controls.Latch();
    // Written directly to differ from the reset values; keyboardMode is the one that must return
    // to 1 rather than 0.
    state.keyboardMode = 0;
    state.inputLocked = 1;
    state.steerX = 40;
    state.holdY = 1;
    controls.ResetControls();
    EXPECT_EQ(state.jump, 0);
    EXPECT_EQ(state.keys[CONTROL_JUMP_KEY].pressed, 0);
    EXPECT_EQ(state.keys[CONTROL_JUMP_KEY].pressTime, 0u);
    EXPECT_EQ(state.keyboardMode, 1);
    EXPECT_EQ(state.inputLocked, 0);
    EXPECT_EQ(state.steerX, 0);
    EXPECT_EQ(state.holdY, 0);
}

TEST(HeroControls, SlotsOutsideTheNineAreIgnored)
{
    cHeroControls controls;
    const HeroControlsState state = HeroTestAccess::Controls(controls);
    // The nearest invalid index on each side of the valid range, 0 to kHeroControlSlots - 1.
    controls.SetKeySlot(-1, true, 5);
    controls.SetKeySlot(kHeroControlSlots, true, 5);
    controls.Latch();
    for (const cHeroKeySlot& key : state.keys)
        EXPECT_EQ(key.pressed, 0);
}

}  // namespace
