// The animated letter text: letter timing and sounds, the zoom with its
// bounce, the fades, the hold timer, and the layout from an image font.
#include "game/screens/letter_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/fonts/image_font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/fake_sound_manager.hpp"

namespace {

// Lays out short strings with LayoutLetterText, drives them through UpdateLetterText in steps of
// 10 ms, and checks the state, colour, transform and sounds of the letters after counted steps.
// The order is layout first, then StartLetterTextIntro or StartLetterTextOutro, then updates, then
// drawing. The two LetterTextEffect tests skip that path and call ApplyTextEffect on a bare glyph
// at a chosen time, so they need neither font nor application. Sounds reach the recording manager
// through the application's soundManager pointer, which the fixture sets and clears.
constexpr int kSound = 5;

// The game application on the sample data with a recording sound manager
// and the sample "FONT_STAGE" font.
class LetterTextTest : public ::testing::Test {
protected:
    // The cast gives the null a pointer type for the constructor call; the font is built without
    // an application.
    LetterTextTest() : app(folder), font(static_cast<Orvo::OrvoAppBase*>(nullptr), "data/fonts/stage.txt")
    {
        sounds.LoadSound(kSound, "chime");
        app.soundManager = &sounds;
    }
    // The sounds member is declared after app and so is destroyed before it; clearing the pointer
    // first keeps app from holding a dead manager during its own destruction.
    ~LetterTextTest() override { app.soundManager = nullptr; }

    // n updates advance the text by n * 10 ms, so Tick(text, 50) covers a 500 ms effect.
    void Tick(LetterText& text, int n)
    {
        for (int i = 0; i < n; ++i)
            UpdateLetterText(text);
    }

