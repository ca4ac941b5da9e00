// The world map on the sample data: the level points of five stages (1-4,
// 3-5, 4-5 and 5-4 bonus levels for 5, 15, 25 and 35 stars), and maps written by
// the test for the cases the sample leaves out.
#include "game/screens/map_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/objects/map_hero.hpp"
#include "game/objects/map_point.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/pending_level.hpp"
#include "game/ui/text.hpp"
#include "game/world/folder.hpp"
#include "game/world/layer.hpp"
#include "game/world/world.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/folder_test_access.hpp"
#include "tools/datagen/content/world_map_data.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tests/support/map_hero_test_access.hpp"
#include "tests/support/map_point_test_access.hpp"
#include "tests/support/screens_test_access.hpp"

namespace {

using namespace Orvo;

// The sample map's points in folder order: stage, level, cost, bonus, tip.
struct PointSpec {
    int stage, level, cost, bonus;
    const char* tip;
};
const PointSpec kSamplePoints[] = {{0, 0, 0, 0, "tu_jump"}, {0, 1, 0, 0, "tu_run"}, {0, 2, 0, 0, "tu_stomp"},
                                   {0, 3, 5, 1, "tu_stars"}, {0, 4, 0, 0, "tu_checkpoint"}, {0, 5, 0, 0, "tu_jump"},
                                   {0, 6, 0, 0, "tu_swim"},   {1, 0, 0, 0, "tu_run"},
                                   {1, 1, 0, 0, "tu_stomp"}, {1, 2, 0, 0, "tu_checkpoint"}, {1, 3, 0, 0, "tu_swim"}, {1, 4, 0, 0, "tu_jump"},
                                   {1, 5, 0, 0, "tu_stars"}, {1, 6, 0, 0, "tu_run"}, {1, 7, 0, 0, "tu_stomp"}, {2, 0, 0, 0, "tu_checkpoint"},
                                   {2, 1, 0, 0, "tu_swim"}, {2, 2, 0, 0, "tu_jump"}, {2, 3, 0, 0, "tu_stars"}, {2, 4, 15, 1, "tu_stars"},
                                   {2, 5, 0, 0, "tu_stomp"}, {2, 6, 0, 0, "tu_checkpoint"}, {2, 7, 0, 0, "tu_swim"}, {2, 8, 0, 0, "tu_jump"},
                                   {3, 0, 0, 0, "tu_stars"}, {3, 1, 0, 0, "tu_run"}, {3, 2, 0, 0, "tu_stomp"}, {3, 3, 0, 0, "tu_checkpoint"},
                                   {3, 4, 25, 1, "tu_stars"}, {3, 5, 0, 0, "tu_jump"}, {3, 6, 0, 0, "tu_stars"}, {3, 7, 0, 0, "tu_run"},
                                   {4, 0, 0, 0, "tu_stomp"}, {4, 1, 0, 0, "tu_checkpoint"}, {4, 2, 0, 0, "tu_swim"}, {4, 3, 35, 1, "tu_stars"},
                                   {4, 4, 0, 0, "tu_stars"}, {4, 5, 0, 0, "tu_run"}, {4, 6, 0, 0, "tu_stomp"},};
constexpr int kSamplePointCount = DataGen::kSampleMapPoints;
static_assert(std::size(kSamplePoints) == size_t(kSamplePointCount));
// The last point, 5-7.
constexpr int kLastPoint = kSamplePointCount - 1;

// A world map of three points in the layer "player", inside a folder that
// sorts them or loose.
MapWriter::Map ThreePointMap(bool inFolder, bool withPoints)
{
    using namespace MapWriter;
    Map map;
    map.width = 1600;
    map.height = 600;
    const int32_t player = AddLayer(map, "player");
    const uint16_t folder = AddProto(map, kTypeFolder);
    const uint16_t point = AddProto(map, kTypeMapPoint, Updated());
    const uint16_t points = AddObject(map, folder, -1, 0, 0, 0, 0, {Byte(PROP_FOLDER_SORT, 3)});
    for (int i = 0; withPoints && i < 3; ++i) {
        AddObject(map, point, player, float(200 * i), 0, 48, 48,
                  {Byte(PROP_MAP_POINT_STAGE, 0), Byte(PROP_MAP_POINT_LEVEL, uint8_t(i))});
        map.objects.back().header.parent = inFolder ? int16_t(points) : int16_t(0);
    }
    return map;
}

class MapMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Mia");
        if (HasFatalFailure())
            return;
        // The points' and the token's looks come through the image cache.
        cache = std::make_unique<ScreensTest::InstalledImageCache>();
    }
    void TearDown() override
    {
        map.reset();
        cache.reset();
    }

    PlayerProfile& P() { return *gCurrentProfile; }
    void Progress(uint32_t stage, uint32_t level, uint32_t furthestStage, uint32_t furthestLevel, int stars)
    {
        P().currentStage = stage;
        P().currentLevel = level;
        P().furthestStage = furthestStage;
        P().furthestLevel = furthestLevel;
        P().stars = stars;
    }
    CMapMenu* Open()
    {
        map = std::make_unique<CMapMenu>("mnMapMenu");
        return map.get();
    }
    cMapPoint* Point(int i) { return map->PointAt(uint32_t(i)); }
    // A press and release in the middle of a point.
    void Click(cMapPoint* point)
    {
        const vec2 at = map->PointOnScreen(point);
        const int x = int(at.x + point->GetOffsetX() + point->GetWidth() / 2), y = int(at.y + point->GetOffsetY() + point->GetHeight() / 2);
        map->MouseDown(x, y, 1);
        map->MouseUp(x, y, 1);
    }
    std::string Stars() const { return map->StarsText() != nullptr ? map->StarsText()->Text() : "?"; }

    // "data" is a folder of links, so that a test can put a map of its own
    // in place of the sample's.
    ScreensTest::DataFolder folder{[](std::string manifest) { return manifest; }};
    ScreensTest::TestGameApp app{folder};
    std::unique_ptr<ScreensTest::InstalledImageCache> cache;
    std::unique_ptr<CMapMenu> map;
};

