// The HUD as drawn: where its texts stand and what they say, and the parts
// of its images drawn, read from a recording target and a recording font.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/screens/hud.hpp"
#include "game/world/animated_sprite.hpp"
#include "tests/support/world_draw.hpp"

namespace {

using namespace Orvo;

// A font whose every character is 7 pixels wide, keeping what it draws.
class FixedFont : public Font {
public:
    struct Drawn {
        std::string text;
        int x, y;
    };
    int TextWidth(const std::string& text) override { return 7 * int(text.size()); }
    void DrawText(Graphics*, int x, int y, const std::string& text, const Color&, const Rect&) override
    {
        drawn.push_back({text, x, y});
    }
    Font* Clone() override { return new FixedFont(*this); }
    std::vector<Drawn> drawn;
};

// A target keeping each plain blit: its source, place and width.
class BlitTarget : public WorldTest::RecordingImage {
public:
    struct Blit {
        Image* source;
        int x, y, width;
        int alpha;  // of the colour the image is drawn with
    };
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int) override
    {
        blits.push_back({source, x, y, srcRect.mWidth, color.GetAlpha()});
    }
    std::vector<Blit> Of(const Image* source) const
    {
        std::vector<Blit> out;
        for (const Blit& b : blits)
            if (b.source == source)
                out.push_back(b);
        return out;
    }
    std::vector<Blit> blits;
};

struct Frame {
    BlitTarget target;
    Graphics graphics{&target};
};

}  // namespace

// The level counter ends at its place, whatever its length; the score and
// the lives start at theirs.
TEST(Hud, TheLevelCounterEndsAtItsPlaceAndTheOthersStartAtTheirs)
{
    FixedFont font;
    HudLayout hud;
    hud.score.font = hud.level.font = hud.life.font = &font;
    hud.score.textX = 10;
    hud.level.textX = 200;
    hud.level.textY = 5;
    hud.life.textX = 300;
    BonusLayout bonus;
    for (uint32_t stage : {0u, 9u}) {
        HudView view;
        view.stage = stage;
        view.level = 11;
        font.drawn.clear();
        Frame frame;
        DrawHud(frame.graphics, hud, bonus, view);
        ASSERT_EQ(font.drawn.size(), 3u);
        const std::string level = std::to_string(stage + 1) + "-12";
        EXPECT_EQ(font.drawn[1].text, level);
        EXPECT_EQ(font.drawn[1].x + 7 * int(level.size()), 200) << level;
        EXPECT_EQ(font.drawn[1].y, 5);
        EXPECT_EQ(font.drawn[0].x, 10);
        EXPECT_EQ(font.drawn[2].x, 300);
    }
}

// The air bar stands at its place over the back, cut to the share of air
// left, rounded to the pixel, and nothing of it is drawn once the air is
// gone; the gauge leaves images untinted.
TEST(Hud, TheAirBarIsCutToTheShareOfAirLeft)
{
    std::unique_ptr<Image> bar = WorldTest::SizedImage(50, 6);
    std::unique_ptr<Image> back = WorldTest::SizedImage(60, 10);
    HudLayout hud;
    hud.oxygenBar = bar.get();
    hud.oxygenBarX = 40;
    hud.oxygenBarY = 12;
    hud.oxygenBack = back.get();
    hud.oxygenBackX = 30;
    hud.oxygenBackY = 9;
    BonusLayout bonus;
    struct Case {
        float air;
        int width;  // -1: not drawn
    };
    for (const Case& c : {Case{40000, 50}, Case{20000, 25}, Case{19900, 25}, Case{19700, 25}, Case{19500, 24},
                          Case{400, 1}, Case{0, -1}}) {
        HudView view;
        view.air = c.air;
        view.maxAir = 40000;
        view.oxygenFade = 20;
        Frame frame;
        DrawHud(frame.graphics, hud, bonus, view);
        const std::vector<BlitTarget::Blit> drawn = frame.target.Of(bar.get());
        ASSERT_EQ(drawn.size(), c.width < 0 ? 0u : 1u) << c.air;
        if (c.width >= 0) {
            EXPECT_EQ(drawn[0].width, c.width) << c.air;
            EXPECT_EQ(drawn[0].x, 40);
            EXPECT_EQ(drawn[0].y, 12);
        }
        EXPECT_FALSE(frame.graphics.GetTintImages()) << c.air;
    }
}