    // Members are built in the order declared: folder must come before app, which is constructed
    // from it.
    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app;
    TestSupport::FakeSoundManager sounds;
    Orvo::ImageFont font;
};

TEST_F(LetterTextTest, NineLettersFortyApartAreShownAfter720MsAndEverySecondPlaysTheSound)
{
    TextEffect intro, outro;
    InitTextEffect(intro, TEXT_EFFECT_FADE, 0, 0, 400, 40);
    intro.sound = kSound;
    intro.soundEvery = 2;
    LetterText text;
    LayoutLetterText(text, "ABCDEFGHI", &font, 400, 300, -1, intro, outro);
    ASSERT_EQ(text.count, 9);
    StartLetterTextIntro(text);
    // Letter k (k even, from 2) begins 40k ms later and plays then, once.
    for (int update = 1; update <= 71; ++update) {
        UpdateLetterText(text);
        // With 40 ms between letters, letter 2 begins at 80 ms (update 8), then letters 4, 6 and 8
        // at updates 16, 24 and 32, after which the count stays at 4.
        const size_t expected = std::min(update / 8, 4);
        ASSERT_EQ(sounds.plays.size(), expected) << update;
        // Letter 8 waits 8 * 40 = 320 ms, so its timer reaches 0 at update 32.
        if (update == 32) {
            EXPECT_EQ(text.letters[8].timer, 0);
        }
    }
    // After 71 updates the last letter is 710 - 320 = 390 ms into its 400 ms intro; one more step
    // completes it.
    EXPECT_FALSE(IsLetterTextShown(text));
    EXPECT_EQ(text.letters[8].state, LETTER_INTRO);
    Tick(text, 1);
    EXPECT_TRUE(IsLetterTextShown(text));
    EXPECT_EQ(sounds.plays.size(), 4u);
    for (const auto& play : sounds.plays)
        EXPECT_EQ(play.id, kSound);
}

TEST_F(LetterTextTest, ASoundStepOfZeroPlaysOnEveryLetterThatWaited)
{
    TextEffect intro, outro;
    InitTextEffect(intro, 0, 0, 0, 100, 10);
    intro.sound = kSound;
    intro.soundEvery = 0;
    LetterText text;
    LayoutLetterText(text, "ABCD", &font, 0, 0, -1, intro, outro);
    StartLetterTextIntro(text);
    // 200 ms is enough for all four letters: the last waits 30 ms and takes 100 ms.
    Tick(text, 20);
    EXPECT_EQ(sounds.plays.size(), 3u);  // letter 0 starts at 0 and plays none
}

TEST(LetterTextEffect, ZoomWithBounceShrinksFromSixteenIn250MsThenSwellsTo1_25)
{
    TextEffect effect;
    InitTextEffect(effect, TEXT_EFFECT_ZOOM | TEXT_EFFECT_BOUNCE, 0, 0, 400, 0);
    struct Case {
        int t;
        float scale;
    };
    // The shrink follows the square of the time left: at 125 of 250 ms, 1 + 15 * 0.25 = 4.75. The
    // bounce fills the remaining 150 ms, peaks at its middle (325) and is almost back to 1 at 399,
    // the last millisecond before the end.
    const Case cases[] = {{0, 16.0f}, {125, 4.75f}, {250, 1.0f}, {325, 1.25f}, {400 - 1, 1.0052f}};
    for (const Case& c : cases) {
        LetterGlyph letter;
        ApplyTextEffect(effect, letter, c.t);
        EXPECT_NEAR(letter.transform.scaleX, c.scale, 1e-3f) << c.t;
        EXPECT_EQ(letter.transform.scaleX, letter.transform.scaleY);
        EXPECT_EQ(letter.color.GetAlpha(), 255);
    }
    // Without the zoom flag the bounce does nothing.
    InitTextEffect(effect, TEXT_EFFECT_BOUNCE, 0, 0, 400, 0);
    LetterGlyph plain;
    ApplyTextEffect(effect, plain, 0);
    EXPECT_FALSE(plain.transform.hasScale);
}

TEST(LetterTextEffect, SlideGatherFadeAndRotationEaseTowardTheRestingPlace)
{
    TextEffect effect;
    InitTextEffect(effect, TEXT_EFFECT_SLIDE | TEXT_EFFECT_GATHER | TEXT_EFFECT_FADE, 100, -40, 200, 0);
    LetterGlyph letter;
    letter.targetX = 20, letter.targetY = 10;
    ApplyTextEffect(effect, letter, 100);
    // Slide (0.25 of (100, -40)) then half the way out from the anchor.
    EXPECT_FLOAT_EQ(letter.transform.preTransX, 25 + 10);
    EXPECT_FLOAT_EQ(letter.transform.preTransY, -10 + 5);
    EXPECT_EQ(letter.color.GetAlpha(), 128);  // 127.5 rounded

    InitTextEffect(effect, TEXT_EFFECT_ROTATE, 0, 0, 200, 0);
    LetterGlyph turning;
    ApplyTextEffect(effect, turning, 100);
    // Rotation eases by the same square as the slide: at half time 0.25 of a full turn is left.
    EXPECT_NEAR(turning.transform.angle, 6.2831855f / 4, 1e-5f);
}

TEST_F(LetterTextTest, AFadingOutroTakes500MsAndThenTheLetterIsNotDrawn)
{
    TextEffect intro, outro;
    InitTextEffect(outro, TEXT_EFFECT_FADE, 0, 0, 500, 0);
    LetterText text;
    LayoutLetterText(text, "A", &font, 50, 50, -1, intro, outro);
    // The outro starts straight from the layout, with no intro played; the letter is still opaque
    // until the first update.
    StartLetterTextOutro(text);
    EXPECT_EQ(text.letters[0].color.GetAlpha(), 255);
    Tick(text, 1);
    EXPECT_EQ(text.letters[0].color.GetAlpha(), 250);  // 490 / 500
    Tick(text, 48);
    // After 49 updates 10 of 500 ms are left: 255 * 10 / 500 = 5.1, rounded to 5. The next step
    // ends the outro.
    EXPECT_EQ(text.letters[0].color.GetAlpha(), 5);
    EXPECT_EQ(text.letters[0].state, LETTER_OUTRO);
    Tick(text, 1);
    EXPECT_TRUE(IsLetterTextDone(text));
    EXPECT_EQ(text.letters[0].color.GetAlpha(), 0);

    Orvo::MemoryImage dest;
    dest.Create(100, 100);
    Orvo::Graphics g(&dest);
    DrawLetterText(&g, text);
    for (int i = 0; i < 100 * 100; ++i)
        ASSERT_EQ(dest.GetBits()[i], 0u);
    // Making the same letter visible again by hand shows that the blank picture above came from
    // its finished state, not from a glyph without pixels.
    text.letters[0].state = LETTER_SHOWN;
    text.letters[0].color = Orvo::Color(255, 255, 255, 255);
    text.letters[0].transform.Reset();
    DrawLetterText(&g, text);
    int lit = 0;
    for (int i = 0; i < 100 * 100; ++i)
        lit += dest.GetBits()[i] != 0;
    EXPECT_GT(lit, 0);
}

TEST_F(LetterTextTest, TheHoldTimeStartsTheOutroInTheStepThatPassesIt)
{
    TextEffect intro, outro;
    InitTextEffect(intro, 0, 0, 0, 100, 0);
    InitTextEffect(outro, 0, 0, 0, 100, 0);
    LetterText held, forever;
    LayoutLetterText(held, "AB", &font, 0, 0, 5000, intro, outro);
    LayoutLetterText(forever, "AB", &font, 0, 0, -1, intro, outro);
    StartLetterTextIntro(held);
    StartLetterTextIntro(forever);
    // The hold timer runs from the start of the intro, so the 100 ms intro counts toward the 5000.
    // Exactly 5000 does not yet pass the limit.
    Tick(held, 500);
    // A hold time of -1 never starts the outro by itself; 20 seconds go by here.
    Tick(forever, 2000);
    EXPECT_TRUE(IsLetterTextShown(held));
    EXPECT_TRUE(IsLetterTextShown(forever));
    Tick(held, 1);  // the timer goes from 5000 to 5010
    EXPECT_EQ(held.letters[0].state, LETTER_OUTRO);
    // Starting the outro puts every letter at its resting place.
    EXPECT_FLOAT_EQ(held.letters[1].transform.preTransX, held.letters[1].targetX);
}

TEST_F(LetterTextTest, LayoutCentresTheLineOnTheAnchorAndAnEmptyStringHoldsNothingBack)
{
    TextEffect intro, outro;
    LetterText text;
    LayoutLetterText(text, "WAVE", &font, 400, 300, 100, intro, outro);
    ASSERT_EQ(text.count, 4);
    const LetterGlyph& first = text.letters[0];
    ASSERT_NE(first.image, nullptr);
    EXPECT_GT(first.glyphRect.mHeight, 0);
    // Targets are offsets from the anchor, not screen positions: half the glyph height up, with
    // integer division, and negative x for letters left of the centre.
    EXPECT_FLOAT_EQ(first.targetY, float(-(first.glyphRect.mHeight / 2)));
    EXPECT_LT(first.targetX, 0.0f);
    EXPECT_GT(text.letters[3].targetX, 0.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text.letters[i].anchorX, 400.0f);
        EXPECT_EQ(text.letters[i].state, LETTER_IDLE);
        EXPECT_EQ(text.letters[i].index, i);
    }
    EXPECT_EQ(first.character, 'W');

