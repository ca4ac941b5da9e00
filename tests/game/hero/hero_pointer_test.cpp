// The hero's pointer tracking: keyboard and mouse mode, steering by the
// pointer's offset from the hero's box on the screen, and the holds.
#include <gtest/gtest.h>

#include <cmath>

#include "game/hero/hero.hpp"
#include "game/world/world.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

// A hero whose box is 28 x 44 with its feet at the world origin, seen with
// the view centred on the origin: on the screen the box spans x 386..414
// and y 256..300, its centre (400, 278).
struct PointerHero {
    PointerHero()
    {
        gViewCenterX = gViewCenterY = 0.0f;
        gViewOriginX = gViewOriginY = 0.0f;
        gViewHalfWidth = 400.0f;
        gViewHalfHeight = 300.0f;
        InstanceTestAccess::BoxX(hero) = -14;
        InstanceTestAccess::BoxY(hero) = -44;
        InstanceTestAccess::BoxWidth(hero) = 28;
        InstanceTestAccess::BoxHeight(hero) = 44;
    }
    cHero hero;
};

TEST(HeroPointer, AMouseButtonSwitchesToMouseModeAndTheOffsetSteers)
{
    PointerHero p;
    cHero& hero = p.hero;
    const HeroControlsState in = HeroTestAccess::Controls(hero);
    EXPECT_EQ(in.keyboardMode, 1);
    hero.TrackMouse(0, 570, 100);  // where the pointer rests: the reference
    hero.TrackMouse(0, 600, 100);  // more than 25 from the last point: the mouse steers
    EXPECT_EQ(in.keyboardMode, 0);
    hero.TrackMouse(-1, 600, 100);
    EXPECT_EQ(in.steerX, 200);
    EXPECT_EQ(in.mouseOffsetX, 200);
    EXPECT_EQ(in.steerY, 100 - 278);
    EXPECT_EQ(hero.GetView().pointerOffsetX, 200);
    EXPECT_EQ(hero.GetView().pointerOffsetY, 100 - 300);
    EXPECT_FLOAT_EQ(HeroTestAccess::Ride(hero).aimAngle, -std::atan2(float(100 - 278), 200.0f));
}

TEST(HeroPointer, AKeyReturnsToKeyboardModeUntilTheMouseMovesMoreThan25)
{
    PointerHero p;
    cHero& hero = p.hero;
    const HeroControlsState in = HeroTestAccess::Controls(hero);
    hero.TrackMouse(-1, 500, 278);
    ASSERT_EQ(in.keyboardMode, 0);
    hero.TrackMouse(1, 500, 278);
    EXPECT_EQ(in.keyboardMode, 1);
    EXPECT_EQ(in.steerX, 0);
    hero.TrackMouse(0, 525, 278);  // 25 pixels: still the keys
    EXPECT_EQ(in.keyboardMode, 1);
    EXPECT_EQ(in.steerX, 0);
    hero.TrackMouse(0, 526, 278);  // 26 pixels: the mouse again
    EXPECT_EQ(in.keyboardMode, 0);
    EXPECT_EQ(in.steerX, 126);
}

// After a reset the hero does not know where the pointer rests: the first
// position it is given is the reference, however far from the hero and from
// the screen's corner, and only a move beyond 25 pixels from it steers.
TEST(HeroPointer, AfterAResetThePointerRestingFarAwayKeepsTheKeysUntilTheMouseMoves)
{
    PointerHero p;
    cHero& hero = p.hero;
    const HeroControlsState in = HeroTestAccess::Controls(hero);
    for (int round = 0; round < 2; ++round) {
        hero.TrackMouse(-1, 100, 100);  // a click: the mouse steers
        ASSERT_EQ(in.keyboardMode, 0);
        hero.ResetControls();
        for (int tick = 0; tick < 3; ++tick) {
            hero.TrackMouse(0, 700, 500);
            EXPECT_EQ(in.keyboardMode, 1) << round;
            EXPECT_EQ(in.steerX, 0);
            EXPECT_EQ(in.steerY, 0);
        }
        hero.TrackMouse(0, 725, 475);  // 25 pixels on both axes: still the keys
        EXPECT_EQ(in.keyboardMode, 1);
        hero.TrackMouse(0, 700, 474);  // 26 up from where it rested
        EXPECT_EQ(in.keyboardMode, 0);
        EXPECT_EQ(in.steerX, 300);
    }
}