TEST_F(MapMenuTest, TheSamplePointsSortByStageAndLevelInTheirFolder)
{
    Open();
    ASSERT_NE(map->PointFolder(), nullptr);
    EXPECT_EQ(FolderTestAccess::SortMode(*(map->PointFolder())), FOLDER_SORT_KEY);
    ASSERT_EQ(map->PointSlots(), uint32_t(kSamplePointCount));
    for (int i = 0; i < kSamplePointCount; ++i) {
        const PointSpec& spec = kSamplePoints[i];
        ASSERT_NE(Point(i), nullptr);
        EXPECT_EQ(Point(i)->GetSortKey(), uint32_t(spec.stage * 100 + spec.level));
        EXPECT_EQ(Point(i)->StarCost(), spec.cost);
        EXPECT_EQ(Point(i)->IsBonus(), spec.bonus != 0);
        EXPECT_EQ(Point(i)->TipName(), spec.tip);
    }
    EXPECT_FALSE(map->PlayDisabled());
    EXPECT_EQ(map->SelectedPoint(), Point(0));
    EXPECT_EQ(map->GetMapState(), MAP_STATE_FREE);
    EXPECT_EQ(map->LevelText()->Text(), "Stage 1 Level 1");
    EXPECT_EQ(map->LevelNameText()->Text(), "Green Meadow");
}