    // The sample font holds the accented letters of typed names.
    LayoutLetterText(text, std::string("Zo") + char(233), &font, 400, 300, 100, intro, outro);
    // Where char is signed, char(233) is -23; the code must be stored as unsigned to find its
    // glyph.
    EXPECT_EQ(text.letters[2].character, 233);
    EXPECT_GT(text.letters[2].glyphRect.mWidth, 0);
    EXPECT_GT(font.CharWidth(char(233)), 0);

    // An empty string sets the count to 0 but leaves the hold time alone: the 7 passed here is
    // ignored.
    LayoutLetterText(text, "", &font, 0, 0, 7, intro, outro);
    EXPECT_EQ(text.count, 0);
    EXPECT_EQ(text.holdTime, 100);  // kept from before
    // With no letters to wait for, the text counts as both shown and done, so a caller waiting on
    // either is not stuck.
    EXPECT_TRUE(IsLetterTextShown(text));
    EXPECT_TRUE(IsLetterTextDone(text));
    UpdateLetterText(text);
    Orvo::Graphics g;
    DrawLetterText(&g, text);

    // A missing font gives letters without image that draw nothing.
    LayoutLetterText(text, "AB", nullptr, 0, 0, -1, intro, outro);
    EXPECT_EQ(text.letters[1].image, nullptr);
    StartLetterTextIntro(text);
    Tick(text, 5);
    DrawLetterText(&g, text);
}

}  // namespace
