// The tutorial plate: the fade over requests, the tips of a level and the
// layout file.
#include <gtest/gtest.h>

#include "game/screens/tutorial_plate.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// The tips go straight into the vector, not through AddTutorialTip, so a tip's index is its place
// in the argument list and a repeated key would be kept.
TutorialPlate PlateWith(std::initializer_list<const char*> keys)
{
    TutorialPlate plate;
    for (const char* key : keys) {
        TutorialTip tip;
        tip.key = key;
        plate.tips.push_back(tip);
    }
    return plate;
}

TEST(TutorialPlate, TenRequestsRaiseTheFadeToTenAndItFallsBackOverTenSteps)
{
    TutorialPlate plate = PlateWith({"tu_jump"});
    for (int i = 0; i < 10; ++i) {
        RequestTutorial(plate, "tu_jump");
        UpdateTutorialPlate(plate);
    }
    EXPECT_EQ(plate.fade, 10);
    EXPECT_EQ(TutorialPlateAlpha(plate), 85);  // 10 x 255 / 30
    ASSERT_NE(CurrentTutorialTip(plate), nullptr);
    // With no new request, each update takes one step off, from 10 down to 0.
    for (int i = 0; i < 10; ++i)
        UpdateTutorialPlate(plate);
    EXPECT_EQ(plate.fade, 0);
    // Drawn at alpha 0 for one step, dropped in the next.
    EXPECT_NE(CurrentTutorialTip(plate), nullptr);
    // This eleventh update finds the fade already at 0: the tip goes, and the fade must not turn
    // negative.
    UpdateTutorialPlate(plate);
    EXPECT_EQ(CurrentTutorialTip(plate), nullptr);
    EXPECT_EQ(plate.fade, 0);
}

TEST(TutorialPlate, TheFadeStopsAtThirtyAndAnotherTipSwitchesAtOnce)
{
    TutorialPlate plate = PlateWith({"tu_jump", "tu_swim"});
    for (int i = 0; i < 29; ++i) {
        RequestTutorial(plate, "tu_jump");
        UpdateTutorialPlate(plate);
    }
    EXPECT_EQ(TutorialPlateAlpha(plate), 246);  // 29 x 255 / 30
    // Five more steps would make 34, so the limit of 30 has to hold.
    for (int i = 0; i < 5; ++i) {
        RequestTutorial(plate, "tu_jump");
        UpdateTutorialPlate(plate);
    }
    EXPECT_EQ(plate.fade, 30);
    EXPECT_EQ(TutorialPlateAlpha(plate), 255);
    // The other tip takes over within one update at full fade, with no fall to 0 in between; the
    // 29 below shows that the fade stayed at 30.
    RequestTutorial(plate, "tu_swim");
    UpdateTutorialPlate(plate);
    EXPECT_EQ(CurrentTutorialTip(plate)->key, "tu_swim");
    // A request lasts one update: the next falls.
    UpdateTutorialPlate(plate);
    EXPECT_EQ(plate.fade, 29);
}

TEST(TutorialPlate, AnUnknownTipRaisesTheFadeButShowsNothing)
{
    TutorialPlate plate = PlateWith({"tu_jump"});
    // The fade follows the request, not the lookup, so the current tip can be null while the fade
    // is above 0.
    RequestTutorial(plate, "tu_fly");
    UpdateTutorialPlate(plate);
    EXPECT_EQ(plate.fade, 1);
    EXPECT_EQ(CurrentTutorialTip(plate), nullptr);
    // Keys match exactly.
    EXPECT_EQ(FindTutorialTip(plate, "TU_JUMP"), -1);
    EXPECT_EQ(FindTutorialTip(plate, "tu_jump"), 0);
}

TEST(TutorialPlate, TipsAreAddedOncePerKeyAndClearedWithTheLevel)
{
    TutorialPlate plate;
    AddTutorialTip(plate, "tu_jump");
    AddTutorialTip(plate, "tu_run");
    AddTutorialTip(plate, "tu_jump");
    ASSERT_EQ(plate.tips.size(), 2u);
    // Without a text (no database here) a tip has no picture.
    EXPECT_EQ(plate.tips[0].image, nullptr);
    ClearTutorialTips(plate);
    EXPECT_TRUE(plate.tips.empty());
    EXPECT_EQ(CurrentTutorialTip(plate), nullptr);
}

TEST(TutorialPlate, TheLayoutIsReadRelativeToThePlateAndMissingValuesAreZero)
{
    TestSupport::TempDir dir;
    dir.Write("tutorial.ini", "[main]\r\nplate_x=100\r\nplate_y=400\r\ntext_x=20\r\ntext_y=-10\r\n"
                              "text_size_x=300\r\ntext_size_y=80\r\nimage_x=40\r\nimage_y=50\r\nfont=NONE\r\n");
    TutorialPlate plate;
    plate.fade = 7;
    LoadTutorialSettings(plate, "main", dir.File("tutorial.ini"));
    // Text positions are offsets from the plate: 100 + 20 = 120 and 400 - 10 = 390.
    EXPECT_EQ(plate.textLeft, 120);
    EXPECT_EQ(plate.textTop, 390);
    EXPECT_EQ(plate.textWidth, 300);
    // The picture's offset stays as written; with plate_y added it would be 450.
    EXPECT_EQ(plate.imageY, 50);
    EXPECT_EQ(plate.font, nullptr);
    EXPECT_EQ(plate.plateImage, nullptr);
    EXPECT_EQ(plate.fade, 7);  // untouched
    // The file has no section named tips: a second load overwrites the first one's values with 0
    // instead of keeping them.
    LoadTutorialSettings(plate, "tips", dir.File("tutorial.ini"));
    EXPECT_EQ(plate.plateX, 0);
    EXPECT_EQ(plate.textLeft, 0);
}

}  // namespace
