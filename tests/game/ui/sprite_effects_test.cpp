/*
 * Checks the moving and animated UI sprites: how a drifting cloud re-enters the screen, how a leaf
 * swings, when eyes blink, how a glow pulses, which row of a strip is shown, and what reaches the
 * graphics. Sprites are made by MakeSprite from a rectangle, an image and string properties,
 * stepped with Update at 10 ms a call, then read through UiTestAccess or drawn into images that
 * record the draws. Leaf and eyes take random numbers while they are made, so those tests set the
 * random state before MakeSprite.
 */
#include "game/ui/sprite_effects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/app/orvo_app_base.hpp"
#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/screens/app_services.hpp"
#include "game/world/math_helpers.hpp"
#include "tests/game/effects/effects_test_support.hpp"
#include "tests/game/ui/ui_test_support.hpp"
#include "tests/support/ui_test_access.hpp"

using EffectsTest::RecordingImage;
using UiTest::MakeSprite;
using WorldTest::SizedImage;

namespace {

// Degrees per radian: the leaf keeps its angle in radians, while its keys are in degrees.
constexpr float kDeg = 180.0f / 3.1415927f;

// Also records the pixel-aligned draws.
class BltRecorder : public RecordingImage {
public:
    // Puts these draws into the same list as the base class's, with the whole-number position
    // turned into floats. Sprites drawn this way would otherwise leave the list empty, and a check
    // that nothing was drawn would prove nothing.
    void Blt(Orvo::Image* s, int x, int y, const Orvo::Rect& src, const Orvo::Color& c, int mode) override
    {
        draws.push_back(EffectsTest::MakeDraw("Blt", s, float(x), float(y), src, c, mode));
    }
};

}  // namespace

TEST(UiCloud, WrapsFromCentre98AndJumpsByTheApplicationWidth)
{
    auto image = SizedImage(100, 50);
    // Width 200 and velocity -2 from centre 150; no application: 800 wide.
    auto cloud = MakeSprite<sSpriteOblako>(50, 0, 200, 100, image.get(), {{"_floatVelocity", "-2"}, {"_floatVelocity", "5"}});
    EXPECT_EQ(UiTestAccess::Of(*cloud).velocity, -2.0f);  // the first velocity counts
    // The rectangle of 200 x 100 over the image of 100 x 50 gives a scale of 2 each way, and the
    // centre is 50 + 200 / 2 = 150.
    EXPECT_EQ(UiTestAccess::Of(*cloud).scaleX, 2.0f);
    EXPECT_EQ(UiTestAccess::Of(*cloud).scaleY, 2.0f);
    EXPECT_EQ(UiTestAccess::Of(*cloud).centreX, 150.0f);
    int updates = 0;
    while (!UiTestAccess::Of(*cloud).wrapped) {
        cloud->Update(0);
        ++updates;
    }
    // At centre 100 the left edge is exactly at 0, which does not count as leaving; the next step
    // of -2 wraps. From 150 to 98 is 52, or 26 updates.
    EXPECT_EQ(UiTestAccess::Of(*cloud).centreX, 98.0f);
    EXPECT_EQ(updates, 26);

    RecordingImage dest;
    Orvo::Graphics g(&dest);
    cloud->Draw(&g);
    EXPECT_EQ(dest.draws.size(), 2u);  // the part that left comes in on the right

    // Stops at centre -100, the last position before the jump. Wrapping and jumping are separate
    // steps, and the cloud stays wrapped in between.
    while (UiTestAccess::Of(*cloud).centreX > -100.0f)
        cloud->Update(0);
    EXPECT_TRUE(UiTestAccess::Of(*cloud).wrapped);  // its right edge is at 0
    cloud->Update(0);
    // Centre -102: its right edge has left, so it jumps by 800.
    EXPECT_FALSE(UiTestAccess::Of(*cloud).wrapped);
    EXPECT_EQ(UiTestAccess::Of(*cloud).centreX, 698.0f);

    // Moving right, the wrap and the jump mirror that.
    auto right = MakeSprite<sSpriteOblako>(650, 0, 200, 100, image.get(), {{"_floatVelocity", "2"}});
    // The centre starts at 650 + 100 = 750 and moves to 752.
    right->Update(0);
    EXPECT_TRUE(UiTestAccess::Of(*right).wrapped);  // 752 + 100 > 800
    while (UiTestAccess::Of(*right).wrapped)
        right->Update(0);
    // At centre 900 the left edge is exactly at 800 and the cloud stays wrapped; at 902 it has
    // left and jumps back to 102.
    EXPECT_EQ(UiTestAccess::Of(*right).centreX, 902.0f - 800.0f);
}

