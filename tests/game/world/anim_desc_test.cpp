/*
 * Checks the fixed-point animation player and the reading of its descriptions from an ini file. A
 * position counts 1024 units per frame, so position >> 10 is the frame and frames * 1024 the end.
 * SetAnimationDesc works out end and step, StartAnimation sets the flags, position and loop
 * counts, and StepAnimation then moves by one step. It returns true when it wraps, is held at the
 * end or has nothing to play.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/anim_desc.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/world_draw.hpp"

namespace {

// A description of frames x time ms with an image, and a player on it.
struct Anim {
    // The player points at desc and desc at image, all inside one Anim, so it has to stay where it
    // was built. 32 x 256 in 8 rows makes cels of 32 x 32.
    std::unique_ptr<Orvo::Image> image = WorldTest::SizedImage(32, 256, 8);
    cAnimDesc desc;
    cAnimPlayer player;
    Anim(uint16_t frames, uint16_t ticks, float speed = 1.0f)
    {
        desc.frames = frames;
        desc.time = ticks;
        desc.image = image.get();
        // The speed has to be in place first, as the step is worked out inside SetAnimationDesc.
        AnimTestAccess::Speed(player) = speed;
        SetAnimationDesc(player, &desc, true);
    }
};

}  // namespace

// The step is frames * 1024 divided by time * speed, which is first rounded to a whole number,
// halves to the even one. 8192 / 40 gives 204; at speed 0.5 the divisor is 20 and the step 409, so
// a lower speed value plays faster. A time of 0 gives step 0.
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
        EXPECT_EQ(a.player.GetEnd(), c.frames * 1024);
        EXPECT_EQ(a.player.GetStep(), c.step) << c.ticks << " x " << c.speed;
    }
}

// 40 steps of 204 reach 8160, still below the end of 8192; the next reaches 8364 and wraps to 172,
// so the remainder isn't lost. The previous count trails the loop count by one step.
TEST(AnimPlayer, LoopingForwardWrapsAfter41Steps)
{
    Anim a(8, 40);
    StartAnimation(a.player, 0, true, false);
    EXPECT_EQ(a.player.GetFlags(), ANIM_PLAYING | ANIM_LOOP);
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(StepAnimation(a.player)) << i;
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.GetPosition(), 172);
    EXPECT_EQ(a.player.GetLoops(), 1);
    EXPECT_EQ(a.player.GetPreviousLoops(), 0);
    EXPECT_FALSE(StepAnimation(a.player));
    EXPECT_EQ(a.player.GetPreviousLoops(), 1);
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
        // Set after the start, which writes a position of its own.
        AnimTestAccess::Position(a.player) = c.from;
        EXPECT_EQ(StepAnimation(a.player), c.wrapped) << c.backwards << " from " << c.from;
        EXPECT_EQ(a.player.GetPosition(), c.to) << c.backwards << " from " << c.from;
        EXPECT_EQ(a.player.GetLoops(), c.wrapped ? 1 : 0) << c.backwards << " from " << c.from;
        EXPECT_EQ(a.player.GetPreviousLoops(), 0);
    }
}

TEST(AnimPlayer, OnceAnimationsStopOnTheLastFrameAndKeepReporting)
{
    Anim a(2, 4);  // step 512
    StartAnimation(a.player, 1, false, false);
    EXPECT_FALSE(StepAnimation(a.player));  // 1536
    // 1536 + 512 is 2048, one past the last position, so it is held at 2047 and the frame stays 1.
    // Further steps report the end again and still add a loop, and the playing flag stays set.
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.GetPosition(), 2047);
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.GetLoops(), 2);
    EXPECT_TRUE(a.player.GetFlags() & ANIM_PLAYING);

    // Backwards once stops at 0.
    StartAnimation(a.player, 0, false, true);
    EXPECT_EQ(a.player.GetPosition(), 2047);
    EXPECT_EQ(a.player.GetFlags(), ANIM_PLAYING | ANIM_BACKWARDS);
    // 2047 goes to 1535, 1023 and 511; the fourth step would give -1 and is held at 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(StepAnimation(a.player));
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.GetPosition(), 0);

    // Backwards looping wraps to the end.
    StartAnimation(a.player, 0, true, true);
    AnimTestAccess::Position(a.player) = 100;
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.GetPosition(), 100 - 512 + 2048);

    // Time 0: step 0, a once-animation never ends.
    Anim still(8, 0);
    StartAnimation(still.player, 0, false, false);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(StepAnimation(still.player));
    EXPECT_EQ(still.player.GetPosition(), 0);
}

TEST(AnimPlayer, NothingToPlayReportsTheEnd)
{
    cAnimPlayer idle;
    EXPECT_TRUE(StepAnimation(idle));
    EXPECT_TRUE(StepAnimForwardLoop(idle));
    EXPECT_TRUE(StepAnimBackwardLoop(idle));
    EXPECT_TRUE(StepAnimForwardOnce(idle));
    StartAnimation(idle, 0, true, false);  // no description: nothing
    EXPECT_EQ(idle.GetFlags(), 0);

    Anim a(8, 40);
    StartAnimation(a.player, 0, true, false);
    // Without its image a started player stays where it is and reports the end.
    a.desc.image = nullptr;
    EXPECT_TRUE(StepAnimation(a.player));
    EXPECT_EQ(a.player.GetPosition(), 0);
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
        // Stale values on purpose: starting replaces the flags as a whole, so a flip has to be set
        // again after StartAnimation.
        AnimTestAccess::Flags(a.player) = ANIM_FLIP_X | ANIM_FLIP_Y | ANIM_LOOP | ANIM_BACKWARDS;
        AnimTestAccess::Loops(a.player) = 5;
        AnimTestAccess::PreviousLoops(a.player) = 4;
        StartAnimation(a.player, c.first, c.loop, c.backwards);
        EXPECT_EQ(a.player.GetPosition(), c.position) << c.first << c.loop << c.backwards << c.reversed;
        EXPECT_EQ(a.player.GetFlags(), c.flags) << c.first << c.loop << c.backwards << c.reversed;
        EXPECT_EQ(a.player.GetLoops(), 0);
        EXPECT_EQ(a.player.GetPreviousLoops(), 0);
    }
}

TEST(AnimPlayer, ReversedDescriptionsStartAtTheEnd)
{
    Anim a(8, 40);
    a.desc.reverse = 1;
    StartAnimation(a.player, 0, false, false);
    EXPECT_EQ(a.player.GetPosition(), 8191);
    // This is why a backwards start stands one below the end: 8192 >> 10 would be 8, a frame past
    // the last.
    EXPECT_EQ(a.player.GetPosition() >> 10, 7);
    EXPECT_TRUE(a.player.GetFlags() & ANIM_BACKWARDS);
}

TEST(AnimPlayer, SwitchingDescriptionsKeepsTheFraction)
{
    Anim eight(8, 40), four(4, 20), none(0, 10);
    AnimTestAccess::Position(eight.player) = 4096;
    AnimTestAccess::Loops(eight.player) = 3;
    // The position is scaled by the new end over the old: 4096 of 8192 is half, so 2048 of 4096.
    SetAnimationDesc(eight.player, &four.desc, false);
    EXPECT_EQ(eight.player.GetPosition(), 2048);
    EXPECT_EQ(eight.player.GetLoops(), 3);
    EXPECT_EQ(eight.player.GetEnd(), 4096);

    // A product beyond 32 bits stays exact.
    cAnimDesc many;
    many.frames = 60000;
    many.image = eight.image.get();
    AnimTestAccess::Position(eight.player) = 4000;
    // The new end is 61440000, and 4000 times that is far more than 32 bits hold, so the product
    // needs a wider type before the division by 4096.
    SetAnimationDesc(eight.player, &many, false);
    EXPECT_EQ(eight.player.GetPosition(), 60000 * 4000 / 4);

    // From a description without frames nothing divides by zero.
    AnimTestAccess::Position(none.player) = 77;
    SetAnimationDesc(none.player, &four.desc, false);
    EXPECT_EQ(none.player.GetPosition(), 0);

    // With restart, loops clear and the position stays.
    AnimTestAccess::Position(eight.player) = 1234;
    SetAnimationDesc(eight.player, &four.desc, true);
    EXPECT_EQ(eight.player.GetPosition(), 1234);
    EXPECT_EQ(eight.player.GetLoops(), 0);
    SetAnimationDesc(eight.player, nullptr, false);
    EXPECT_EQ(eight.player.GetDesc(), nullptr);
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
    AnimTestAccess::Flags(a.player) = ANIM_FLIP_X | ANIM_FLIP_Y;
    AnimTestAccess::ScaleX(a.player) = 2.0f;
    AnimTestAccess::ScaleY(a.player) = 0.5f;
    GetFrameGeometry(a.player, size, offset, boxAt, boxSize, false);
    // Mirroring swaps the margins on both sides of the box. The sprite reaches 22 and the box 4, a
    // margin of 18, so the offset is -8 - 18 + 1 = -25, then -50 with the scale. In y it is -28 -
    // 4 + 2 = -30, then -15.
    EXPECT_EQ(offset.x, float(-8 - (-10 + 32 - (-8 + 12)) + 1) * 2);
    EXPECT_EQ(offset.y, float(-28 - (-30 + 32 - (-28 + 26)) + 2) * 0.5f);
    EXPECT_EQ(size.x, 64.0f);
    EXPECT_EQ(boxAt.x, -8.0f);  // the box is scaled only when asked
    GetFrameGeometry(a.player, size, offset, boxAt, boxSize, true);
    EXPECT_EQ(boxAt.x, -16.0f);
    EXPECT_EQ(boxSize.y, 13.0f);

    cAnimPlayer empty;
    vec2 untouched{5, 5};
    // Without a description the outputs aren't written, so a caller that may have none must fill
    // them beforehand.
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
    cache.SetLoader([](const char* name) -> Orvo::Image* {
        return std::string(name) == "data\\hero\\run.png" ? WorldTest::SizedImage(16, 96).release() : nullptr;
    });
    gImageCache = &cache;
    cAnimDesc run, jump, still;
    ReadAnimDesc(dir.File("anim.ini"), "run", run);
    ReadAnimDesc(dir.File("anim.ini"), "jump", jump);
    ReadAnimDesc(dir.File("anim.ini"), "still", still);
    // Cleared before the first ASSERT, so a failure can't leave the global pointing at this local
    // cache.
    gImageCache = nullptr;
    ASSERT_NE(run.image, nullptr);
    EXPECT_EQ(run.frames, 6);  // from the section "default"
    // Reading a description also sets the rows of the cached image to its frame count.
    EXPECT_EQ(run.image->celRows, 6);
    // 405 is stored as its tenth, with the fraction cut off.
    EXPECT_EQ(run.time, 40);
    EXPECT_EQ(run.sprx, -12);
    EXPECT_EQ(run.flip_dx, 3);
    EXPECT_EQ(run.bbxs, 20);
    // Given in neither section, so 0; bbxs above came from the default one.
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