// A jump of the pointer's place on the picture that is no move of the mouse
// (the window changed its mode) is taken as the new reference.
TEST(HeroPointer, ARetakenReferenceSwallowsTheJumpButNotTheNextMove)
{
    PointerHero p;
    cHero& hero = p.hero;
    const HeroControlsState in = HeroTestAccess::Controls(hero);
    hero.TrackMouse(0, 500, 278);
    hero.TrackMouse(0, 500, 278);
    ASSERT_EQ(in.keyboardMode, 1);
    hero.RetakeMouseReference();
    hero.TrackMouse(0, 200, 100);
    EXPECT_EQ(in.keyboardMode, 1);
    hero.TrackMouse(0, 230, 100);
    EXPECT_EQ(in.keyboardMode, 0);
    EXPECT_EQ(in.steerX, 230 - 400);
}

TEST(HeroPointer, OverTheBoxTheHoldKeepsSteeringAt0Until60PixelsAway)
{
    PointerHero p;
    cHero& hero = p.hero;
    const HeroControlsState in = HeroTestAccess::Controls(hero);
    hero.TrackMouse(-1, 400, 100);
    EXPECT_EQ(in.holdX, 1);
    EXPECT_EQ(in.steerX, 0);
    EXPECT_EQ(in.mouseOffsetX, 0);
    hero.TrackMouse(0, 460, 100);  // 60 away from where the hold began
    EXPECT_EQ(in.holdX, 1);
    EXPECT_EQ(in.mouseOffsetX, 60);
    EXPECT_EQ(in.steerX, 0);
    hero.TrackMouse(0, 461, 100);
    EXPECT_EQ(in.holdX, 0);
    EXPECT_EQ(in.steerX, 61);
    // The vertical hold ends beyond 25.
    hero.TrackMouse(0, 461, 280);
    EXPECT_EQ(in.holdY, 1);
    hero.TrackMouse(0, 461, 305);
    EXPECT_EQ(in.steerY, 0);
    hero.TrackMouse(0, 461, 306);
    EXPECT_EQ(in.holdY, 0);
    EXPECT_EQ(in.steerY, 306 - 278);
}

// The pointer is over the box from its first pixel to its last on each
// axis, both edges included (x 386..414, y 256..300): there a hold begins
// and nothing steers; a pixel beyond, the offset from the centre steers.
TEST(HeroPointer, ThePointerIsOverTheBoxFromEdgeToEdge)
{
    const struct {
        int16_t x, y;
        bool overX, overY;
    } cases[] = {
        {385, 278, false, true}, {386, 278, true, true},  {387, 278, true, true},  {413, 278, true, true},
        {414, 278, true, true},  {415, 278, false, true}, {400, 255, true, false}, {400, 256, true, true},
        {400, 257, true, true},  {400, 299, true, true},  {400, 300, true, true},  {400, 301, true, false},
    };
    for (const auto& c : cases) {
        PointerHero p;
        cHero& hero = p.hero;
        const HeroControlsState in = HeroTestAccess::Controls(hero);
        hero.TrackMouse(-1, c.x, c.y);
        EXPECT_EQ(in.holdX, c.overX ? 1 : 0) << c.x << " " << c.y;
        EXPECT_EQ(in.steerX, c.overX ? 0 : c.x - 400) << c.x << " " << c.y;
        EXPECT_EQ(in.holdY, c.overY ? 1 : 0) << c.x << " " << c.y;
        EXPECT_EQ(in.steerY, c.overY ? 0 : c.y - 278) << c.x << " " << c.y;
    }
}

TEST(HeroPointer, LockedInputClearsTheSteeringAndKeepsTheKeys)
{
    PointerHero p;
    cHero& hero = p.hero;
    const HeroControlsState in = HeroTestAccess::Controls(hero);
    hero.TrackMouse(-1, 600, 100);
    in.inputLocked = 1;
    hero.TrackMouse(-1, 700, 100);
    EXPECT_EQ(in.keyboardMode, 1);
    EXPECT_EQ(in.steerX, 0);
    EXPECT_EQ(hero.GetView().pointerOffsetX, 0);
    EXPECT_EQ(in.lastMouseX, 700);
}

}  // namespace
