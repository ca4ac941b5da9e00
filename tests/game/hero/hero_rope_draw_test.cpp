// The hero hanging on a rope of the paths level, drawn by the world through
// the software 3D device: the cat shows under the rope's band.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/resources/image_lib.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/world_draw.hpp"
#include "tools/mapwriter/stair_chain.hpp"

using HeroTest::HeroLevel;

namespace {

WorldTest::SoftwarePass* gPass = nullptr;

Orvo::Image* TextureLoader(const char* name)
{
    std::unique_ptr<ImageLib::Image> file(ImageLib::LoadImageFile(name, false));
    if (file == nullptr || gPass == nullptr)
        return nullptr;
    const std::vector<uint32_t> argb(file->mBits, file->mBits + size_t(file->mWidth) * size_t(file->mHeight));
    return gPass->Texture(argb, file->mWidth, file->mHeight).release();
}

bool Near(uint32_t argb, uint32_t rgb, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int(argb >> shift & 0xFF) - int(rgb >> shift & 0xFF)) >= tolerance)
            return false;
    return true;
}

// The cat's fur, and either strand of the rope.
bool IsFur(uint32_t argb) { return Near(argb, 0xE8913A, 12); }
bool IsRope(uint32_t argb) { return Near(argb, 0xB08040, 8) || Near(argb, 0x805828, 8); }

int Count(const std::vector<uint32_t>& frame, bool (*is)(uint32_t), int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, 600); ++y)
        for (int x = std::max(left, 0); x < std::min(right, 800); ++x)
            count += is(frame[size_t(y * 800 + x)]) ? 1 : 0;
    return count;
}

TEST(HeroRopeDraw, TheHeroHangingOnTheRopeShowsUnderItsBand)
{
    WorldTest::SoftwarePass pass(800, 600);
    gPass = &pass;
    {
        HeroLevel level(MapWriter::HeroLevelLayout{}, TextureLoader);
        const MapWriter::HeroPathsLayout paths;
        level.Load(MapWriter::MakeHeroPathsLevel(paths));
        level.SkipSpawn();
        cHero& hero = *level.hero;
        // Dropped beside the rope's lower part, the hero grabs it.
        hero.x = paths.ropeX;
        hero.y = -120.0f - hero.boxY;
        hero.velocity = {0, 0};
        hero.airtimeTicks = 20;
        for (int i = 0; i < 60 && !hero.IsOnStair(); ++i)
            level.Tick();
        ASSERT_TRUE(hero.IsOnStair());
        level.Tick(30);
        ASSERT_TRUE(hero.IsOnStair());
        EXPECT_EQ(hero.action, HERO_V_ROPE);

        const float viewX = paths.ropeX, viewY = -100.0f;
        level.harness.MoveView(viewX, viewY);
        DrawWorld(0, 0, &level.harness.World());
        const std::vector<uint32_t> frame = pass.Frame();
        const int centreX = int(hero.x - viewX + 400.0f), feetY = int(hero.y - viewY + 300.0f);
        const int handY = int(hero.y + hero.boxY - viewY + 300.0f);
        const int anchorY = int(paths.ropeTop - viewY + 300.0f);
        // The cat in its box, nowhere else.
        EXPECT_GT(Count(frame, IsFur, centreX - 32, feetY - 64, centreX + 32, feetY + 4), 200);
        EXPECT_EQ(Count(frame, IsFur, 0, 0, 800, 600) - Count(frame, IsFur, centreX - 32, feetY - 64, centreX + 32,
                                                                feetY + 4),
                  0);
        // The rope from the anchor down to the hand, 10 wide about the
        // rope's line, and none of it beside that.
        const int ropeX = int(paths.ropeX - viewX + 400.0f);
        EXPECT_GT(Count(frame, IsRope, ropeX - 8, anchorY, ropeX + 8, handY), (handY - anchorY) * 6);
        EXPECT_EQ(Count(frame, IsRope, ropeX + 40, 0, 800, 600), 0);
    }
    gPass = nullptr;
}

}  // namespace