TEST_F(MapMenuTest, LocksFollowTheFurthestPointTheStarsAndThePurchase)
{
    Progress(0, 0, 0, 4, 3);
    Open();
    struct Case {
        int stars;
        uint8_t bought;
        std::vector<int> locked;  // per point
    };
    const Case cases[] = {
        // 1-4 costs 5 stars: locked with 3, open with 5 or once bought;
        // the points from 1-6 on lie beyond the furthest point whatever the
        // stars.
        {3, 0, {0, 0, 0, 1, 0}},
        {5, 0, {0, 0, 0, 0, 0}},
        {0, 1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        P().stars = c.stars;
        P().levels[0][3].bought = c.bought;
        map->UpdateMapPointStates();
        for (int i = 0; i < kSamplePointCount; ++i)
            EXPECT_EQ(int(Point(i)->IsLocked()), i < int(c.locked.size()) ? c.locked[size_t(i)] : 1)
                << "stars " << c.stars << " point " << i;
    }
    // A locked, unbought bonus point shows its price; bought, the plain look.
    P().stars = 0;
    P().levels[0][3].bought = 0;
    map->UpdateMapPointStates();
    EXPECT_EQ(Point(3)->Body().GetDesc(), &MapPointOf(Point(3)).preset->looks[MAP_LOOK_STAR_DISABLE]);
    P().levels[0][3].bought = 1;
    map->UpdateMapPointStates();
    EXPECT_EQ(Point(3)->Body().GetDesc(), &MapPointOf(Point(3)).preset->looks[MAP_LOOK_ENABLE]);
    // The stars taken come from the level's mask.
    P().levels[0][1].starMask = 0x5u | (1u << 30);
    map->UpdateMapPointStates();
    EXPECT_EQ(MapPointOf(Point(1)).starsTaken, 2);
}

TEST_F(MapMenuTest, AnUnaffordableBonusPointGivesWayToTheNextNormalPointAndRaisesTheFurthest)
{
    Progress(0, 3, 0, 3, 2);
    Open();
    EXPECT_EQ(map->GetMapState(), MAP_STATE_FREE);
    EXPECT_EQ(P().currentLevel, 4u);
    EXPECT_EQ(P().furthestLevel, 4u);
    EXPECT_EQ(map->SelectedPoint(), Point(4));
    EXPECT_EQ(int(Point(4)->IsLocked()), 0);
    // The token appears on the nearest earlier normal point and walks on.
    cMapHero* token = map->Token();
    ASSERT_NE(token, nullptr);
    EXPECT_FLOAT_EQ(token->GetX(), Point(2)->GetX());
    EXPECT_FLOAT_EQ(token->Target().x, Point(4)->GetX());
    EXPECT_FALSE(token->Arrived());

    // Without a later playable point the nearest earlier one stands in.
    for (int i = 4; i < kSamplePointCount; ++i)
        MapPointOf(Point(i)).starCost = 9;
    P().currentLevel = 3;
    map->ChooseCurrentPoint();
    EXPECT_EQ(map->SelectedPoint(), Point(2));
    EXPECT_EQ(P().currentLevel, 2u);
    EXPECT_EQ(P().furthestLevel, 4u);

    // A level the map does not hold: the last point stands in.
    MapPointOf(Point(kLastPoint)).starCost = 0;
    P().currentStage = 7;
    map->ChooseCurrentPoint();
    EXPECT_EQ(map->SelectedPoint(), Point(kLastPoint));
}

TEST_F(MapMenuTest, AnAffordableBonusPointIsOfferedOnceTheScreenHasFadedIn)
{
    Progress(0, 3, 0, 3, 5);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_CLEARING);
    Open();
    EXPECT_EQ(map->GetMapState(), MAP_STATE_OFFER);
    EXPECT_EQ(map->PurchasePoint(), Point(3));
    map->Update();
    EXPECT_EQ(app.GetDialog(109), nullptr);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    map->Update();
    auto* dialog = dynamic_cast<CDialogBuyLevel*>(app.GetDialog(109));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(map->GetMapState(), MAP_STATE_BUYING);
    // Declined: the current level moves on to the next normal point.
    dialog->OnCloseRequest("btnNo");
    EXPECT_EQ(map->GetMapState(), MAP_STATE_FREE);
    EXPECT_EQ(map->PurchasePoint(), nullptr);
    EXPECT_EQ(P().currentLevel, 4u);
    EXPECT_EQ(P().furthestLevel, 4u);
}

TEST_F(MapMenuTest, StartingALevelFillsThePendingLevelAndItsLastFlags)
{
    struct Case {
        uint32_t stage, level;
        const char* file;
        uint8_t lastOfMap, lastOfStage, bonus;
        const char* tip;
        int screen;
    };
    const Case cases[] = {
        {0, 0, "DATA\\MAPS\\map1-1.map", 0, 0, 0, "tu_jump", SCREEN_STORY},
        {0, 1, "DATA\\MAPS\\map1-2.map", 0, 0, 0, "tu_run", SCREEN_LOAD_LEVEL},
        {0, 3, "DATA\\MAPS\\map1-4.map", 0, 0, 1, "tu_stars", SCREEN_LOAD_LEVEL},
        {0, 4, "DATA\\MAPS\\map1-5.map", 0, 0, 0, "tu_checkpoint", SCREEN_LOAD_LEVEL},
        {0, 6, "DATA\\MAPS\\map1-7.map", 0, 1, 0, "tu_swim", SCREEN_LOAD_LEVEL},
        {1, 0, "DATA\\MAPS\\map2-1.map", 0, 0, 0, "tu_run", SCREEN_LOAD_LEVEL},
        {1, 7, "DATA\\MAPS\\map2-8.map", 0, 1, 0, "tu_stomp", SCREEN_LOAD_LEVEL},
        {2, 8, "DATA\\MAPS\\map3-9.map", 0, 1, 0, "tu_jump", SCREEN_LOAD_LEVEL},
        {4, 6, "DATA\\MAPS\\map5-7.map", 1, 1, 0, "tu_stomp", SCREEN_LOAD_LEVEL},
    };
    for (const Case& c : cases) {
        Progress(c.stage, c.level, 1, 0, 0);
        P().levels[0][3].bought = 1;
        Open();
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        map->StartMapLevel();
        EXPECT_EQ(gPendingMapFile, c.file);
        EXPECT_EQ(gPendingLastOfMap, c.lastOfMap) << c.file;
        EXPECT_EQ(gPendingLastOfStage, c.lastOfStage) << c.file;
        EXPECT_EQ(gPendingBonusLevel, c.bonus) << c.file;
        EXPECT_EQ(gPendingTipName, c.tip);
        EXPECT_EQ(app.Fade()->From(), SCREEN_WORLD_MAP);
        EXPECT_EQ(app.Fade()->To(), c.screen) << c.file;
    }
}

