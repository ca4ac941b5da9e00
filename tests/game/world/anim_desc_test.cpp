#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/anim_desc.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/world_draw.hpp"

namespace {

// A description of frames x time ms with an image, and a player on it.
struct Anim {
    std::unique_ptr<Orvo::Image> image = WorldTest::SizedImage(32, 256, 8);
    cAnimDesc desc;
    cAnimPlayer player;
    Anim(uint16_t frames, uint16_t ticks, float speed = 1.0f)
    {
        desc.frames = frames;
        desc.time = ticks;
        desc.image = image.get();
        player.speed = speed;
        SetAnimationDesc(player, &desc, true);
    }
};

}  // namespace

TEST(AnimPlayer, StepFromFramesTimeAndSpeed)
{
    struct Case {
        uint16_t frames, ticks;
        float speed;
        int32_t step;
    } cases[] = {{8, 40, 1.0f, 204}, {8, 40, 0.5f, 409}, {8, 0, 1.0f, 0}, {8, 5, 0.5f, 4096},  // 2.5 -> 2
                 {8, 7, 0.5f, 2048}};                                                          // 3.5 -> 4
    for (const Case& c : cases) {
        Anim a(c.frames, c.ticks, c.speed);
        EXPECT_EQ(a.player.end, c.frames * 1024);
        EXPECT_EQ(a.player.step, c.step) << c.ticks << " x " << c.speed;
    }
}

TEST(AnimPlayer, LoopingForwardWrapsAfter41Steps)
{
    Anim a(8, 40);
    StartAnimation(a.player, 0, true, false);
    EXPECT_EQ(a.player.flags, ANIM_PLAYING | ANIM_LOOP);
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(StepAnimation(a.player)) << i;
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.position, 172);
    EXPECT_EQ(a.player.loops, 1);
    EXPECT_EQ(a.player.previousLoops, 0);
    EXPECT_FALSE(StepAnimation(a.player));
    EXPECT_EQ(a.player.previousLoops, 1);
}

TEST(AnimPlayer, LoopsWrapOnReachingTheEndAndOnGoingBelowZero)
{
    // 2 frames over 4 ticks: step 512, end 2048. Each row steps once from a
    // position and gives the position after and whether it wrapped.
    struct Case {
        bool backwards;
        int32_t from, to;
        bool wrapped;
    } cases[] = {
        {false, 1024, 1536, false}, {false, 1535, 2047, false},  // end - 1 is still inside
        {false, 1536, 0, true},     {false, 1537, 1, true},
        {true, 1024, 512, false},   {true, 512, 0, false},  // 0 is still inside
        {true, 511, 2047, true},    {true, 0, 1536, true},
    };
    for (const Case& c : cases) {
        Anim a(2, 4);
        StartAnimation(a.player, 0, true, c.backwards);
        a.player.position = c.from;
        EXPECT_EQ(StepAnimation(a.player), c.wrapped) << c.backwards << " from " << c.from;
        EXPECT_EQ(a.player.position, c.to) << c.backwards << " from " << c.from;
        EXPECT_EQ(a.player.loops, c.wrapped ? 1 : 0) << c.backwards << " from " << c.from;
        EXPECT_EQ(a.player.previousLoops, 0);
    }
}

TEST(AnimPlayer, OnceAnimationsStopOnTheLastFrameAndKeepReporting)
{
    Anim a(2, 4);  // step 512
    StartAnimation(a.player, 1, false, false);
    EXPECT_FALSE(StepAnimation(a.player));  // 1536
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.position, 2047);
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.loops, 2);
    EXPECT_TRUE(a.player.flags & ANIM_PLAYING);

    // Backwards once stops at 0.
    StartAnimation(a.player, 0, false, true);
    EXPECT_EQ(a.player.position, 2047);
    EXPECT_EQ(a.player.flags, ANIM_PLAYING | ANIM_BACKWARDS);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(StepAnimation(a.player));
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.position, 0);

    // Backwards looping wraps to the end.
    StartAnimation(a.player, 0, true, true);
    a.player.position = 100;
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.position, 100 - 512 + 2048);

    // Time 0: step 0, a once-animation never ends.
    Anim still(8, 0);
    StartAnimation(still.player, 0, false, false);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(StepAnimation(still.player));
    EXPECT_EQ(still.player.position, 0);
}