// The power-up plates one under the other by the layout's step, each with
// its time left in minutes and seconds.
TEST(Hud, PowerUpPlatesStandByTheStepAndTellMinutesAndSeconds)
{
    FixedFont font;
    std::unique_ptr<Image> plateImage = WorldTest::SizedImage(30, 20);
    HudLayout hud;
    BonusLayout bonus;
    bonus.x = 10;
    bonus.y = 90;
    bonus.step = 33;
    PowerUpPlate plates[3];
    const int timesLeft[3] = {75000, 9500, 1000};
    HudView view;
    for (int i = 0; i < 3; ++i) {
        SetupAnimatedSprite(nullptr, plates[i].icon, 0, 0, 24, 24, 2, 3, plateImage.get(), 4, 5, &font);
        plates[i].totalTime = 90000;
        plates[i].timeLeft = timesLeft[i];
        view.powerUps[i] = &plates[i];
    }
    view.powerUpCount = 3;
    Frame frame;
    DrawHud(frame.graphics, hud, bonus, view);
    const std::vector<BlitTarget::Blit> drawn = frame.target.Of(plateImage.get());
    ASSERT_EQ(drawn.size(), 3u);
    ASSERT_EQ(font.drawn.size(), 3u);
    const char* texts[3] = {"1:15", "0:09", "0:01"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(drawn[i].x, 12) << i;
        EXPECT_EQ(drawn[i].y, 93 + 33 * i) << i;
        EXPECT_EQ(font.drawn[i].text, texts[i]) << i;
        EXPECT_EQ(font.drawn[i].y, 95 + 33 * i) << i;
    }
}

namespace {

// The condition font and the two plates a bonus level's HUD draws, the
// plates at x 5, y 6 unless a test places one elsewhere.
struct BonusPlates {
    BonusPlates()
    {
        hud.conditionFont = &font;
        hud.timePlate = timePlate.get();
        hud.itemPlate = itemPlate.get();
        hud.plateX = 5;
        hud.plateY = 6;
    }
    FixedFont font;
    std::unique_ptr<Image> timePlate = WorldTest::SizedImage(30, 20);
    std::unique_ptr<Image> itemPlate = WorldTest::SizedImage(30, 20);
    HudLayout hud;
};

}  // namespace

// A bonus level's plates: with a time limit and an item goal the time plate
// and the item plate stand at their own places, the items counted out of
// all; with a time limit only the time plate stands at the plate's place.
// A time run out reads 00:00.
TEST(Hud, ABonusLevelsPlatesStandAtTheirPlacesAndTellTheTimeAndItems)
{
    BonusPlates p;
    p.hud.timePlateX = 100;
    p.hud.timePlateY = 7;
    p.hud.itemPlateX = 200;
    p.hud.itemPlateY = 8;
    BonusLayout bonus;
    struct Case {
        bool itemsGoal;
        int timeLeftMs;
        int timeX, timeY;  // the time plate's place
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {true, 61500, 100, 7, {"01:01", "03/12"}},
        {false, 61500, 5, 6, {"01:01"}},
        {false, -1500, 5, 6, {"00:00"}},
    };
    for (const Case& c : cases) {
        HudView view;
        view.bonusLevel = true;
        view.timeLimitSeconds = 90;
        view.timeLeftMs = c.timeLeftMs;
        view.itemsGoal = c.itemsGoal;
        view.coinsTaken = 3;
        view.coinsTotal = 12;
        p.font.drawn.clear();
        Frame frame;
        DrawHud(frame.graphics, p.hud, bonus, view);
        const std::vector<BlitTarget::Blit> time = frame.target.Of(p.timePlate.get());
        ASSERT_EQ(time.size(), 1u);
        EXPECT_EQ(time[0].x, c.timeX) << c.itemsGoal;
        EXPECT_EQ(time[0].y, c.timeY) << c.itemsGoal;
        EXPECT_EQ(frame.target.Of(p.itemPlate.get()).size(), c.itemsGoal ? 1u : 0u);
        ASSERT_EQ(p.font.drawn.size(), c.texts.size()) << c.timeLeftMs;
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(p.font.drawn[i].text, c.texts[i]) << c.timeLeftMs;
    }
}

// A regular level shows its stars, right-aligned at their place.
TEST(Hud, ARegularLevelShowsItsStars)
{
    FixedFont font;
    HudLayout hud;
    hud.starFont = &font;
    hud.starTextX = 80;
    BonusLayout bonus;
    HudView view;
    view.stars = 2;
    Frame frame;
    DrawHud(frame.graphics, hud, bonus, view);
    ASSERT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(font.drawn[0].text, "2");
    EXPECT_EQ(font.drawn[0].x, 73);
}

// The score reads seven digits and the lives their count, each at its place.
TEST(Hud, TheScoreReadsSevenDigitsAndTheLivesTheirCount)
{
    FixedFont font;
    HudLayout hud;
    hud.score.font = hud.level.font = hud.life.font = &font;
    BonusLayout bonus;
    HudView view;
    view.score = 1234;
    view.lives = 3;
    Frame frame;
    DrawHud(frame.graphics, hud, bonus, view);
    ASSERT_EQ(font.drawn.size(), 3u);
    EXPECT_EQ(font.drawn[0].text, "0001234");
    EXPECT_EQ(font.drawn[2].text, "x 3");
}