TEST(UiCloud, ApplicationWidthComesFromTheApplication)
{
    Orvo::OrvoAppBase app;
    Orvo::AppGameServices services{app};
    // A width other than 800 shows which one is used: with 800 the cloud would come back at 779.
    app.width = 640;
    auto image = SizedImage(10, 10);
    auto cloud = MakeSprite<sSpriteOblako>(-30, 0, 20, 10, image.get(), {{"_floatVelocity", "-1"}});
    // The centre is -30 + 10 = -20 at first. After the step the right edge is at -11, so the cloud
    // jumps at once by the full 640.
    cloud->Update(0);  // centre -21: gone, back at 619
    EXPECT_EQ(UiTestAccess::Of(*cloud).centreX, 619.0f);
}

TEST(UiLeaf, SwingsBetweenItsExtremesInPeriodUpdates)
{
    SeedRand(11);
    auto image = SizedImage(40, 20);
    auto leaf = MakeSprite<sSpriteLeaf>(0, 0, 80, 20, image.get(),
                                        {{"_intPeriod", "2000"}, {"_floatAngleDelta", "20"}, {"_floatAngleBase", "0"},
                                         {"_intCenterX", "5"}, {"_intCenterY", "-3"}});
    // The centre keys are stored with their signs turned: 5 and -3 become -5 and 3.
    EXPECT_EQ(UiTestAccess::Of(*leaf).pivotX, -5.0f);
    EXPECT_EQ(UiTestAccess::Of(*leaf).pivotY, 3.0f);
    // The phase moves by pi in 2000 ms, or 200 updates. The period is thus the time from one
    // extreme to the other, and a full swing there and back takes twice as long.
    EXPECT_FLOAT_EQ(UiTestAccess::Of(*leaf).phaseStep, 3.14159265f / 200.0f);
    EXPECT_EQ(UiTestAccess::Of(*leaf).scaleX, 2.0f);
    float highest = -1e9f, lowest = 1e9f;
    int highestAt = 0, lowestAt = 0;
    // 400 updates make one full cycle, so both extremes come up wherever the random start lies.
    for (int i = 1; i <= 400; ++i) {
        leaf->Update(0);
        if (UiTestAccess::Of(*leaf).angle > highest)
            highest = UiTestAccess::Of(*leaf).angle, highestAt = i;
        if (UiTestAccess::Of(*leaf).angle < lowest)
            lowest = UiTestAccess::Of(*leaf).angle, lowestAt = i;
    }
    // An update may miss the peak by up to half a step, pi / 400. That costs 20 x (1 - cos(pi /
    // 400)), about 0.0006 degrees, well inside the tolerance.
    EXPECT_NEAR(highest * kDeg, 20.0f, 0.01f);
    EXPECT_NEAR(lowest * kDeg, -20.0f, 0.01f);
    EXPECT_EQ(std::abs(highestAt - lowestAt), 200);
}