TEST_F(MapMenuTest, PlayWaitsForTheTokenToLeave)
{
    Progress(0, 1, 0, 1, 0);
    Open();
    for (int i = 0; i < 400; ++i)
        map->Update();
    cMapHero* token = map->Token();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->Mode(), MAP_HERO_WALKING);
    EXPECT_TRUE(token->Arrived());
    EXPECT_NEAR(token->GetX(), Point(1)->GetX(), 1.0f);
    map->KeyDown(13);
    map->KeyUp(13);
    EXPECT_EQ(token->Mode(), MAP_HERO_LEAVING);
    // Gone after 150 steps, started after 2000 ms.
    int started = -1;
    for (int i = 1; i <= 300 && started < 0; ++i) {
        map->Update();
        if (app.Fade()->State() == FADE_DARKENING)
            started = i;
    }
    EXPECT_EQ(started, 201);
    EXPECT_EQ(token->Mode(), MAP_HERO_GONE);
}

TEST_F(MapMenuTest, WhileTheFadeRunsTheMapStandsStill)
{
    Progress(0, 4, 0, 4, 0);
    Open();
    for (int i = 0; i < 200; ++i)
        map->Update();
    cMapHero* token = map->Token();
    ASSERT_NE(token, nullptr);
    ASSERT_FALSE(token->Arrived());
    map->OnButton("btnPlay");
    map->MouseMove(10, 300);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_DARKENING);
    const float x = token->GetX(), camera = map->CameraTarget().x;
    const int ticks = TokenOf(token).modeTicks;
    for (int i = 0; i < 50; ++i)
        map->Update();
    EXPECT_FLOAT_EQ(token->GetX(), x);
    EXPECT_EQ(TokenOf(token).modeTicks, ticks);
    EXPECT_FLOAT_EQ(map->CameraTarget().x, camera);
    EXPECT_EQ(map->StartTimer(), 0);
}

TEST_F(MapMenuTest, ABoughtBonusLevelTakesItsStarsAtOnceAndSendsOneEveryElevenSteps)
{
    Progress(0, 2, 0, 4, 12);
    Open();
    for (int i = 0; i < 10; ++i)
        map->Update();
    ASSERT_EQ(int(Point(3)->IsLocked()), 0);
    ASSERT_EQ(map->FindMapPointAt(int(map->PointOnScreen(Point(3)).x), int(map->PointOnScreen(Point(3)).y)), Point(3));
    Click(Point(3));
    auto* dialog = dynamic_cast<CDialogBuyLevel*>(app.GetDialog(109));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(map->PurchasePoint(), Point(3));
    EXPECT_EQ(map->StartAfterPurchase(), true);
    dialog->OnCloseRequest("btnYes");
    EXPECT_EQ(P().stars, 7);
    EXPECT_EQ(P().levels[0][3].bought, 1);
    EXPECT_EQ(map->GetMapState(), MAP_STATE_FREE);

    std::vector<std::pair<int, std::string>> shown;
    std::vector<int> sent;
    for (int step = 1; step <= 60; ++step) {
        const int before = map->StarsToFly();
        const std::string text = Stars();
        map->Update();
        if (Stars() != text || step == 1)
            shown.push_back({step, Stars()});
        if (map->StarsToFly() < before)
            sent.push_back(step);
    }
    EXPECT_EQ(sent, (std::vector<int>{1, 12, 23, 34, 45}));
    const std::vector<std::pair<int, std::string>> counter{{1, "12"}, {12, "11"}, {23, "10"},
                                                           {34, "9"}, {45, "8"},  {56, "7"}};
    EXPECT_EQ(shown, counter);
    // Then the bought level is current and, bought by a click, it starts.
    EXPECT_FALSE(map->StarFlightActive());
    EXPECT_EQ(P().currentLevel, 3u);
    EXPECT_EQ(map->SelectedPoint(), Point(3));
    EXPECT_TRUE(map->StartRequested());
}

