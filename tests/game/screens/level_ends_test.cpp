// Every level of the sample data played to both its ends: the hero runs
// against the wall at each end of the map, where the camera stops, and its
// whole picture (wider than the box that meets the wall) stays in the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/screens/play_screen.hpp"
#include "game/world/camera.hpp"
#include "game/world/collision_grid.hpp"
#include "game/world/layer.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

namespace LevelEnds {

using namespace Orvo;

constexpr int kLeftKey = 37, kRightKey = 39;
// How far from the map's edge the hero is set down before it runs to the
// end, and how long it runs.
constexpr float kStartInside = 90;
constexpr int kRunTicks = 250;

// The levels the sample data holds for the world map, "map<stage>-<level>".
std::vector<std::string> SampleLevels()
{
    std::vector<std::string> levels;
    for (int stage = 1; stage <= 9; ++stage)
        for (int level = 1; level <= 9; ++level) {
            const std::string name = "map" + std::to_string(stage) + "-" + std::to_string(level);
            if (Platform::FileExists("data/maps/" + name + ".map"))
                levels.push_back(name);
        }
    return levels;
}

// The top of the highest floor across x (a segment drawn left to right).
bool TopFloorAt(const std::vector<cCollisionSegment>& segments, float x, float& top)
{
    bool found = false;
    for (const cCollisionSegment& s : segments) {
        if (s.x1 <= s.x0 || x < s.x0 || x > s.x1)
            continue;
        const float at = s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0);
        if (!found || at < top) {
            top = at;
            found = true;
        }
    }
    return found;
}

class LevelEndsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreensTest::StartWithPlayer(app, "Mia");
        // The hero's pictures come through the image cache.
        cache = std::make_unique<ScreensTest::InstalledImageCache>();
    }
    void TearDown() override
    {
        game.reset();
        cache.reset();
    }

    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
    std::unique_ptr<ScreensTest::InstalledImageCache> cache;
    std::unique_ptr<cGame> game;
};

TEST_F(LevelEndsTest, AtBothEndsOfEveryLevelTheHerosWholePictureIsInTheView)
{
    const std::vector<std::string> levels = SampleLevels();
    ASSERT_GE(levels.size(), 30u);
    for (const std::string& level : levels) {
        std::vector<uint8_t> bytes;
        std::vector<cCollisionSegment> segments;
        ASSERT_TRUE(Platform::ReadWholeFile("data/maps/" + level + ".wrf", bytes)) << level;
        ASSERT_TRUE(DecodeCollisionFile(bytes.data(), bytes.size(), segments)) << level;
        for (int side : {-1, 1}) {
            game = std::make_unique<cGame>("mnGame", 0, 0, "data/maps/" + level + ".map", 0);
            ASSERT_FALSE(game->LoadFailed()) << level << ": " << game->LoadError();
            cHero* cat = game->Hero();
            ASSERT_NE(cat, nullptr) << level;
            cWorld& world = *game->Level().GetWorld();
            const float edge = float(side) * float(world.GetLevelWidth()) / 2.0f;
            const float startX = edge - float(side) * kStartInside;
            float floor = 0;
            ASSERT_TRUE(TopFloorAt(segments, startX, floor)) << level << " side " << side;
            // Set down on the floor, its box's bottom on the floor's top.
            cat->SetPosition(startX - InstanceTestAccess::BoxX(*cat) - InstanceTestAccess::BoxWidth(*cat) / 2, floor - InstanceTestAccess::BoxY(*cat) - InstanceTestAccess::BoxHeight(*cat) - 1);
            // The camera comes along, so that the world goes on around the hero.
            InitCamera(vec2{cat->GetX(), cat->GetY()}, &game->Level(), &game->Level().GetCamera());
            for (int i = 0; i < 1000 && (i <= kHeroSpawnTicks || HeroTestAccess::Life(*cat).spawning); ++i)
                game->Update();
            ASSERT_EQ(HeroTestAccess::Life(*cat).spawning, 0) << level;
            const int key = side < 0 ? kLeftKey : kRightKey;
            game->KeyDown(key);
            game->Update();
            for (int i = 0; i < kRunTicks; ++i)
                game->Update();
            game->KeyUp(key);
            for (int i = 0; i < 50; ++i)
                game->Update();

            const std::string where = level + (side < 0 ? " left end" : " right end");
            ASSERT_EQ(cat->GetDeathState(), DEATH_NONE) << where;
            // The hero stands at the end: its box within a picture's width
            // of the map's edge.
            const float boxSide = side < 0 ? cat->GetX() + InstanceTestAccess::BoxX(*cat) : cat->GetX() + InstanceTestAccess::BoxX(*cat) + InstanceTestAccess::BoxWidth(*cat);
            EXPECT_LT(std::abs(edge - boxSide), 64.0f) << where << ": the box reached " << boxSide;
            const float parallax = cat->GetDrawLayer() != nullptr ? cat->GetDrawLayer()->GetParallaxX() : 1.0f;
            const float viewLeft = parallax * world.GetViewCenterX() - float(world.GetViewWidth()) / 2.0f;
            const float pictureLeft = cat->GetX() + cat->GetOffsetX();
            EXPECT_GE(pictureLeft, viewLeft) << where;
            EXPECT_LE(pictureLeft + cat->GetWidth(), viewLeft + float(world.GetViewWidth())) << where;
            game.reset();
        }
    }
}

}  // namespace LevelEnds