TEST(UiLeaf, PeriodBelowOneUpdateOrNoImageIsStillAndSafe)
{
    auto image = SizedImage(40, 20);
    for (const char* period : {"5", "0", "-300"}) {
        SeedRand(3);
        // Finds the first number after seed 3. The seed is then set again, so if making the leaf
        // takes a number, the Rand() that follows returns a different one.
        const uint32_t next = [] { SeedRand(3); return Rand(); }();
        SeedRand(3);
        auto leaf = MakeSprite<sSpriteLeaf>(0, 0, 40, 20, image.get(), {{"_intPeriod", period}, {"_floatAngleBase", "10"}});
        EXPECT_EQ(Rand(), next) << period;  // no random start was drawn
        for (int i = 0; i < 50; ++i)
            leaf->Update(0);
        // A leaf that does not swing rests at its base angle instead of at 0.
        EXPECT_FLOAT_EQ(UiTestAccess::Of(*leaf).angle * kDeg, 10.0f) << period;
    }
    auto bare = MakeSprite<sSpriteLeaf>(0, 0, 40, 20, nullptr);
    // Without an image there is no width to divide by, so the scale stays 0.
    EXPECT_EQ(UiTestAccess::Of(*bare).scaleX, 0.0f);
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    bare->Draw(&g);
    EXPECT_TRUE(dest.draws.empty());
}

TEST(UiEyes, BlinkShortlyThenStayHiddenForThreeToFiveSeconds)
{
    gRandomState = kRandomSeed;
    auto image = SizedImage(16, 8);
    auto eyes = MakeSprite<sSpriteEyes>(3, 4, 16, 8, image.get(),
                                        {{"_intShowBaseDelay", "100"}, {"_intShowNoiseDelay", "0"},
                                         {"_intHideBaseDelay", "3000"}, {"_intHideNoiseDelay", "2000"}});
    EXPECT_EQ(UiTestAccess::Of(*eyes).shown, 0);
    // Base plus noise: 3000 plus a random part below 2000. The eyes start out hidden, with this
    // timer running.
    EXPECT_GE(UiTestAccess::Of(*eyes).timer, 3000);
    EXPECT_LT(UiTestAccess::Of(*eyes).timer, 5000);
    // Record the lengths of the shown and hidden runs over a minute.
    std::vector<int> shownRuns, hiddenRuns;
    int run = 0, state = UiTestAccess::Of(*eyes).shown;
    for (int i = 0; i < 6000; ++i) {
        eyes->Update(0);
        // Counted before the state is compared, so a run includes the update that switches it.
        ++run;
        if (UiTestAccess::Of(*eyes).shown != state) {
            (state ? shownRuns : hiddenRuns).push_back(run);
            run = 0;
            state = UiTestAccess::Of(*eyes).shown;
        }
    }
    // Guards the loops below, which would pass on empty lists. The longest cycle is 501 + 11 = 512
    // updates, so 6000 updates hold at least 11 shown runs.
    ASSERT_GE(shownRuns.size(), 10u);
    for (int r : shownRuns)
        EXPECT_EQ(r, 11);  // 100 ms down to 0, then one update to switch
    // Starts at 1 because the first hidden run goes back to the timer set at creation, which was
    // checked above.
    for (size_t i = 1; i < hiddenRuns.size(); ++i) {
        // 3000 ms take 300 updates and one more to switch; 4999 ms take 500 and one more.
        EXPECT_GE(hiddenRuns[i], 301);
        EXPECT_LE(hiddenRuns[i], 501);
    }
    BltRecorder dest;
    Orvo::Graphics g(&dest);
    // Hidden eyes draw nothing, so step on until they are shown.
    while (!UiTestAccess::Of(*eyes).shown)
        eyes->Update(0);
    eyes->Draw(&g);
    ASSERT_EQ(dest.draws.size(), 1u);
    EXPECT_EQ(dest.draws[0].x, 3.0f);
    EXPECT_EQ(dest.draws[0].y, 4.0f);
}