TEST_F(MapMenuTest, ALockedBonusPointWithinReachTellsThatStarsAreMissing)
{
    Progress(0, 2, 0, 4, 1);
    Open();
    ASSERT_EQ(int(Point(3)->IsLocked()), 1);
    Click(Point(3));
    EXPECT_NE(app.GetDialog(110), nullptr);
    EXPECT_EQ(app.GetDialog(109), nullptr);
    // A point beyond the furthest one stays silent.
    app.KillDialog(110);
    Click(Point(5));
    EXPECT_EQ(app.GetDialog(110), nullptr);
}

TEST_F(MapMenuTest, TheTokenGoingFirstLeavesNoReferenceBehind)
{
    Open();
    map->Update();
    cMapHero* token = map->Token();
    ASSERT_NE(token, nullptr);
    RemoveWorldObject(map->Level().GetWorld(), token, true);
    EXPECT_EQ(map->Token(), nullptr);
    map->OnButton("btnPlay");
    map->Update();
    // Without a token to wait for, the level starts at once.
    EXPECT_EQ(app.Fade()->State(), FADE_DARKENING);
}

// After a level the token appears on the point before and walks on to the
// current level, past the bonus point 1-4 to 1-5 when that was skipped: the
// camera pans after it, so that it stays whole in the view all the way.
TEST_F(MapMenuTest, TheCameraKeepsTheWalkingTokenInView)
{
    struct Walk {
        const char* what;
        uint32_t level;
        int from;  // the point the token appears on
    };
    const Walk walks[] = {{"1-2 to 1-3", 2, 1}, {"1-3 past the bonus point to 1-5", 4, 2}};
    for (const Walk& walk : walks) {
        Progress(0, walk.level, 0, walk.level, 0);
        Open();
        cMapHero* token = map->Token();
        ASSERT_NE(token, nullptr);
        EXPECT_NEAR(token->GetX(), Point(walk.from)->GetX(), 1.0f) << walk.what;
        const float parallax = token->GetDrawLayer() != nullptr ? token->GetDrawLayer()->GetParallaxX() : 1.0f;
        int steps = 0;
        for (; steps < 2000 && !(token->Mode() == MAP_HERO_WALKING && token->Arrived()); ++steps) {
            map->Update();
            const float left = token->GetX() + token->GetOffsetX() - parallax * map->Level().GetWorld()->GetViewCenterX() +
                               float(map->Level().GetWorld()->GetViewWidth()) * 0.5f;
            ASSERT_GE(left, 0.0f) << walk.what << ", step " << steps;
            ASSERT_LE(left + token->GetWidth(), float(map->Level().GetWorld()->GetViewWidth())) << walk.what << ", step " << steps;
        }
        EXPECT_NEAR(token->GetX(), Point(int(walk.level))->GetX(), 1.0f) << walk.what;
        EXPECT_GT(steps, 150) << walk.what;
    }
}

TEST_F(MapMenuTest, EdgeScrollingAcceleratesToThreeUnitsAStepAndCoasts)
{
    Progress(0, 5, 1, 0, 0);
    Open();
    for (int i = 0; i < 300; ++i)
        map->Update();
    const float start = map->CameraTarget().x;
    map->MouseMove(10, 300);
    std::vector<float> speeds;
    for (int i = 0; i < 80; ++i) {
        map->Update();
        speeds.push_back(map->CameraVelocity());
    }
    EXPECT_NEAR(speeds[0], -0.05f, 1e-5f);
    EXPECT_NEAR(speeds[1], -0.10f, 1e-5f);
    EXPECT_LT(map->CameraTarget().x, start);
    EXPECT_GE(*std::min_element(speeds.begin(), speeds.end()), -3.0f);
    map->MouseMove(400, 300);
    const float moving = map->CameraVelocity();
    map->Update();
    EXPECT_NEAR(map->CameraVelocity(), moving * 0.95f, 1e-4f);
}

