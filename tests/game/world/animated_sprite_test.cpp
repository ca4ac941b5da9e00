/*
 * Checks that setting up an animated sprite fills its layout and starts its player, and that
 * drawing its icon yields one quad for the current frame. The player keeps a pointer to the
 * animation description, so each test's description must outlive its sprite. Positions count 1024
 * units per frame.
 */
#include <gtest/gtest.h>

#include "game/world/animated_sprite.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/world_draw.hpp"

TEST(AnimatedSprite, SetupCopiesTheLayoutAndLoopsFromTheFirstFrameOrBackwardsFromTheLast)
{
    auto image = WorldTest::SizedImage(16, 64, 4);
    for (const uint8_t reverse : {uint8_t(0), uint8_t(1)}) {
        cAnimDesc desc;
        desc.frames = 4;
        desc.time = 20;
        desc.image = image.get();
        desc.reverse = reverse;
        cAnimatedSprite sprite;
        // A stale position that matches neither expected start (0 or 4095), so setup has to
        // overwrite it to pass.
        AnimTestAccess::Position(AnimTestAccess::Player(sprite)) = 3000;
        // Each x/y pair holds two different numbers, so swapped arguments would fail the checks
        // below.
        SetupAnimatedSprite(&desc, sprite, 4, 5, 24, 25, 1, 2, image.get(), 40, 24, nullptr);
        EXPECT_EQ(AnimTestAccess::IconX(sprite), 4);
        EXPECT_EQ(AnimTestAccess::IconSizeY(sprite), 25);
        EXPECT_EQ(sprite.GetPlateY(), 2);
        EXPECT_EQ(sprite.GetPlate(), image.get());
        EXPECT_EQ(sprite.GetTextX(), 40);
        EXPECT_EQ(sprite.GetPlayer().GetDesc(), &desc);
        // Integer division: 4096 / 20 gives 204, the remainder is dropped.
        EXPECT_EQ(sprite.GetPlayer().GetStep(), 4 * 1024 / 20);
        if (reverse == 0) {
            EXPECT_EQ(sprite.GetPlayer().GetPosition(), 0);
            EXPECT_EQ(sprite.GetPlayer().GetFlags(), ANIM_PLAYING | ANIM_LOOP);
        } else {
            EXPECT_EQ(sprite.GetPlayer().GetPosition(), 4 * 1024 - 1) << "the last frame";
            EXPECT_EQ(sprite.GetPlayer().GetFlags(), ANIM_PLAYING | ANIM_LOOP | ANIM_BACKWARDS);
        }
    }
}

TEST(AnimatedSprite, TheIconDrawsItsCurrentFrameAtItsOffsetAndSize)
{
    auto image = WorldTest::SizedImage(16, 64, 4);
    cAnimDesc desc;
    desc.frames = 4;
    desc.time = 20;
    desc.image = image.get();
    cAnimatedSprite sprite;
    SetupAnimatedSprite(&desc, sprite, 4, 5, 24, 24, 0, 0, nullptr, 0, 0, nullptr);
    // 2058 lies 10 units into frame 2; the remainder must not shift the picture.
    AnimTestAccess::Position(AnimTestAccess::Player(sprite)) = 2 * 1024 + 10;
    WorldTest::RecordingPass pass;
    DrawAnimatedSpriteIcon(sprite, 100.0f, 50.0f, 0x80FFFFFFu);
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    const WorldTest::RecordedQuad& quad = pass.dest.quads[0];
    EXPECT_EQ(quad.image, image.get());
    // Taking extremes over the vertices keeps the checks independent of their order.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f, vTop = 1e9f;
    for (const SpriteVertex& v : quad.vertices) {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
        vTop = std::min(vTop, v.v);
        EXPECT_EQ(v.color, 0x80FFFFFFu);
    }
    // Draw point plus icon offset: 100 + 4 and 50 + 5; adding the size of 24 gives 128 and 79.
    EXPECT_EQ(left, 104.0f);
    EXPECT_EQ(top, 55.0f);
    EXPECT_EQ(right, 128.0f);
    EXPECT_EQ(bottom, 79.0f);
    EXPECT_NEAR(vTop, 0.5f, 1e-4f) << "cel 2 of 4";

    // Without a picture nothing is drawn.
    desc.image = nullptr;
    // The count stays at the first draw's one quad.
    DrawAnimatedSpriteIcon(sprite, 100.0f, 50.0f, 0xFFFFFFFFu);
    EXPECT_EQ(pass.dest.quads.size(), 1u);
}