TEST(AnimPlayer, NothingToPlayReportsTheEnd)
{
    cAnimPlayer idle;
    EXPECT_TRUE(StepAnimation(idle));
    EXPECT_TRUE(StepAnimForwardLoop(idle));
    EXPECT_TRUE(StepAnimBackwardLoop(idle));
    EXPECT_TRUE(StepAnimForwardOnce(idle));
    StartAnimation(idle, 0, true, false);  // no description: nothing
    EXPECT_EQ(idle.flags, 0);

    Anim a(8, 40);
    StartAnimation(a.player, 0, true, false);
    a.desc.image = nullptr;
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.position, 0);
}

TEST(AnimPlayer, StartingRestartsTheCountsAndClearsTheOtherFlags)
{
    // end = 8 * 1024; a backwards start at frame f stands at end - f * 1024 - 1.
    struct Case {
        int16_t first;
        bool loop, backwards, reversed;
        int32_t position;
        uint8_t flags;
    } cases[] = {
        {0, false, false, false, 0, ANIM_PLAYING},
        {3, true, false, false, 3072, ANIM_PLAYING | ANIM_LOOP},
        {0, false, true, false, 8191, ANIM_PLAYING | ANIM_BACKWARDS},
        {2, true, true, false, 6143, ANIM_PLAYING | ANIM_BACKWARDS | ANIM_LOOP},
        {1, false, false, true, 7167, ANIM_PLAYING | ANIM_BACKWARDS},
        {7, true, false, true, 1023, ANIM_PLAYING | ANIM_BACKWARDS | ANIM_LOOP},
    };
    for (const Case& c : cases) {
        Anim a(8, 40);
        a.desc.reverse = c.reversed ? 1 : 0;
        a.player.flags = ANIM_FLIP_X | ANIM_FLIP_Y | ANIM_LOOP | ANIM_BACKWARDS;
        a.player.loops = 5;
        a.player.previousLoops = 4;
        StartAnimation(a.player, c.first, c.loop, c.backwards);
        EXPECT_EQ(a.player.position, c.position) << c.first << c.loop << c.backwards << c.reversed;
        EXPECT_EQ(a.player.flags, c.flags) << c.first << c.loop << c.backwards << c.reversed;
        EXPECT_EQ(a.player.loops, 0);
        EXPECT_EQ(a.player.previousLoops, 0);
    }
}

TEST(AnimPlayer, ReversedDescriptionsStartAtTheEnd)
{
    Anim a(8, 40);
    a.desc.reverse = 1;
    StartAnimation(a.player, 0, false, false);
    EXPECT_EQ(a.player.position, 8191);
    EXPECT_EQ(a.player.position >> 10, 7);
    EXPECT_TRUE(a.player.flags & ANIM_BACKWARDS);
}

TEST(AnimPlayer, SwitchingDescriptionsKeepsTheFraction)
{
    Anim eight(8, 40), four(4, 20), none(0, 10);
    eight.player.position = 4096;
    eight.player.loops = 3;
    SetAnimationDesc(eight.player, &four.desc, false);
    EXPECT_EQ(eight.player.position, 2048);
    EXPECT_EQ(eight.player.loops, 3);
    EXPECT_EQ(eight.player.end, 4096);

    // A product beyond 32 bits stays exact.
    cAnimDesc many;
    many.frames = 60000;
    many.image = eight.image.get();
    eight.player.position = 4000;
    SetAnimationDesc(eight.player, &many, false);
    EXPECT_EQ(eight.player.position, 60000 * 4000 / 4);

    // From a description without frames nothing divides by zero.
    none.player.position = 77;
    SetAnimationDesc(none.player, &four.desc, false);
    EXPECT_EQ(none.player.position, 0);

    // With restart, loops clear and the position stays.
    eight.player.position = 1234;
    SetAnimationDesc(eight.player, &four.desc, true);
    EXPECT_EQ(eight.player.position, 1234);
    EXPECT_EQ(eight.player.loops, 0);
    SetAnimationDesc(eight.player, nullptr, false);
    EXPECT_EQ(eight.player.desc, nullptr);
}