// The map pans only while the pointer is left of x 50 or right of x 750:
// the first step of a pan from a resting camera is 0.05 towards that side.
TEST_F(MapMenuTest, EdgeScrollingStartsOnlyPastItsEdges)
{
    Progress(0, 5, 1, 0, 0);
    Open();
    for (int i = 0; i < 300; ++i)
        map->Update();
    struct Case {
        int x;
        float velocity;
    };
    for (const Case& c : {Case{0, -0.05f}, Case{49, -0.05f}, Case{50, 0.0f}, Case{51, 0.0f}, Case{400, 0.0f},
                          Case{749, 0.0f}, Case{750, 0.0f}, Case{751, 0.05f}, Case{799, 0.05f}}) {
        map->MouseMove(400, 300);
        map->StopCamera();
        map->Update();
        ASSERT_EQ(map->CameraVelocity(), 0.0f);
        map->MouseMove(c.x, 300);
        map->Update();
        EXPECT_NEAR(map->CameraVelocity(), c.velocity, 1e-6f) << c.x;
    }
}

TEST_F(MapMenuTest, TheTooltipTellsWhatAPointOffers)
{
    Progress(0, 1, 0, 2, 7);
    Open();
    struct Case {
        int point, stars;
        uint8_t bought;
        const char* text;
        int dy, h;
    };
    const Case cases[] = {
        {1, 7, 0, "Stage 1 Level 2 \nClick to play", -60, 60},
        {4, 7, 0, "Stage 1 Level 5 \n^ff0000 Not open yet", -60, 60},
        {3, 7, 0, "Bonus level\nOpens for 5 stars\nClick to play", -120, 120},
        {3, 4, 0, "Bonus level\nOpens for 5 stars\n^ff0000 Not enough stars", -120, 120},
        {3, 4, 1, "Bonus level\nClick to play", -60, 60},
    };
    P().furthestLevel = 3;
    for (const Case& c : cases) {
        P().stars = c.stars;
        P().levels[0][3].bought = c.bought;
        int dx = 0, dy = 0, w = 0, h = 0;
        EXPECT_EQ(map->TooltipText(Point(c.point), dx, dy, w, h), c.text);
        EXPECT_EQ(dx, -60);
        EXPECT_EQ(w, 120);
        EXPECT_EQ(dy, c.dy) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
    // A bonus point beyond the furthest one is not available either.
    P().furthestLevel = 2;
    int dx = 0, dy = 0, w = 0, h = 0;
    EXPECT_EQ(map->TooltipText(Point(3), dx, dy, w, h), "Bonus level\n^ff0000 Not open yet");
}

TEST_F(MapMenuTest, TheShopTipShowsOnceAndTheShopGlowsWhenAStageIsAffordable)
{
    struct Case {
        uint32_t score;
        bool glows;
    };
    for (const Case& c : {Case{2999, false}, Case{3000, true}}) {
        P().score = c.score;
        P().shopOfferState = 2;
        Open();
        EXPECT_EQ(map->FindObject("shopGlow0")->IsVisible(), c.glows) << c.score;
        EXPECT_EQ(map->FindObject("shopGlow1")->IsVisible(), c.glows) << c.score;
        EXPECT_EQ(map->ScoreText()->Text(), c.score == 3000 ? "0003000" : "0002999");
        EXPECT_EQ(P().shopOfferState, 3);
        EXPECT_TRUE(map->FindObject("txtTips")->IsVisible());
        for (int i = 0; i < 299; ++i)
            map->Update();
        EXPECT_TRUE(map->FindObject("sprTips")->IsVisible());
        map->Update();
        EXPECT_FALSE(map->FindObject("sprTips")->IsVisible());
        EXPECT_FALSE(map->FindObject("txtTips")->IsVisible());
    }
    // The next visit shows no tip.
    Open();
    EXPECT_FALSE(map->FindObject("txtTips")->IsVisible());
}

// Maps written by the test replace the sample's world map.
class MapMenuOwnMapTest : public MapMenuTest {
protected:
    void WriteWorldMap(const MapWriter::Map& worldMap)
    {
        const std::string maps = folder.dir.File("data/maps");
        ASSERT_EQ(unlink(maps.c_str()), 0);
        ASSERT_EQ(mkdir(maps.c_str(), 0755), 0);
        std::string error;
        ASSERT_TRUE(MapWriter::WriteMap(worldMap, maps + "/map.map", &error)) << error;
    }
};

TEST_F(MapMenuOwnMapTest, PointsInASortingFolderArePlayable)
{
    WriteWorldMap(ThreePointMap(true, true));
    Open();
    EXPECT_FALSE(map->PlayDisabled());
    EXPECT_EQ(map->PointSlots(), 3u);
    EXPECT_EQ(map->SelectedPoint(), Point(0));
}

TEST_F(MapMenuOwnMapTest, AMapWithoutPointsOrWithoutTheirFolderIsShownButNothingStarts)
{
    const MapWriter::Map noFolder = ThreePointMap(false, true);
    const MapWriter::Map noPoints = ThreePointMap(true, false);
    const std::string maps = folder.dir.File("data/maps");
    ASSERT_EQ(unlink(maps.c_str()), 0);
    ASSERT_EQ(mkdir(maps.c_str(), 0755), 0);
    for (const MapWriter::Map* written : {&noFolder, &noPoints}) {
        std::string error;
        ASSERT_TRUE(MapWriter::WriteMap(*written, maps + "/map.map", &error)) << error;
        Open();
        EXPECT_TRUE(map->PlayDisabled());
        EXPECT_EQ(map->SelectedPoint(), nullptr);
        EXPECT_EQ(map->Token(), nullptr);
        map->OnButton("btnPlay");
        map->KeyDown(13);
        map->KeyUp(13);
        for (int i = 0; i < 300; ++i)
            map->Update();
        EXPECT_FALSE(map->StartRequested());
        EXPECT_NE(app.Fade()->State(), FADE_DARKENING);
        MemoryImage image;
        image.Create(800, 600);
        Graphics g(&image);
        map->Draw(&g);
        map.reset();
    }
}

TEST_F(MapMenuOwnMapTest, ADamagedMapIsToldAndTheMenuStillLeadsBack)
{
    const std::string maps = folder.dir.File("data/maps");
    ASSERT_EQ(unlink(maps.c_str()), 0);
    ASSERT_EQ(mkdir(maps.c_str(), 0755), 0);
    folder.dir.Write("data/maps/map.map", "MAP_V3.0 and then nothing that a map holds");
    const size_t boxes = app.headless->MessageBoxLog().size();
    Open();
    ASSERT_EQ(app.headless->MessageBoxLog().size(), boxes + 1);
    const std::string told = app.headless->MessageBoxLog().back().text;
    EXPECT_EQ(told.rfind("The world map could not be loaded: ", 0), 0u) << told;
    EXPECT_TRUE(map->PlayDisabled());
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    for (int i = 0; i < 100; ++i)
        map->Update();
    MemoryImage image;
    image.Create(800, 600);
    Graphics g(&image);
    map->Draw(&g);
    // Nothing starts, and the menu button leads back to the main menu.
    map->OnButton("btnPlay");
    EXPECT_FALSE(map->StartRequested());
    map->OnButton("btnMenu");
    EXPECT_EQ(app.Fade()->State(), FADE_DARKENING);
    EXPECT_EQ(app.Fade()->To(), SCREEN_MAIN_MENU);
}

}  // namespace

