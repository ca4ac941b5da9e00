// The play level's rules as the play screen keeps them: either pair of
// boots protects the hero, the music stops at the gate, a floating text
// follows the view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"

#include "game/objects/static_coin.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/play_screen.hpp"
#include "game/world/bonus_type.hpp"
#include "game/world/level_links.hpp"
#include "game/world/world.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/level_objects_test_access.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace {

using namespace Orvo;
using ScreensTest::DataFolder;
using ScreensTest::TestGameApp;

class PlayLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Mia");
        if (HasFatalFailure())
            return;
        MapWriter::SampleLevelOptions options;
        options.sprites = 3;
        MapWriter::Map map = MapWriter::MakeSampleLevel(options);
        const uint16_t coin = MapWriter::AddProto(map, kTypeStaticCoin);
        for (int i = 0; i < 2; ++i)
            MapWriter::AddObject(map, coin, 1, float(100 * i), 400, 32, 32);
        const std::string path = folder.dir.File("level.map");
        std::string error;
        ASSERT_TRUE(MapWriter::WriteMap(map, path, &error)) << error;
        game = std::make_unique<cGame>("mnGame", 0, 0, path, 0);
        ASSERT_FALSE(game->LoadFailed()) << game->LoadError();
    }
    void TearDown() override { game.reset(); }
    std::vector<cStaticCoin*> Coins()
    {
        std::vector<cStaticCoin*> coins;
        for (uint32_t i = 0; i < game->Level().GetWorld()->GetObjectList().count; ++i)
            if (auto* coin = dynamic_cast<cStaticCoin*>(game->Level().GetWorld()->GetObjectList().At<cInstance>(i)))
                coins.push_back(coin);
        return coins;
    }

    DataFolder folder;
    TestGameApp app{folder};
    std::unique_ptr<cGame> game;
};

}  // namespace

// Either pair of boots alone protects the hero (a lost life ends it).
TEST_F(PlayLevelTest, EitherPairOfBootsAloneCounts)
{
    std::vector<cStaticCoin*> coins = Coins();
    ASSERT_EQ(coins.size(), 2u);
    const int kinds[2] = {BONUS_LAVA_BOOTS, BONUS_ICE_BOOTS};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(game->Level().HasBoots()) << kinds[i];
        StaticCoinOf(coins[i]).kind = kinds[i];
        game->Level().OnItemCollected(coins[i]);
        EXPECT_TRUE(game->Level().HasBoots()) << kinds[i];
        game->Level().Reset();
    }
}

// A sleep taken tells the level's objects its own time, and no freeze.
TEST_F(PlayLevelTest, ASleepTakenTellsItsOwnTimeAndNoFreeze)
{
    std::vector<cStaticCoin*> coins = Coins();
    ASSERT_EQ(coins.size(), 2u);
    cContext& level = game->Level();
    StaticCoinOf(coins[0]).kind = BONUS_SLEEP;
    level.OnItemCollected(coins[0]);
    EXPECT_TRUE(level.IsSleepActive());
    EXPECT_GT(level.GetSleepTime(), 0);
    EXPECT_FALSE(level.IsFreezeActive());
    EXPECT_EQ(level.GetFreezeTime(), 0);
}

// Reaching the gate stops the level's music.
TEST_F(PlayLevelTest, TheMusicStopsAtTheGate)
{
    gMusicTrack = 2;
    gMusicPrevTrack = 0;
    game->Level().SetReachedExit(nullptr);
    EXPECT_EQ(gMusicTrack, -1);
    EXPECT_EQ(gMusicPrevTrack, 2);
}

namespace {

// A target keeping where each plain blit landed.
class PlaceTarget : public Orvo::Image {
public:
    PlaceTarget()
    {
        width = 800;
        height = 600;
    }
    void Blt(Orvo::Image*, int x, int y, const Orvo::Rect&, const Orvo::Color&, int) override { places.push_back({x, y}); }
    std::vector<std::pair<int, int>> places;
};

// Where the first piece of a floating text lands with the view at (x, y).
std::pair<int, int> FloatingTextAt(cContext& level, float viewX, float viewY, vec2 factor, float halfWidth = 400,
                                   float halfHeight = 300)
{
    gViewCenterX = viewX;
    gViewCenterY = viewY;
    gViewHalfWidth = halfWidth;
    gViewHalfHeight = halfHeight;
    PlaceTarget target;
    Graphics graphics{&target};
    gCurrentGraphics = &graphics;
    level.ShowFloatingText(vec2{300, 100}, "100", factor);
    gCurrentGraphics = nullptr;
    EXPECT_FALSE(target.places.empty());
    return target.places.empty() ? std::pair<int, int>{0, 0} : target.places[0];
}

}  // namespace

// A floating text follows the view by its layer's factor, each axis by its
// own: moving the view moves the text the other way by that share.
TEST_F(PlayLevelTest, AFloatingTextFollowsTheViewByItsLayersFactorOnEachAxis)
{
    const vec2 factor{0.25f, 0.5f};
    const std::pair<int, int> start = FloatingTextAt(game->Level(), 0, 0, factor);
    const std::pair<int, int> right = FloatingTextAt(game->Level(), 100, 0, factor);
    const std::pair<int, int> down = FloatingTextAt(game->Level(), 0, 100, factor);
    EXPECT_EQ(right.first - start.first, -25);
    EXPECT_EQ(right.second, start.second);
    EXPECT_EQ(down.first, start.first);
    EXPECT_EQ(down.second - start.second, -50);
    // The view's centre is the screen's middle: a narrower screen moves the
    // text left by half the width it lost, a shorter one up by half the
    // height.
    const std::pair<int, int> narrower = FloatingTextAt(game->Level(), 0, 0, factor, 350, 300);
    const std::pair<int, int> shorter = FloatingTextAt(game->Level(), 0, 0, factor, 400, 260);
    EXPECT_EQ(narrower.first - start.first, -50);
    EXPECT_EQ(narrower.second, start.second);
    EXPECT_EQ(shorter.first, start.first);
    EXPECT_EQ(shorter.second - start.second, -40);
}
