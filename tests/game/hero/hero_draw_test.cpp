// The hero standing, jumping, swimming and hanging on a rope, drawn by the
// world through the software 3D device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/world_test_access.hpp"
#include "tools/mapwriter/stair_chain.hpp"
#include "tests/support/instance_test_access.hpp"

using HeroTest::HeroLevel;

namespace {

WorldTest::SoftwarePass* gPass = nullptr;

// Loads an image of the data folder as a texture of the software display.
Orvo::Image* TextureLoader(const char* name)
{
    std::unique_ptr<ImageLib::Image> file(ImageLib::LoadImageFile(name, false));
    if (file == nullptr || gPass == nullptr)
        return nullptr;
    const std::vector<uint32_t> argb(file->mBits, file->mBits + size_t(file->mWidth) * size_t(file->mHeight));
    return gPass->Texture(argb, file->mWidth, file->mHeight).release();
}

// Pixels of the cat's fur colour (a tolerance for the texture filter)
// inside and outside a screen rectangle.
struct FurCount {
    int inside = 0;
    int outside = 0;
};

bool IsFur(uint32_t argb)
{
    const int r = int(argb >> 16 & 0xFF), g = int(argb >> 8 & 0xFF), b = int(argb & 0xFF);
    return std::abs(r - 0xE8) < 12 && std::abs(g - 0x91) < 12 && std::abs(b - 0x3A) < 12;
}

// Either strand of the generated rope.
bool IsRope(uint32_t argb)
{
    const auto near = [argb](uint32_t rgb) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(argb >> shift & 0xFF) - int(rgb >> shift & 0xFF)) >= 8)
                return false;
        return true;
    };
    return near(0xB08040u) || near(0x805828u);
}

int CountRope(const std::vector<uint32_t>& frame, int width, int left, int top, int right, int bottom)
{
    int count = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        const int x = int(i % size_t(width)), y = int(i / size_t(width));
        count += IsRope(frame[i]) && x >= left && x < right && y >= top && y < bottom ? 1 : 0;
    }
    return count;
}

FurCount CountFur(const std::vector<uint32_t>& frame, int width, int left, int top, int right, int bottom)
{
    FurCount count;
    for (size_t i = 0; i < frame.size(); ++i) {
        const int x = int(i % size_t(width)), y = int(i / size_t(width));
        if (!IsFur(frame[i]))
            continue;
        (x >= left && x < right && y >= top && y < bottom ? count.inside : count.outside)++;
    }
    return count;
}

void SaveFrame(const std::vector<uint32_t>& frame, int width, int height, const std::string& name)
{
    ImageLib::Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mBits = new uint32_t[frame.size()];
    std::copy(frame.begin(), frame.end(), image.mBits);
    EXPECT_TRUE(ImageLib::SavePng(std::string(TestSupport::GameDataDir()) + "/../" + name, image));
}

TEST(HeroDraw, TheHeroShowsStandingOnTheFloorAndHigherUpWhileJumping)
{
    WorldTest::SoftwarePass pass(800, 600);
    gPass = &pass;
    {
        HeroLevel level(MapWriter::HeroLevelLayout{}, TextureLoader);
        cHero& hero = *level.hero;
        level.SkipSpawn();
        level.Tick(10);
        ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 0);

        // The view stands still with the floor 100 below the middle of
        // the screen: the hero's feet are at screen y 400, its box from
        // 356 up, centred on x 400.
        const float viewX = 0.0f, viewY = 100.0f;
        level.harness.MoveView(viewX, viewY);
        DrawWorld(0, 0, &level.harness.World());
        const std::vector<uint32_t> standing = pass.Frame();
        SaveFrame(standing, 800, 600, "hero_standing.png");
        const int feetY = int(hero.GetY() - viewY + 300.0f), centreX = int(hero.GetX() - viewX + 400.0f);
        const FurCount still = CountFur(standing, 800, centreX - 32, feetY - 64, centreX + 32, feetY + 4);
        EXPECT_GT(still.inside, 300);
        EXPECT_EQ(still.outside, 0);
        // The ground's green edge under the feet (its tiles start at world
        // y 192, a multiple of their height, with 10 rows of edge).
        const uint32_t ground = standing[size_t((feetY + 1) * 800 + centreX + 40)];
        // (the device's texture path may round a channel by one).
        EXPECT_NEAR(int(ground >> 16 & 0xFF), 0x4C, 1);
        EXPECT_NEAR(int(ground >> 8 & 0xFF), 0xAF, 1);
        EXPECT_NEAR(int(ground & 0xFF), 0x3C, 1);

        level.Press(CONTROL_JUMP_KEY);
        level.Tick();
        level.Release(CONTROL_JUMP_KEY);
        level.Tick(20);
        ASSERT_LT(hero.GetY(), 200.0f - 60.0f);
        level.harness.MoveView(viewX, viewY);
        pass.graphics->SetColor(Orvo::Color::Black);
        pass.graphics->FillRect(0, 0, 800, 600);
        DrawWorld(0, 0, &level.harness.World());
        const std::vector<uint32_t> jumping = pass.Frame();
        SaveFrame(jumping, 800, 600, "hero_jumping.png");
        const int airY = int(hero.GetY() - viewY + 300.0f);
        const FurCount up = CountFur(jumping, 800, centreX - 32, airY - 64, centreX + 32, airY + 4);
        EXPECT_GT(up.inside, 300);
        EXPECT_EQ(up.outside, 0);
        // Nothing of the cat is left where it stood.
        EXPECT_EQ(CountFur(jumping, 800, centreX - 32, feetY - 20, centreX + 32, feetY).inside, 0);
    }
    gPass = nullptr;
}