TEST(UiGlow, ScaleAndOpacitySwingAsConfigured)
{
    auto image = SizedImage(32, 32);
    auto glow = MakeSprite<cButtonGlow>(0, 0, 64, 64, image.get(),
                                        {{"_floatScaleMin", "0.8"}, {"_floatScaleMax", "1.0"},
                                         {"_intScalePeriod", "500"}, {"_intOpacityPeriod", "500"},
                                         {"_intOpacityMin", "0"}});
    float smallest = 10, largest = 0;
    int faintest = 255, brightest = 0;
    std::vector<int> alphas;
    for (int i = 0; i < 100; ++i) {
        // Read before the update, so the first sample is at time 0. The 100 samples cover 1000 ms,
        // one full cycle of 2 x 500 ms, and hit the extremes at 250 and 750 ms exactly.
        smallest = std::min(smallest, glow->CurrentScale());
        largest = std::max(largest, glow->CurrentScale());
        faintest = std::min(faintest, glow->CurrentAlpha());
        brightest = std::max(brightest, glow->CurrentAlpha());
        alphas.push_back(glow->CurrentAlpha());
        glow->Update(0);
    }
    // The scale passes scale max: it swings from 2 x max - min to min.
    EXPECT_NEAR(smallest, 0.8f, 1e-4f);
    // The swing is centred on the maximum key, with the difference to the minimum as its reach:
    // 1.0 + 0.2 and 1.0 - 0.2.
    EXPECT_NEAR(largest, 1.2f, 1e-4f);
    EXPECT_EQ(brightest, 255);
    EXPECT_EQ(faintest, 0);
    // One fade out and in per second: the alpha repeats after 100 updates.
    EXPECT_EQ(glow->CurrentAlpha(), alphas[0]);

    RecordingImage dest;
    Orvo::Graphics g(&dest);
    glow->Draw(&g);
    ASSERT_EQ(dest.draws.size(), 1u);
    EXPECT_EQ(dest.draws[0].mode, Orvo::DRAWMODE_ADDITIVE);
    // The glow has to put the draw mode and the tinting back, or whatever is drawn next with the
    // same graphics would be additive or tinted too.
    EXPECT_EQ(g.GetDrawMode(), Orvo::DRAWMODE_NORMAL);
    EXPECT_FALSE(g.GetTintImages());
    glow->SetVisible(false);
    glow->Draw(&g);
    // Still the one draw from before: the hidden glow added none.
    EXPECT_EQ(dest.draws.size(), 1u);

    // An opacity minimum beyond the alpha range keeps the alpha inside it.
    auto wild = MakeSprite<cButtonGlow>(0, 0, 64, 64, image.get(),
                                        {{"_intOpacityPeriod", "500"}, {"_intOpacityMin", "-2147483648"}});
    // Taken as it is, this minimum less the alpha would not fit into an int, so the range check
    // also covers that overflow.
    for (int i = 0; i < 100; ++i, wild->Update(0)) {
        EXPECT_GE(wild->CurrentAlpha(), 0);
        EXPECT_LE(wild->CurrentAlpha(), 255);
    }
}

// The glow's alpha at points of its cycle of 2 x 500 ms: alpha +
// round((sin x 0.5 + 0.5) x (min - alpha)), half way at the cycle's start,
// the minimum a quarter on, the colour's own alpha three quarters on.
TEST(UiGlow, TheAlphaSwingsFromTheColoursAlphaToTheOpacityMinimum)
{
    auto image = SizedImage(32, 32);
    struct Case {
        int alpha, opacityMin, phase, time, expected;
    };
    // Worked for time 125: sin 45 degrees is 0.707, so the share is 0.854; times -255 that is
    // -217.7, rounded to -218, and 255 - 218 = 37. A phase of 250 acts like 250 ms of time. In the
    // rows from 100 to 200 the "minimum" lies above the alpha, and the swing simply goes upwards.
    const Case cases[] = {
        {255, 0, 0, 0, 127},     {255, 0, 0, 125, 37},    {255, 0, 0, 250, 0},   {255, 0, 0, 750, 255},
        {255, 0, 0, 875, 218},   {255, 0, 0, 1000, 127},  {255, 0, 250, 0, 0},   {100, 200, 0, 0, 150},
        {100, 200, 0, 250, 200}, {100, 200, 0, 750, 100},
    };
    for (const Case& c : cases) {
        auto glow = MakeSprite<cButtonGlow>(0, 0, 64, 64, image.get(),
                                            {{"_intOpacityPeriod", "500"},
                                             {"_intOpacityPhase", std::to_string(c.phase)},
                                             {"_intOpacityMin", std::to_string(c.opacityMin)}});
        // Set after the sprite is made, which works because the alpha is taken from the colour
        // when asked for, not stored at creation.
        UiTestAccess::SpriteOf(*glow).color = Orvo::Color(255, 255, 255, c.alpha);
        // Set directly, because 125 and 875 ms cannot be reached in updates of 10 ms.
        UiTestAccess::Of(*glow).time = c.time;
        EXPECT_EQ(glow->CurrentAlpha(), c.expected) << c.alpha << " to " << c.opacityMin << " at " << c.time;
    }
}

