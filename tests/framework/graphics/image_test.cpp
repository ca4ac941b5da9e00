/*
 * Checks the base Image class and its animation data without real pixels. A subclass overrides
 * FillRect to store what it gets, so outlines and scan lines, which the base class breaks down
 * into fills, can be read back as rectangles. Other tests cover the cel sizes, what a copy takes
 * along, and how an animation works out its frame order and delays. The last one draws through a
 * Graphics made by the image itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"

using namespace Orvo;

namespace {

// Records the fills the base operations make.
class RecordingImage : public Image {
public:
    // The base class reaches this override by virtual call. Rectangle and mode are pushed
    // together, so equal indices in the two vectors belong to one fill; the colour is dropped.
    void FillRect(const Rect& rect, const Color&, int drawMode) override {
        fills.push_back(rect);
        modes.push_back(drawMode);
    }
    std::vector<Rect> fills;
    std::vector<int> modes;
};

}  // namespace

// Rows and columns start at 1, so the full width of 64 is one cel. 96 / 3 gives 32, and 10 / 3
// gives 3, which leaves the last pixel column outside every cel.
TEST(Image, CelSizesUseIntegerDivision) {
    Image image;
    image.width = 64;
    image.height = 96;
    image.celRows = 3;
    EXPECT_EQ(image.GetCelWidth(), 64);
    EXPECT_EQ(image.GetCelHeight(), 32);
    image.width = 10;
    image.celColumns = 3;
    EXPECT_EQ(image.GetCelWidth(), 3);
}

TEST(Image, CopyTakesSizeGridAndDeepAnimationButNotPathOrDrawn) {
    Image a;
    a.width = 5;
    a.height = 7;
    a.celRows = 2;
    a.celColumns = 3;
    a.filePath = "pic.png";
    a.drawn = true;
    a.animation = std::make_unique<ImageAnimation>();
    a.animation->frameMap = {0, 1};
    a.animation->perFrameDelays = {4};

    Image b(a);
    EXPECT_EQ(b.width, 5);
    EXPECT_EQ(b.height, 7);
    EXPECT_EQ(b.celRows, 2);
    EXPECT_EQ(b.celColumns, 3);
    EXPECT_TRUE(b.filePath.empty());
    EXPECT_FALSE(b.drawn);
    ASSERT_TRUE(b.animation);
    EXPECT_NE(b.animation.get(), a.animation.get());
    // Changing the original after the copy shows that the two share no frame map.
    a.animation->frameMap.push_back(9);
    EXPECT_EQ(b.animation->frameMap, (std::vector<int>{0, 1}));
    EXPECT_EQ(b.animation->perFrameDelays, (std::vector<int>{4}));

    Image c;
    c.CopyAttributes(&a);
    EXPECT_EQ(c.celRows, 2);
    EXPECT_EQ(c.celColumns, 3);
    ASSERT_TRUE(c.animation);
    EXPECT_EQ(c.animation->frameMap.size(), 3u);
    // Gives c an animation once more, so that the copy from an image without one has something to
    // clear.
    c.CopyAttributes(&b);
    Image none;
    c.CopyAttributes(&none);
    EXPECT_FALSE(c.animation);
}

TEST(Image, DrawRectStrokes) {
    RecordingImage image;
    // Width 4 and height 5 span 5 x 6 pixels. Top and bottom are 5 wide, at rows 3 and 3 + 5 = 8.
    // The sides start one row lower and are 5 - 1 = 4 high, so no corner is filled twice, which
    // would show with a translucent colour.
    image.DrawRect(Rect(2, 3, 4, 5), Color::White, 1);
    ASSERT_EQ(image.fills.size(), 4u);
    EXPECT_EQ(image.fills[0], Rect(2, 3, 5, 1));
    EXPECT_EQ(image.fills[1], Rect(2, 8, 5, 1));
    EXPECT_EQ(image.fills[2], Rect(2, 4, 1, 4));
    EXPECT_EQ(image.fills[3], Rect(6, 4, 1, 4));
    EXPECT_EQ(image.modes, (std::vector<int>{1, 1, 1, 1}));

    // A zero-size rectangle fills its pixel twice; the vertical strokes have
    // height -1.
    RecordingImage dot;
    dot.DrawRect(Rect(7, 9, 0, 0), Color::White, 0);
    ASSERT_EQ(dot.fills.size(), 4u);
    EXPECT_EQ(dot.fills[0], Rect(7, 9, 1, 1));
    EXPECT_EQ(dot.fills[1], Rect(7, 9, 1, 1));
    EXPECT_EQ(dot.fills[2].mHeight, -1);
    EXPECT_EQ(dot.fills[3].mHeight, -1);
}

TEST(Image, FillScanLinesIsOneRowPerSpan) {
    RecordingImage image;
    // A span holds row, start column and width, in that order. A negative start passes through, as
    // no clipping happens at this level.
    const ScanSpan spans[2] = {{4, 1, 3}, {5, -2, 7}};
    image.FillScanLines(spans, 2, Color::Black, 0);
    ASSERT_EQ(image.fills.size(), 2u);
    EXPECT_EQ(image.fills[0], Rect(1, 4, 3, 1));
    EXPECT_EQ(image.fills[1], Rect(-2, 5, 7, 1));
}

TEST(Image, BaseOperationsDoNothing) {
    // The shared empty image is every null destination's sink, so tests run
    // before this one may have drawn into it.
    EmptyImage.drawn = false;
    Image image;
    EXPECT_FALSE(image.PolyFill(nullptr, 0, nullptr, Color::White, 0, 0, 0, false));
    image.Blt(&EmptyImage, 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_FALSE(EmptyImage.drawn);
    EXPECT_EQ(EmptyImage.GetWidth(), 0);
    EXPECT_EQ(EmptyImage.GetHeight(), 0);
}

TEST(ImageAnimation, SetPerFrameDelayGrowsWithZeros) {
    ImageAnimation anim;
    // The delay comes first and the frame index second. The zeros that fill the gap count as
    // unset: Compute later replaces them with the general frame delay.
    anim.SetPerFrameDelay(5, 2);
    EXPECT_EQ(anim.perFrameDelays, (std::vector<int>{0, 0, 5}));
    anim.SetPerFrameDelay(3, 0);
    EXPECT_EQ(anim.perFrameDelays, (std::vector<int>{3, 0, 5}));
}

TEST(ImageAnimation, ComputePingPong) {
    ImageAnimation one;
    one.kind = ImageAnimation::PING_PONG;
    one.Compute(1, 0, 0);
    EXPECT_TRUE(one.frameMap.empty());
    EXPECT_EQ(one.celCount, 1);
    EXPECT_EQ(one.totalTime, 1);

    ImageAnimation two;
    two.kind = ImageAnimation::PING_PONG;
    two.Compute(2, 0, 0);
    EXPECT_EQ(two.frameMap, (std::vector<int>{0, 1}));

    ImageAnimation four;
    four.kind = ImageAnimation::PING_PONG;
    four.frameDelay = 3;
    four.Compute(4, 0, 0);
    // The way back leaves out both ends, so neither the first nor the last cel shows twice in a
    // row. Four cels give 4 + 2 = 6 frames, and at 3 each the total is 18.
    EXPECT_EQ(four.frameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(four.celCount, 6);
    EXPECT_EQ(four.totalTime, 18);
}

TEST(ImageAnimation, ComputeDelays) {
    ImageAnimation anim;
    anim.kind = ImageAnimation::LOOP;
    anim.frameDelay = 2;
    anim.perFrameDelays = {0, 5};
    // The list grows to three frames and its zero is filled in: 2 + 5 + 2 = 9. A begin or end
    // delay of 0 means that none is given.
    anim.Compute(3, 0, 0);
    EXPECT_EQ(anim.perFrameDelays, (std::vector<int>{2, 5, 2}));
    EXPECT_EQ(anim.totalTime, 9);

    ImageAnimation begin;
    begin.frameDelay = 2;
    begin.perFrameDelays = {0, 5};
    // The begin delay replaces that of the first frame, so the total is 7 + 5 + 2 = 14.
    begin.Compute(3, 7, 0);
    EXPECT_EQ(begin.perFrameDelays, (std::vector<int>{7, 5, 2}));
    EXPECT_EQ(begin.totalTime, 14);

    ImageAnimation ends;
    ends.frameDelay = 0;  // becomes 1
    // A cel count of 0 is raised to 1, and the end delay then replaces the delay of that single
    // frame.
    ends.Compute(0, 0, 4);
    EXPECT_EQ(ends.frameDelay, 1);
    EXPECT_EQ(ends.celCount, 1);
    EXPECT_EQ(ends.perFrameDelays, (std::vector<int>{4}));
    EXPECT_EQ(ends.totalTime, 4);

    // A frame map sets the frame count, and is cut to it.
    ImageAnimation mapped;
    mapped.frameMap = {3, 1, 2};
    mapped.frameDelay = 10;
    // The map has three entries, so the 8 passed in does not count. The end delay goes to the last
    // mapped frame: 10 + 10 + 6 = 26.
    mapped.Compute(8, 0, 6);
    EXPECT_EQ(mapped.celCount, 3);
    EXPECT_EQ(mapped.perFrameDelays, (std::vector<int>{10, 10, 6}));
    EXPECT_EQ(mapped.totalTime, 26);
}

TEST(Image, CreateGraphicsDrawsIntoTheImage) {
    RecordingImage image;
    // The size has to be set before CreateGraphics, or the clip would be empty and the fill would
    // never arrive. The caller owns the returned Graphics.
    image.width = 10;
    image.height = 10;
    std::unique_ptr<Graphics> g(image.CreateGraphics());
    g->SetColor(Color(1, 2, 3, 255));
    g->FillRect(2, 3, 4, 5);
    ASSERT_EQ(image.fills.size(), 1u);
    EXPECT_EQ(image.fills[0], Rect(2, 3, 4, 5));
}