TEST(HeroDraw, TheBlinkTheSpawnFadeAndTheSpinShowInPixels)
{
    WorldTest::SoftwarePass pass(800, 600);
    gPass = &pass;
    {
        HeroLevel level(MapWriter::HeroLevelLayout{}, TextureLoader);
        cHero& hero = *level.hero;
        level.SkipSpawn();
        level.Tick(10);
        const float viewX = 0.0f, viewY = 100.0f;
        const int feetY = int(hero.GetY() - viewY + 300.0f), centreX = int(hero.GetX() - viewX + 400.0f);
        // The hero is drawn alone: the view the world's draw would publish.
        gViewCenterX = viewX;
        gViewCenterY = viewY;
        gViewOriginX = gViewOriginY = 0.0f;
        gViewHalfWidth = 400.0f;
        gViewHalfHeight = 300.0f;
        auto draw = [&]() {
            pass.graphics->SetColor(Orvo::Color::Black);
            pass.graphics->FillRect(0, 0, 800, 600);
            hero.Draw();
            return pass.Frame();
        };
        auto fur = [&](const std::vector<uint32_t>& frame, int top, int bottom) {
            return CountFur(frame, 800, centreX - 40, top, centreX + 40, bottom).inside;
        };

        // Over a grey backdrop the shadow darkens the floor line under the
        // feet (centred on it) and nothing beside it.
        {
            pass.graphics->SetColor(Orvo::Color(200, 200, 200));
            pass.graphics->FillRect(0, 0, 800, 600);
            hero.Draw();
            const std::vector<uint32_t> frame = pass.Frame();
            const uint32_t under = frame[size_t((feetY + 3) * 800 + centreX)];
            const uint32_t beside = frame[size_t((feetY + 3) * 800 + centreX + 50)];
            EXPECT_LT(int(under & 0xFF), 150);
            EXPECT_EQ(beside & 0xFFFFFF, 0xC8C8C8u);
        }

        // Invulnerable: hidden while the blink phase is 0 or above.
        HeroTestAccess::Life(hero).invulnerableTicks = 50;
        HeroTestAccess::Life(hero).blinkPhase = 2;
        EXPECT_EQ(fur(draw(), 0, 600), 0);
        HeroTestAccess::Life(hero).blinkPhase = -2;
        EXPECT_GT(fur(draw(), feetY - 64, feetY + 4), 300);
        HeroTestAccess::Life(hero).invulnerableTicks = 0;

        // The spawn fade at its first tick shows nothing; at its last the
        // whole cat.
        HeroTestAccess::Life(hero).spawning = 1;
        HeroTestAccess::Life(hero).stateTicks = 0;
        EXPECT_EQ(fur(draw(), 0, 600), 0);
        HeroTestAccess::Life(hero).stateTicks = 150;
        EXPECT_GT(fur(draw(), feetY - 64, feetY + 4), 300);
        HeroTestAccess::Life(hero).spawning = 0;

        // A double jump spins the cat about the middle of its box: turned by
        // 90 degrees the fur stays around that point.
        AnimTestAccess::Action(hero) = HERO_JUMP_DOUBLE;
        InstanceFields(hero).rotation = 90.0f;
        const std::vector<uint32_t> spun = draw();
        SaveFrame(spun, 800, 600, "hero_spinning.png");
        const int middleY = int(hero.GetY() - InstanceTestAccess::BoxHeight(hero) / 2 - viewY + 300.0f);
        const FurCount around = CountFur(spun, 800, centreX - int(hero.GetHeight() / 2) - 2, middleY - int(hero.GetWidth() / 2) - 2,
                                         centreX + int(hero.GetHeight() / 2) + 2, middleY + int(hero.GetWidth() / 2) + 2);
        EXPECT_GT(around.inside, 300);
        EXPECT_EQ(around.outside, 0);
    }
    gPass = nullptr;
}