// The keys (and so a pad's d-pad) choose among the open levels: left and
// right step to the next open point, passing an unbought bonus level and
// stopping at the furthest; down leads to the buttons, where Enter presses
// the focused one; up leads back to the levels.
TEST_F(MapMenuTest, TheArrowKeysChooseAmongTheOpenLevelsAndLeadToTheButtons)
{
    Progress(0, 2, 0, 5, 0);
    Open();
    // The buttons laid out as on a screen of the widget manager.
    map->AttachObjects();
    for (int i = 0; i < 60; ++i)
        map->Update();
    const auto press = [&](int key) {
        map->KeyDown(key);
        map->KeyUp(key);
        for (int i = 0; i < 3; ++i)
            map->Update();
    };
    const auto at = [&] { return std::make_pair(int(P().currentStage), int(P().currentLevel)); };
    struct Step {
        int key;
        std::pair<int, int> level;
    };
    const Step steps[] = {
        {39, {0, 4}},  // right past the unbought bonus 1-4
        {39, {0, 5}},  // right to the furthest
        {39, {0, 5}},  // nothing open beyond it
        {37, {0, 4}},
        {37, {0, 2}},  // left, passing the bonus again
        {37, {0, 1}},
        {37, {0, 0}},
        {37, {0, 0}},  // the first
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(at(), step.level) << "after key " << step.key;
    }
    EXPECT_EQ(map->SelectedPoint(), Point(0));
    cMapHero* token = map->Token();
    ASSERT_NE(token, nullptr);
    EXPECT_FLOAT_EQ(token->Target().x, Point(0)->GetX()) << "the token walks to the chosen level";

    // Down shows the focus on Play, left moves it to Shop; up goes back to
    // the levels, where right chooses again.
    press(40);
    ASSERT_TRUE(map->KeyFocusShown());
    EXPECT_EQ(map->FocusedObject(), map->FindObject("btnPlay"));
    press(37);
    EXPECT_EQ(map->FocusedObject(), map->FindObject("btnTrophy"));
    EXPECT_EQ(at(), std::make_pair(0, 0)) << "left on the buttons chooses no level";
    press(38);
    EXPECT_FALSE(map->KeyFocusShown());
    press(39);
    EXPECT_EQ(at(), std::make_pair(0, 1));
    // On the Menu button, Enter leads to the main menu and starts no level.
    press(40);
    press(37);
    press(37);
    ASSERT_EQ(map->FocusedObject(), map->FindObject("btnMenu"));
    press(13);
    EXPECT_EQ(app.RequestedTo(), SCREEN_MAIN_MENU);
    EXPECT_FALSE(map->StartRequested());
}