TEST(UiAnimSprite, EachRowShowsForItsShareOfThePeriodAndPeriodZeroStaysOnFrameZero)
{
    // A strip of 8 rows, so with a period of 800 ms each row lasts 100 ms, or 10 updates.
    auto strip = SizedImage(10, 80, 8);
    auto anim = MakeSprite<cAnimSprite>(0, 0, 10, 10, strip.get(), {{"_intPeriod", "800"}});
    std::vector<int> frames;
    for (int i = 0; i < 80; ++i) {
        // Read before the update, so that entry i is the frame at i x 10 ms and row i / 10 is due.
        frames.push_back(anim->CurrentFrame());
        anim->Update(0);
    }
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(frames[size_t(i)], i / 10) << i;
    EXPECT_EQ(anim->CurrentFrame(), 0);  // looped

    auto still = MakeSprite<cAnimSprite>(0, 0, 10, 10, strip.get(), {{"_intPeriod", "0"}});
    for (int i = 0; i < 5; ++i)
        still->Update(0);
    // The clock does not run at all with period 0, which gives no share of time to divide among
    // the rows.
    EXPECT_EQ(UiTestAccess::Of(*still).time, 0);
    EXPECT_EQ(still->CurrentFrame(), 0);
}

TEST(UiEffectSprites, WithoutAnImageNothingIsDrawn)
{
    BltRecorder dest;
    Orvo::Graphics g(&dest);
    MakeSprite<sSpriteOblako>(0, 0, 10, 10, nullptr, {{"_floatVelocity", "1"}})->Draw(&g);
    MakeSprite<cButtonGlow>(0, 0, 10, 10, nullptr)->Draw(&g);
    MakeSprite<cAnimSprite>(0, 0, 10, 10, nullptr, {{"_intPeriod", "100"}})->Draw(&g);
    MakeSprite<cMapArrow>(0, 0, 10, 10, nullptr)->Draw(&g);
    auto eyes = MakeSprite<sSpriteEyes>(0, 0, 10, 10, nullptr);
    // Eyes start hidden and would draw nothing even with an image; forcing them on makes the
    // missing image the reason.
    UiTestAccess::Of(*eyes).shown = 1;
    eyes->Draw(&g);
    EXPECT_TRUE(dest.draws.empty());
}

TEST(UiMapArrow, StretchesIntoItsRectangleFromTheFarEdgeWhenMirrored)
{
    auto image = SizedImage(8, 4);
    auto arrow = MakeSprite<cMapArrow>(10, 20, -16, 8, image.get());
    RecordingImage dest;
    Orvo::Graphics g(&dest);
    // A colour left over from an earlier draw; the check for plain white below shows that the
    // arrow does not pick it up.
    g.SetColor(Orvo::Color(1, 2, 3, 4));
    arrow->Draw(&g);
    ASSERT_EQ(dest.draws.size(), 1u);
    // The recorded rectangle is the one stretched into. With width -16 it starts at 10 + 16 = 26
    // and runs back to 10, which mirrors the image while covering the same place.
    EXPECT_EQ(dest.draws[0].src, Orvo::Rect(26, 20, -16, 8));
    EXPECT_EQ(dest.draws[0].color, 0xFFFFFFFFu);
}