TEST(AnimPlayer, FrameGeometryMirrorsAboutTheBox)
{
    Anim a(8, 40);  // cels 32 x 32
    a.desc.sprx = -10;
    a.desc.spry = -30;
    a.desc.bbx = -8;
    a.desc.bby = -28;
    a.desc.bbxs = 12;
    a.desc.bbys = 26;
    a.desc.flip_dx = 1;
    a.desc.flip_dy = 2;
    vec2 size, offset, boxAt, boxSize;
    GetFrameGeometry(a.player, size, offset, boxAt, boxSize, true);
    EXPECT_EQ(size.x, 32.0f);
    EXPECT_EQ(offset.x, -10.0f);
    EXPECT_EQ(offset.y, -30.0f);
    a.player.flags = ANIM_FLIP_X | ANIM_FLIP_Y;
    a.player.scaleX = 2.0f;
    a.player.scaleY = 0.5f;
    GetFrameGeometry(a.player, size, offset, boxAt, boxSize, false);
    EXPECT_EQ(offset.x, float(-8 - (-10 + 32 - (-8 + 12)) + 1) * 2);
    EXPECT_EQ(offset.y, float(-28 - (-30 + 32 - (-28 + 26)) + 2) * 0.5f);
    EXPECT_EQ(size.x, 64.0f);
    EXPECT_EQ(boxAt.x, -8.0f);  // the box is scaled only when asked
    GetFrameGeometry(a.player, size, offset, boxAt, boxSize, true);
    EXPECT_EQ(boxAt.x, -16.0f);
    EXPECT_EQ(boxSize.y, 13.0f);

    cAnimPlayer empty;
    vec2 untouched{5, 5};
    GetFrameGeometry(empty, untouched, untouched, untouched, untouched, true);
    EXPECT_EQ(untouched.x, 5.0f);
}

TEST(AnimDesc, ReadFromASectionWithDefaults)
{
    TestSupport::TempDir dir;
    dir.Write("anim.ini", "[default]\nframes=6\nbbxs=20\n[run]\nname=data\\hero\\run.png\ntime=405\n"
                          "sprx=-12\nflip_dx=3\nreverse=1\n[jump]\nframes=2\n[still]\nname=data\\hero\\run.png\nframes=0\n");
    cImageCache cache;
    InitImageCache(&cache);
    cache.loader = [](const char* name) -> Orvo::Image* {
        return std::string(name) == "data\\hero\\run.png" ? WorldTest::SizedImage(16, 96).release() : nullptr;
    };
    gImageCache = &cache;
    cAnimDesc run, jump, still;
    ReadAnimDesc(dir.File("anim.ini"), "run", run);
    ReadAnimDesc(dir.File("anim.ini"), "jump", jump);
    ReadAnimDesc(dir.File("anim.ini"), "still", still);
    gImageCache = nullptr;
    ASSERT_NE(run.image, nullptr);
    EXPECT_EQ(run.frames, 6);  // from the section "default"
    EXPECT_EQ(run.image->celRows, 6);
    EXPECT_EQ(run.time, 40);
    EXPECT_EQ(run.sprx, -12);
    EXPECT_EQ(run.flip_dx, 3);
    EXPECT_EQ(run.bbxs, 20);
    EXPECT_EQ(run.bby, 0);
    EXPECT_EQ(run.reverse, 1);
    EXPECT_EQ(jump.frames, 2);
    EXPECT_EQ(jump.image, nullptr);  // no name: the cache's empty entry
    EXPECT_EQ(jump.time, 0);
    // A description of 0 frames shares the image and leaves its cel rows.
    EXPECT_EQ(still.frames, 0);
    EXPECT_EQ(still.image, run.image);
    EXPECT_EQ(run.image->celRows, 6);
    IniReleaseCache();
}