// The arrows also stop on an unbought bonus level that the stars pay for
// (lit with its price as under the pointer, the current level unchanged),
// where Enter offers it as a click does; one the stars do not pay for is
// passed over as before. A moved pointer takes the bonus level back.
TEST_F(MapMenuTest, TheArrowKeysReachAnAffordableBonusLevelAndEnterBuysIt)
{
    constexpr int kPointer = 0;  // in the keys: the pointer moved
    struct Case {
        const char* what;
        int stars;
        uint8_t bought;
        std::vector<int> keys;
        std::pair<int, int> level;  // current afterwards
        bool offered;               // the purchase box opened for 1-4
        bool started;
    };
    const Case cases[] = {
        {"right stops on the bonus level", 12, 0, {39}, {0, 2}, false, false},
        {"and Enter offers it", 12, 0, {39, 13}, {0, 2}, true, false},
        {"Space offers it too", 12, 0, {39, 32}, {0, 2}, true, false},
        {"right again goes on past it", 12, 0, {39, 39}, {0, 4}, false, false},
        {"left from it comes back to the level before", 12, 0, {39, 37, 13}, {0, 2}, false, true},
        {"from the other side", 12, 0, {39, 39, 37, 13}, {0, 4}, true, false},
        {"too few stars: passed over, Enter plays", 3, 0, {39, 13}, {0, 4}, false, true},
        {"bought: it is a level to play", 12, 1, {39, 13}, {0, 3}, false, true},
        {"the pointer moved: Enter plays the current level", 12, 0, {39, kPointer, 13}, {0, 2}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress(0, 2, 0, 5, c.stars);
        P().levels[0][3].bought = c.bought;
        Open();
        map->AttachObjects();
        for (int i = 0; i < 60; ++i)
            map->Update();
        for (int key : c.keys) {
            if (key == kPointer) {
                map->MouseMove(400, 500);
                map->MouseMove(410, 500);
            } else {
                map->KeyDown(key);
                map->KeyUp(key);
            }
            for (int i = 0; i < 3; ++i)
                map->Update();
        }
        EXPECT_EQ(std::make_pair(int(P().currentStage), int(P().currentLevel)), c.level);
        const bool offered = app.GetDialog(109) != nullptr;
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(map->StartRequested(), c.started);
        if (offered) {
            EXPECT_EQ(map->PurchasePoint(), Point(3));
            EXPECT_EQ(map->StartAfterPurchase(), true);
            // Bought as by a click: the stars go and the level starts.
            dynamic_cast<CDialogBuyLevel*>(app.GetDialog(109))->OnCloseRequest("btnYes");
            EXPECT_EQ(P().stars, c.stars - 5);
            EXPECT_EQ(P().levels[0][3].bought, 1);
            for (int i = 0; i < 80; ++i)
                map->Update();
            EXPECT_EQ(P().currentLevel, 3u);
            EXPECT_TRUE(map->StartRequested());
        } else if (c.keys == std::vector<int>{39}) {
            EXPECT_EQ(map->KeyPoint(), Point(3));
            EXPECT_EQ(map->HoveredPoint(), Point(3)) << "lit with its price";
        }
        app.KillDialog(109);
        app.Tick();
        map.reset();
    }
}