// One heart a whole point of health, each the layout's space after the one
// before, and the last cut to its share, rounded to the pixel.
TEST(Hud, HeartsStandByTheirSpaceAndTheLastIsCutToItsShare)
{
    std::unique_ptr<Image> heart = WorldTest::SizedImage(9, 8);
    HudLayout hud;
    hud.heart = heart.get();
    hud.heartX = 20;
    hud.heartY = 4;
    hud.heartSpace = 2;
    BonusLayout bonus;
    struct Case {
        float health;
        std::vector<int> places;
        int lastWidth;  // 0: no cut heart
    };
    const Case cases[] = {
        {3.5f, {20, 31, 42, 53}, 5},  // 4.5 pixels: rounded up
        {2.0f, {20, 31}, 0},
        {0.3f, {20}, 3},              // 2.7 pixels
        {0.0f, {}, 0},
    };
    for (const Case& c : cases) {
        HudView view;
        view.health = c.health;
        Frame frame;
        DrawHud(frame.graphics, hud, bonus, view);
        const std::vector<BlitTarget::Blit> drawn = frame.target.Of(heart.get());
        ASSERT_EQ(drawn.size(), c.places.size()) << c.health;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].x, c.places[i]) << c.health;
            EXPECT_EQ(drawn[i].y, 4);
            const bool cut = c.lastWidth > 0 && i + 1 == drawn.size();
            EXPECT_EQ(drawn[i].width, cut ? c.lastWidth : 9) << c.health << " heart " << i;
        }
    }
}

// A power-up plate fades in over its first 200 ms and blinks through its
// last second, 80 ms shown and 80 ms not; the air gauge fades with the
// hero's time in water, in twentieths.
TEST(Hud, PlatesFadeInAndBlinkAndTheAirGaugeFadesByItsTwentieths)
{
    FixedFont font;
    std::unique_ptr<Image> plateImage = WorldTest::SizedImage(30, 20);
    HudLayout hud;
    BonusLayout bonus;
    struct Case {
        int totalTime, timeLeft;
        int alpha;
    };
    for (const Case& c : {Case{10000, 9900, 127}, Case{10000, 9800, 255}, Case{10000, 5000, 255},
                          Case{10000, 900, 0}, Case{10000, 850, 255}, Case{10000, 1000, 255}}) {
        PowerUpPlate plate;
        SetupAnimatedSprite(nullptr, plate.icon, 0, 0, 24, 24, 2, 3, plateImage.get(), 4, 5, &font);
        plate.totalTime = c.totalTime;
        plate.timeLeft = c.timeLeft;
        HudView view;
        view.powerUps[0] = &plate;
        view.powerUpCount = 1;
        Frame frame;
        DrawHud(frame.graphics, hud, bonus, view);
        const std::vector<BlitTarget::Blit> drawn = frame.target.Of(plateImage.get());
        ASSERT_EQ(drawn.size(), 1u) << c.timeLeft;
        EXPECT_EQ(drawn[0].alpha, c.alpha) << c.timeLeft << " ms left";
    }

    std::unique_ptr<Image> back = WorldTest::SizedImage(60, 10);
    hud.oxygenBack = back.get();
    for (const auto& [fade, alpha] : {std::pair{20, 255}, std::pair{10, 127}, std::pair{1, 12}}) {
        HudView view;
        view.oxygenFade = fade;
        view.maxAir = 40000;
        view.air = 40000;
        Frame frame;
        DrawHud(frame.graphics, hud, bonus, view);
        const std::vector<BlitTarget::Blit> drawn = frame.target.Of(back.get());
        ASSERT_EQ(drawn.size(), 1u) << fade;
        EXPECT_EQ(drawn[0].alpha, alpha) << fade << " twentieths";
    }
}

// A bonus level without a time limit shows its item plate at the plate's
// place: the items out of all for a goal, the items taken alone for a rain
// of coins.
TEST(Hud, ABonusLevelWithoutATimeLimitShowsItsItemPlate)
{
    BonusPlates p;
    BonusLayout bonus;
    for (const bool rain : {false, true}) {
        HudView view;
        view.bonusLevel = true;
        view.itemsGoal = !rain;
        view.coinRain = rain;
        view.coinsTaken = 3;
        view.coinsTotal = 12;
        p.font.drawn.clear();
        Frame frame;
        DrawHud(frame.graphics, p.hud, bonus, view);
        EXPECT_TRUE(frame.target.Of(p.timePlate.get()).empty());
        const std::vector<BlitTarget::Blit> items = frame.target.Of(p.itemPlate.get());
        ASSERT_EQ(items.size(), 1u) << rain;
        EXPECT_EQ(items[0].x, 5);
        EXPECT_EQ(items[0].y, 6);
        ASSERT_EQ(p.font.drawn.size(), 1u) << rain;
        EXPECT_EQ(p.font.drawn[0].text, rain ? "03" : "03/12");
    }
}