TEST(HeroDraw, TheSwimmingHeroShowsWithItsWaveRing)
{
    WorldTest::SoftwarePass pass(800, 600);
    gPass = &pass;
    {
        HeroLevel level(MapWriter::HeroLevelLayout{}, TextureLoader);
        cHero& hero = *level.hero;
        level.harness.context.SetAirState(level.harness.context.GetAir(), 40000.0f);
        WorldTestAccess::Settings(level.harness.World())[SETTING_FLAGS] = LEVEL_HAS_WATER;
        hero.Reset();
        level.SkipSpawn();
        level.Tick(5);
        ASSERT_EQ(HeroTestAccess::Swim(hero).swimming, 1);
        level.Press(CONTROL_SLINK_KEY);
        level.Tick(3);
        ASSERT_GT(HeroTestAccess::Swim(hero).waterAttackTimer, 90u);
        const float viewX = hero.GetX(), viewY = hero.GetY();
        level.harness.MoveView(viewX, viewY);
        DrawWorld(0, 0, &level.harness.World());
        const std::vector<uint32_t> frame = pass.Frame();
        SaveFrame(frame, 800, 600, "hero_swimming.png");
        const int feetY = int(hero.GetY() - viewY + 300.0f), centreX = int(hero.GetX() - viewX + 400.0f);
        EXPECT_GT(CountFur(frame, 800, centreX - 40, feetY - 70, centreX + 40, feetY + 10).inside, 200);
        // The ring is drawn additively in blue-white about the box centre:
        // bright bluish pixels around the cat.
        int ring = 0;
        for (int y = feetY - 90; y < feetY + 30; ++y)
            for (int x = centreX - 80; x < centreX + 80; ++x) {
                const uint32_t p = frame[size_t(y * 800 + x)];
                ring += (p & 0xFF) > 150 && (p & 0xFF) >= (p >> 16 & 0xFF) && !IsFur(p);
            }
        EXPECT_GT(ring, 50);
    }
    gPass = nullptr;
}

}  // namespace

TEST(HeroDraw, TheHeroHangingOnTheRopeShowsInFrontOfItsBand)
{
    WorldTest::SoftwarePass pass(800, 600);
    gPass = &pass;
    {
        HeroLevel level(MapWriter::HeroLevelLayout{}, TextureLoader);
        const MapWriter::HeroPathsLayout paths;
        level.Load(MapWriter::MakeHeroPathsLevel(paths));
        level.SkipSpawn();
        cHero& hero = *level.hero;
        ASSERT_TRUE(level.DropOntoPath(paths.ropeX, -120.0f));
        level.Tick(30);
        ASSERT_TRUE(hero.IsOnStair());
        EXPECT_EQ(hero.GetAction(), HERO_V_ROPE);

        const float viewX = paths.ropeX, viewY = -100.0f;
        level.harness.MoveView(viewX, viewY);
        DrawWorld(0, 0, &level.harness.World());
        const std::vector<uint32_t> frame = pass.Frame();
        SaveFrame(frame, 800, 600, "hero_on_rope.png");
        const int centreX = int(hero.GetX() - viewX + 400.0f), feetY = int(hero.GetY() - viewY + 300.0f);
        const int handY = int(hero.GetY() + InstanceTestAccess::BoxY(hero) - viewY + 300.0f);
        const int anchorY = int(paths.ropeTop - viewY + 300.0f);
        // The cat in its box, nowhere else.
        const FurCount cat = CountFur(frame, 800, centreX - 32, feetY - 64, centreX + 32, feetY + 4);
        EXPECT_GT(cat.inside, 200);
        EXPECT_EQ(cat.outside, 0);
        // The rope from the anchor down to the hand, 10 wide about the
        // rope's line, and none of it beside that.
        const int ropeX = int(paths.ropeX - viewX + 400.0f);
        EXPECT_GT(CountRope(frame, 800, ropeX - 8, anchorY, ropeX + 8, handY), (handY - anchorY) * 6);
        EXPECT_EQ(CountRope(frame, 800, ropeX + 40, 0, 800, 600), 0);
    }
    gPass = nullptr;
}
