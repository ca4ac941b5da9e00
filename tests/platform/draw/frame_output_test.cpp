// Frames put into a kept output picture: every output pixel equals the
// nearest frame pixel (through a deferred stretch where there is one), bars
// are black, and a frame that changes a little draws and reports only the
// rectangles its drawing marked as changed. Each Show is followed by the
// frame forgetting its changes, as a present does.
#include "platform/draw/frame_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// An output picture with memory of its own.
struct Output {
    Output(int w, int h, const PixelFormat& f)
        : pixels(size_t(w) * size_t(h) * size_t(f.BytesPerPixel()), 0x5A), width(w), height(h), format(f)
    {
    }
    OutputPicture Picture() { return {pixels.data(), width * format.BytesPerPixel(), width, height, format}; }
    uint32_t ArgbAt(int x, int y) const
    {
        uint32_t p = 0;
        std::memcpy(&p, pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * format.BytesPerPixel(),
                    size_t(format.BytesPerPixel()));
        return format.ToArgb(p);
    }
    std::vector<uint8_t> pixels;
    int width, height;
    PixelFormat format;
};

// What the output must show at (x, y), worked out from the surface alone.
uint32_t Expected(const Surface& frame, const Output& out, int x, int y)
{
    const SurfaceRect d = FrameOutput::Placement(frame.Width(), frame.Height(), out.width, out.height);
    if (x < d.left || x >= d.right || y < d.top || y >= d.bottom)
        return out.format.ToArgb(out.format.FromArgb(0xFF000000u));
    const int fx = int(int64_t(x - d.left) * frame.Width() / d.Width());
    const int fy = int(int64_t(y - d.top) * frame.Height() / d.Height());
    return out.format.ToArgb(out.format.FromArgb(frame.Format().ToArgb(frame.PixelAt(fx, fy))));
}

void ExpectShows(const Surface& frame, const Output& out)
{
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            ASSERT_EQ(out.ArgbAt(x, y), Expected(frame, out, x, y)) << "at " << x << "," << y;
}

void Fill(Surface& s, const SurfaceRect& r, uint32_t argb) { ASSERT_EQ(s.ColorFill(&r, s.Format().FromArgb(argb)), 0); }

// A frame with something in every part: a gradient of small rectangles.
void Paint(Surface& s)
{
    for (int y = 0; y < s.Height(); y += 4)
        for (int x = 0; x < s.Width(); x += 4)
            Fill(s, {x, y, std::min(x + 4, s.Width()), std::min(y + 4, s.Height())},
                 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 7) << 8 | uint32_t((x + y) * 3 & 0xFF));
}

bool Inside(const SurfaceRect& outer, int x, int y)
{
    return x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom;
}

// The rectangles drawn span exactly |expected|: together they reach its every
// edge and none reaches past it.
void ExpectDrawnSpan(const std::vector<SurfaceRect>& drawn, const SurfaceRect& expected)
{
    ASSERT_FALSE(drawn.empty());
    SurfaceRect span = drawn[0];
    for (const SurfaceRect& r : drawn)
        span = {std::min(span.left, r.left), std::min(span.top, r.top), std::max(span.right, r.right),
                std::max(span.bottom, r.bottom)};
    EXPECT_EQ(span.left, expected.left);
    EXPECT_EQ(span.top, expected.top);
    EXPECT_EQ(span.right, expected.right);
    EXPECT_EQ(span.bottom, expected.bottom);
}

}  // namespace

TEST(FrameOutput, PlacementFillsOrKeepsTheAspectCentred)
{
    struct Case {
        int fw, fh, ow, oh;
        SurfaceRect expected;
    };
    const Case cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},
        {800, 600, 1920, 1080, {240, 0, 1680, 1080}},
        {800, 600, 800, 1000, {0, 200, 800, 800}},
        {0, 0, 64, 48, {0, 0, 64, 48}},
    };
    for (const Case& c : cases) {
        const SurfaceRect r = FrameOutput::Placement(c.fw, c.fh, c.ow, c.oh);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(FrameOutput, AChangedFrameDrawsOnlyAroundItsChangesAndShowsWhatAWholeDrawShows)
{
    struct Case {
        const char* what;
        int fw, fh;
        PixelFormat frameFormat;
        int ow, oh;
        PixelFormat outputFormat;
        bool stretched;  // the frame holds a deferred stretch of a picture
        // The change between the two frames and a pixel of the output that
        // must lie in a drawn rectangle (-1: nothing changes).
        std::function<void(Surface& frame, Surface& picture)> change;
        int seenX, seenY;
        // The change is a new stretch: it marks all of its rectangle.
        bool restretched = false;
    };
    const auto none = [](Surface&, Surface&) {};
    const Case cases[] = {
        {"nothing changes", 40, 30, PixelFormat::Xrgb8888(), 40, 30, PixelFormat::Xrgb8888(), false, none, -1, -1},
        {"one pixel", 40, 30, PixelFormat::Xrgb8888(), 40, 30, PixelFormat::Xrgb8888(), false,
         [](Surface& f, Surface&) { Fill(f, {17, 9, 18, 10}, 0xFFFFFFFF); }, 17, 9},
        {"two far corners", 40, 30, PixelFormat::Xrgb8888(), 40, 30, PixelFormat::Xrgb8888(), false,
         [](Surface& f, Surface&) {
             Fill(f, {0, 0, 2, 2}, 0xFFFFFFFF);
             Fill(f, {38, 28, 40, 30}, 0xFF00FF00);
         },
         39, 29},
        {"scaled up between bars", 40, 30, PixelFormat::Xrgb8888(), 100, 60, PixelFormat::Xrgb8888(), false,
         [](Surface& f, Surface&) { Fill(f, {5, 5, 6, 6}, 0xFFFFFFFF); }, 20, 10},
        // Nine output pixels to five frame pixels: runs of one and two.
        {"enlarged by nine fifths between bars", 40, 30, PixelFormat::Xrgb8888(), 100, 54, PixelFormat::Xrgb8888(),
         false, [](Surface& f, Surface&) { Fill(f, {5, 5, 6, 6}, 0xFFFFFFFF); }, 14 + 9, 9},
        {"a stretch enlarged again by nine fifths", 60, 34, PixelFormat::Xrgb8888(), 108, 62,
         PixelFormat::Xrgb8888(), true,
         [](Surface& f, Surface& p) {
             Fill(p, {3, 3, 4, 4}, 0xFFFFFFFF);
             const SurfaceRect to{10, 2, 50, 32};
             ASSERT_EQ(f.Blt(&to, &p, nullptr, 0), 0);
         },
         30, 16, true},
        {"scaled down", 40, 30, PixelFormat::Xrgb8888(), 20, 15, PixelFormat::Xrgb8888(), false,
         [](Surface& f, Surface&) { Fill(f, {10, 10, 14, 14}, 0xFFFFFFFF); }, 6, 6},
        {"16-bit frame into a 32-bit output", 40, 30, PixelFormat::Rgb565(), 40, 30, PixelFormat::Xrgb8888(),
         false, [](Surface& f, Surface&) { Fill(f, {3, 4, 9, 5}, 0xFFF0F0F0); }, 5, 4},
        {"a stretched picture changes", 60, 34, PixelFormat::Xrgb8888(), 60, 34, PixelFormat::Xrgb8888(), true,
         [](Surface& f, Surface& p) {
             Fill(p, {3, 3, 4, 4}, 0xFFFFFFFF);
             const SurfaceRect to{10, 2, 50, 32};
             ASSERT_EQ(f.Blt(&to, &p, nullptr, 0), 0);
         },
         10 + 6, 2 + 6, true},
        // A lent picture (the frame's source read where it lies) with one
        // part named as changed: only where that part shows is drawn.
        {"a part of a lent picture named as changed", 60, 34, PixelFormat::Xrgb8888(), 60, 34,
         PixelFormat::Xrgb8888(), true,
         [](Surface& f, Surface& p) {
             const SurfaceRect part{3, 3, 4, 4};
             Fill(p, part, 0xFFFFFFFF);
             ChangedRegion parts;
             parts.Add(part);
             ASSERT_EQ(f.StretchLent({10, 2, 50, 32}, p, parts), 0);
             ASSERT_TRUE(f.PictureLent());
         },
         10 + 6, 2 + 6},
        {"the bar beside a stretch changes", 60, 34, PixelFormat::Xrgb8888(), 120, 68, PixelFormat::Xrgb8888(),
         true, [](Surface& f, Surface&) { Fill(f, {1, 1, 3, 3}, 0xFFFF0000); }, 3, 3},
        // Drawing into the stretch makes a part of it current (a cursor):
        // only there is drawn.
        {"a part of a stretch made current", 60, 34, PixelFormat::Xrgb8888(), 120, 68, PixelFormat::Xrgb8888(),
         true, [](Surface& f, Surface&) { Fill(f, {20, 10, 24, 13}, 0xFF00FFFF); }, 2 * 20, 2 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface frame(c.fw, c.fh, c.frameFormat);
        Surface picture(20, 15, c.frameFormat);
        Paint(frame);
        Paint(picture);
        if (c.stretched) {
            frame.AllowDeferredStretch(true);
            const SurfaceRect to{10, 2, 50, 32};
            ASSERT_EQ(frame.Blt(&to, &picture, nullptr, 0), 0);
            ASSERT_NE(frame.Deferred(), nullptr);
        }
        FrameOutput kept;
        Output out(c.ow, c.oh, c.outputFormat);
        std::vector<SurfaceRect> drawn;
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        ASSERT_EQ(drawn.size(), 1u) << "the first frame draws the whole output";
        ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
        frame.ForgetChanged();

        c.change(frame, picture);
        const Output before = out;
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
        // Only the drawn rectangles were written, and they are small.
        int64_t area = 0;
        for (const SurfaceRect& r : drawn)
            area += int64_t(r.Width()) * r.Height();
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const bool inDrawn = std::any_of(drawn.begin(), drawn.end(),
                                                 [&](const SurfaceRect& r) { return Inside(r, x, y); });
                if (!inDrawn) {
                    ASSERT_EQ(out.ArgbAt(x, y), before.ArgbAt(x, y)) << "written outside: " << x << "," << y;
                }
            }
        if (c.seenX < 0) {
            EXPECT_TRUE(drawn.empty());
        } else {
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                    [&](const SurfaceRect& r) { return Inside(r, c.seenX, c.seenY); }));
            // A stretch blit marks the whole of its rectangle (it wrote
            // there), the bars beside it stay; other changes are small.
            if (c.restretched)
                EXPECT_LT(area, int64_t(out.width) * out.height) << "the bars were drawn again";
            else
                EXPECT_LT(area * 4, int64_t(out.width) * out.height) << "draws a quarter of the output or more";
        }

        // A fresh output shows the same picture as the kept one.
        FrameOutput fresh;
        Output whole(c.ow, c.oh, c.outputFormat);
        ASSERT_TRUE(fresh.Show(FrameView::Of(frame), whole.Picture(), drawn));
        EXPECT_EQ(whole.pixels, out.pixels);
    }
}

// A part marked as changed but drawn again with the pixels it had reaches
// the output only where its pixels differ.
TEST(FrameOutput, APartDrawnAgainSendsOnlyThePixelsThatDiffer)
{
    struct Case {
        const char* what;
        int ow, oh;  // the output's size (the frame is 40 x 30)
        std::function<void(Surface&)> change;
        SurfaceRect expected;  // what the output rectangles drawn span; empty: none
    };
    const Case cases[] = {
        {"the whole frame drawn again alike", 40, 30, [](Surface& f) { Paint(f); }, {0, 0, 0, 0}},
        {"a box drawn again with one pixel new", 40, 30,
         [](Surface& f) {
             Paint(f);
             Fill(f, {21, 13, 22, 14}, 0xFFFFFFFF);
         },
         {21, 13, 22, 14}},
        {"the frame drawn again with two pixels new far apart", 40, 30,
         [](Surface& f) {
             Paint(f);
             Fill(f, {2, 7, 3, 8}, 0xFFFFFFFF);
             Fill(f, {37, 9, 38, 10}, 0xFFFFFFFF);
         },
         {2, 7, 38, 10}},
        {"scaled twice between no bars", 80, 60,
         [](Surface& f) {
             Paint(f);
             Fill(f, {21, 13, 22, 14}, 0xFFFFFFFF);
         },
         {42, 26, 44, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface frame(40, 30, PixelFormat::Xrgb8888());
        Paint(frame);
        FrameOutput kept;
        Output out(c.ow, c.oh, PixelFormat::Xrgb8888());
        std::vector<SurfaceRect> drawn;
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        frame.ForgetChanged();

        c.change(frame);
        ASSERT_FALSE(frame.Changed().Rects().empty());
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
        // The frame kept as shown is this one (in an output of its own size
        // it is taken back from the output).
        EXPECT_EQ(std::memcmp(kept.Shown().pixels.data(), frame.Pixels(), size_t(frame.Pitch()) * 30), 0);
        if (IsEmpty(c.expected)) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        // The rectangles drawn lie inside the expected span and reach its
        // every edge: each differing pixel was drawn, nothing around it.
        for (const SurfaceRect& r : drawn)
            EXPECT_TRUE(Inside(c.expected, r.left, r.top) && Inside(c.expected, r.right - 1, r.bottom - 1));
        ExpectDrawnSpan(drawn, c.expected);
    }
}

// The differing span of a row is found exactly wherever it starts and ends:
// rows of many widths (in 4- and 2-byte pixels, across the widths the
// comparison steps by), one pixel or two changed at every place, in a part
// marked changed that is the whole row.
TEST(FrameOutput, ARowsDifferingSpanIsFoundExactlyAtEveryPlace)
{
    for (const PixelFormat& format : {PixelFormat::Xrgb8888(), PixelFormat::Rgb565()}) {
        for (const int width : {1, 2, 7, 8, 9, 16, 17, 31, 33, 64, 65, 80}) {
            for (int first = 0; first < width; ++first) {
                for (const int last : {first, width - 1}) {
                    SCOPED_TRACE(std::to_string(format.bitCount) + " bits, width " + std::to_string(width) +
                                 ", pixels " + std::to_string(first) + " and " + std::to_string(last));
                    Surface frame(width, 3, format);
                    Paint(frame);
                    FrameOutput kept;
                    Output out(width, 3, format);
                    std::vector<SurfaceRect> drawn;
                    ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
                    frame.ForgetChanged();
                    Fill(frame, {first, 1, first + 1, 2}, 0xFFFFFFFF);
                    Fill(frame, {last, 1, last + 1, 2}, 0xFFFFFFFF);
                    Fill(frame, {0, 0, width, 3}, 0);  // marks all of it changed
                    Paint(frame);
                    Fill(frame, {first, 1, first + 1, 2}, 0xFFFFFFFF);
                    Fill(frame, {last, 1, last + 1, 2}, 0xFFFFFFFF);
                    ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
                    ASSERT_EQ(drawn.size(), 1u);
                    EXPECT_EQ(drawn[0].left, first);
                    EXPECT_EQ(drawn[0].right, last + 1);
                    EXPECT_EQ(drawn[0].top, 1);
                    EXPECT_EQ(drawn[0].bottom, 2);
                    ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
                }
            }
        }
    }
}

// What differs is sent as a few rectangles close around it, not one around
// all of it: in an output of the frame's size and in one twice as large.
TEST(FrameOutput, WhatDiffersIsSentAsAFewRectanglesCloseAroundIt)
{
    const auto dot = [](int x, int y) { return SurfaceRect{x, y, x + 1, y + 1}; };
    struct Case {
        const char* what;
        std::vector<SurfaceRect> changes;  // filled white on the painted frame
        // The frame rectangles sent; empty: not known exactly, but at
        // most mostPixels of the frame.
        std::vector<SurfaceRect> expected;
        int64_t mostPixels = 0;
        // The frame drawn again alike first in this many parts side by
        // side, each marked as changed (0: not drawn again).
        int repainted = 0;
    };
    std::vector<SurfaceRect> band, diagonal, scattered, inEveryStrip;
    for (int y = 50; y < 70; ++y)
        band.push_back({20 + y % 4, y, 150 + y % 4, y + 1});
    for (int i = 0; i < 120; ++i)
        diagonal.push_back(dot(40 + i, i));
    for (int y = 0; y < 120; y += 3)
        scattered.push_back(dot(y % 2 ? 2 : 190, y));
    for (int y = 0; y < 120; y += 2)
        for (int x = 5; x < 200; x += 25)
            inEveryStrip.push_back(dot(x + y % 4 * 5, y));
    const Case cases[] = {
        {"two pixels far apart", {dot(5, 5), dot(150, 100)}, {dot(5, 5), dot(150, 100)}},
        {"a block", {{30, 40, 50, 52}}, {{30, 40, 50, 52}}},
        {"a block and a pixel far below it", {{30, 40, 50, 52}, dot(31, 90)}, {{30, 40, 50, 52}, dot(31, 90)}},
        {"two blocks side by side in the same rows", {{10, 20, 14, 30}, {180, 20, 184, 30}},
         {{10, 20, 14, 30}, {180, 20, 184, 30}}},
        // All of it marked as changed (drawn again alike first): a row's
        // span is sent, each place below on its own.
        {"all drawn again, two pixels new in one row and a block below", {dot(15, 62), dot(180, 62), {30, 90, 50, 100}},
         {{15, 62, 181, 63}, {30, 90, 50, 100}}, 0, 1},
        // A wave's crest: rows one above the other, each a little further
        // right, sent as one rectangle.
        {"a band whose rows shift a little", band, {{20, 50, 153, 70}}, 0, 1},
        // Rows a fifth wider below: one rectangle around both would send a
        // tenth more pixels than they hold, so they go as two.
        {"a block over a wider one, all drawn again", {{20, 30, 120, 40}, {20, 40, 140, 50}},
         {{20, 30, 120, 40}, {20, 40, 140, 50}}, 0, 1},
        // One rectangle around it all would be 120 x 120 pixels.
        {"a diagonal line", diagonal, {}, 120 * 120 / 5, 1},
        // Far apart, too many to send one by one: merged into a few.
        {"single pixels in every third row, left and right by turns", scattered, {}, 200 * 120, 1},
        {"the same in each of eight parts drawn again", inEveryStrip, {}, 200 * 120, 8},
    };
    for (int scale : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (scale == 2 ? ", twice as large" : ""));
            Surface frame(200, 120, PixelFormat::Xrgb8888());
            Paint(frame);
            FrameOutput kept;
            Output out(200 * scale, 120 * scale, PixelFormat::Xrgb8888());
            std::vector<SurfaceRect> drawn;
            ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
            frame.ForgetChanged();

            Surface alike(200, 120, PixelFormat::Xrgb8888());
            Paint(alike);
            for (int i = 0; i < c.repainted; ++i) {
                const SurfaceRect strip{200 * i / c.repainted, 0, 200 * (i + 1) / c.repainted, 120};
                ASSERT_EQ(frame.Blt(&strip, &alike, &strip, 0), 0);
            }
            ASSERT_EQ(frame.Changed().Rects().size(), size_t(c.repainted));
            for (const SurfaceRect& r : c.changes)
                Fill(frame, r, 0xFFFFFFFF);
            const Output before = out;
            ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
            ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
            frame.ForgetChanged();
            // Nothing outside the rectangles sent was written, and every
            // changed pixel lies in one.
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    if (std::none_of(drawn.begin(), drawn.end(), [&](const SurfaceRect& r) { return Inside(r, x, y); })) {
                        ASSERT_EQ(out.ArgbAt(x, y), before.ArgbAt(x, y)) << "written outside: " << x << "," << y;
                    }
            int64_t area = 0;
            for (const SurfaceRect& r : drawn)
                area += int64_t(r.Width()) * r.Height();
            for (const SurfaceRect& ch : c.changes)
                EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const SurfaceRect& r) {
                    return Inside(r, ch.left * scale, ch.top * scale) &&
                           Inside(r, ch.right * scale - 1, ch.bottom * scale - 1);
                })) << "not sent: " << ch.left << "," << ch.top;
            if (!c.expected.empty()) {
                ASSERT_EQ(drawn.size(), c.expected.size());
                for (size_t i = 0; i < drawn.size(); ++i) {
                    EXPECT_EQ(drawn[i].left, c.expected[i].left * scale);
                    EXPECT_EQ(drawn[i].top, c.expected[i].top * scale);
                    EXPECT_EQ(drawn[i].right, c.expected[i].right * scale);
                    EXPECT_EQ(drawn[i].bottom, c.expected[i].bottom * scale);
                }
            } else {
                EXPECT_LE(area, c.mostPixels * scale * scale);
            }
            // However scattered the change, a few rectangles.
            EXPECT_LE(drawn.size(), 64u);

            // Shown again unchanged: nothing is sent.
            ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
            EXPECT_TRUE(drawn.empty());
        }
    }
}

// The same for a frame holding a stretch (full screen): its picture lent
// again or stretched again, its bars drawn again.
TEST(FrameOutput, AStretchDrawnAgainSendsOnlyThePixelsThatDiffer)
{
    const SurfaceRect to{10, 2, 50, 32};  // the 20 x 15 picture twice as large
    ChangedRegion allOfIt;
    allOfIt.Add({0, 0, 20, 15});
    struct Case {
        const char* what;
        std::function<void(Surface& frame, Surface& picture)> change;
        SurfaceRect expected;  // what the output rectangles drawn span (the output is 120 x 68); empty: none
    };
    const Case cases[] = {
        {"the picture lent again alike, all of it named as changed",
         [&](Surface& f, Surface& p) { ASSERT_EQ(f.StretchLent(to, p, allOfIt), 0); }, {0, 0, 0, 0}},
        {"the picture lent again with one pixel new",
         [&](Surface& f, Surface& p) {
             Fill(p, {3, 4, 4, 5}, 0xFFFFFFFF);
             ASSERT_EQ(f.StretchLent(to, p, allOfIt), 0);
         },
         {2 * (10 + 6), 2 * (2 + 8), 2 * (10 + 8), 2 * (2 + 10)}},
        {"the picture stretched again alike", [&](Surface& f, Surface& p) { ASSERT_EQ(f.Blt(&to, &p, nullptr, 0), 0); },
         {0, 0, 0, 0}},
        {"the bars drawn again with one pixel new",
         [&](Surface& f, Surface&) {
             const SurfaceRect block{56, 20, 60, 24};  // one colour
             ASSERT_EQ(f.ColorFill(&block, f.PixelAt(56, 20)), 0);
             Fill(f, {57, 21, 58, 22}, 0xFFFFFFFF);
         },
         {114, 42, 116, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface frame(60, 34, PixelFormat::Xrgb8888()), picture(20, 15, PixelFormat::Xrgb8888());
        frame.AllowDeferredStretch(true);
        Paint(frame);
        Paint(picture);
        ASSERT_EQ(frame.StretchLent(to, picture, ChangedRegion{}), 0);
        FrameOutput kept;
        Output out(120, 68, PixelFormat::Xrgb8888());
        std::vector<SurfaceRect> drawn;
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        frame.ForgetChanged();

        c.change(frame, picture);
        ASSERT_FALSE(frame.Changed().Rects().empty());
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
        if (IsEmpty(c.expected)) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ExpectDrawnSpan(drawn, c.expected);
    }
}

// An output that shows every frame pixel in the frame's layout holds what
// was shown: each frame is compared with it and drawn into it from the
// frame, and the frame kept for a repaint is read back from it when asked.
// After a run of changed frames (and a frame of another kind, drawn the
// other way, in the middle) the output shows the last one and the kept
// frame is its pixels.
TEST(FrameOutput, AnOutputShowingEveryFramePixelHoldsTheFrameShown)
{
    struct Case {
        const char* what;
        PixelFormat format;
        int ow, oh;
    };
    const Case cases[] = {
        {"its own size", PixelFormat::Xrgb8888(), 40, 30},
        {"enlarged between bars", PixelFormat::Xrgb8888(), 100, 60},
        {"its own width between bars above and below", PixelFormat::Xrgb8888(), 40, 38},
        {"enlarged by odd ratios, 16-bit", PixelFormat::Rgb565(), 73, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface frame(40, 30, c.format);
        Paint(frame);
        FrameOutput kept;
        Output out(c.ow, c.oh, c.format);
        std::vector<SurfaceRect> drawn;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            if (i == 3) {
                // A frame holding a stretch goes the kept copy's way; the
                // next frame without one comes back to the output's.
                Surface picture(20, 15, c.format);
                Paint(picture);
                frame.AllowDeferredStretch(true);
                const SurfaceRect to{i, 2, 30 + i, 27};
                ASSERT_EQ(frame.Blt(&to, &picture, nullptr, 0), 0);
            } else {
                frame.AllowDeferredStretch(false);
                Fill(frame, {3 * i, 2 * i, 3 * i + 7, 2 * i + 3}, 0xFF102030u * uint32_t(i + 1));
                Fill(frame, {39 - i, 29 - i, 40, 30}, 0xFFFFFFFFu);
            }
            ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
            frame.ForgetChanged();
            ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
        }
        const PresentedFrame& shown = kept.Shown();
        ASSERT_EQ(shown.width, 40);
        ASSERT_EQ(shown.height, 30);
        const size_t rowBytes = size_t(40) * size_t(c.format.BytesPerPixel());
        for (int y = 0; y < 30; ++y)
            ASSERT_EQ(std::memcmp(shown.pixels.data() + size_t(y) * size_t(shown.pitch),
                                  frame.Pixels() + size_t(y) * size_t(frame.Pitch()), rowBytes),
                      0)
                << "kept row " << y;
        // Drawn again whole from the kept frame, a new output shows it too.
        Output again(c.ow, c.oh, c.format);
        FrameOutput fresh;
        ASSERT_TRUE(fresh.Show(FrameView::Of(shown), again.Picture(), drawn));
        EXPECT_EQ(again.pixels, out.pixels);
    }
}

TEST(FrameOutput, InvalidateOrANewOutputDrawsAllAndBadInputIsRefused)
{
    Surface frame(16, 12, PixelFormat::Xrgb8888());
    Paint(frame);
    FrameOutput kept;
    Output out(16, 12, PixelFormat::Xrgb8888());
    std::vector<SurfaceRect> drawn;
    ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
    frame.ForgetChanged();
    ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
    EXPECT_TRUE(drawn.empty());
    kept.Invalidate();
    ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Width(), 16);
    Output other(32, 24, PixelFormat::Rgb565());
    ASSERT_TRUE(kept.Show(FrameView::Of(frame), other.Picture(), drawn));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Width(), 32);
    ExpectShows(frame, other);

    const std::vector<uint8_t> untouched = out.pixels;
    OutputPicture noFormat = out.Picture();
    noFormat.format = PixelFormat{24, 0xFF0000, 0xFF00, 0xFF};
    EXPECT_FALSE(kept.Show(FrameView::Of(frame), noFormat, drawn));
    FrameView empty = FrameView::Of(frame);
    empty.width = 0;
    EXPECT_FALSE(kept.Show(empty, out.Picture(), drawn));
    FrameView shortPitch = FrameView::Of(frame);
    shortPitch.pitch = 8;
    EXPECT_FALSE(kept.Show(shortPitch, out.Picture(), drawn));
    EXPECT_EQ(out.pixels, untouched);
}

// A display's presenter showing every present in an output through a frame
// output. One that asks first asks Draws and leaves out a frame that draws
// nothing, as a window that would otherwise wait for its display does.
struct OutputPresenter : Presenter {
    OutputPresenter(int width, int height, bool askFirst)
        : out(width, height, PixelFormat::Xrgb8888()), askFirst(askFirst)
    {
    }
    void Present(const Surface& s) override
    {
        const FrameView view = FrameView::Of(s);
        drew = !askFirst || kept.Draws(view, out.Picture());
        drawn.clear();
        shown = !drew || kept.Show(view, out.Picture(), drawn);
    }

    FrameOutput kept;
    Output out;
    bool askFirst;
    std::vector<SurfaceRect> drawn;
    bool drew = false, shown = false;
};

TEST(FrameOutput, AFlipChainsTwoBuffersShowEveryChangeOfEither)
{
    // A full-screen chain: the picture stretched into the back buffer, then
    // flipped; the two buffers' own pixels (the bars) take turns, and the
    // cursor-sized fills between flips go straight to the screen.
    auto presenter = std::make_shared<OutputPresenter>(60, 34, false);
    PrimarySurface screen(60, 34, PixelFormat::Xrgb8888(), true, presenter);
    Surface picture(20, 15, PixelFormat::Xrgb8888());
    Paint(picture);
    const SurfaceRect to{10, 2, 50, 32};
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        Fill(picture, {frame, 0, frame + 1, 1}, 0xFFFFFFFF);
        if (frame == 5)
            Fill(*screen.BackBuffer(), {0, 0, 4, 4}, 0xFF0000FF);  // a bar of one buffer only
        ASSERT_EQ(screen.BackBuffer()->Blt(&to, &picture, nullptr, 0), 0);
        ASSERT_EQ(screen.Flip(), 0);
        ASSERT_TRUE(presenter->shown);
        ASSERT_NO_FATAL_FAILURE(ExpectShows(screen, presenter->out));
        if (frame == 6) {
            Fill(screen, {54, 28, 58, 32}, 0xFF00FF00);  // on the screen itself
            ASSERT_NO_FATAL_FAILURE(ExpectShows(screen, presenter->out));
            ASSERT_EQ(presenter->drawn.size(), 1u);
            EXPECT_EQ(presenter->drawn[0].Width(), 4) << "only the fill is drawn";
        }
    }
}

TEST(FrameOutput, ACursorMovingOverAStretchDrawsOnlyItsOldAndNewPlaces)
{
    // The frame lent its picture again each time (as a flip chain's back
    // buffer is), a cursor drawn over the stretch at another place.
    Surface frame(60, 34, PixelFormat::Xrgb8888()), picture(20, 15, PixelFormat::Xrgb8888());
    frame.AllowDeferredStretch(true);
    Paint(frame);
    Paint(picture);
    const SurfaceRect to{10, 2, 50, 32};
    FrameOutput kept;
    Output out(120, 68, PixelFormat::Xrgb8888());
    std::vector<SurfaceRect> drawn;
    const SurfaceRect cursors[] = {{20, 10, 24, 13}, {30, 20, 33, 22}, {30, 20, 33, 22}, {12, 3, 14, 5},
                                   {20, 10, 24, 13}};  // back at the first place
    for (size_t i = 0; i < std::size(cursors); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(frame.StretchLent(to, picture, ChangedRegion{}), 0);
        Fill(frame, cursors[i], 0xFF00FFFF);
        ASSERT_EQ(frame.Deferred()->current.size(), 1u);
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        ASSERT_NO_FATAL_FAILURE(ExpectShows(frame, out));
        frame.ForgetChanged();
        if (i == 0)
            continue;
        if (std::memcmp(&cursors[i], &cursors[i - 1], sizeof cursors[i]) == 0) {
            EXPECT_TRUE(drawn.empty()) << "the cursor drawn again where it was";
            continue;
        }
        // Both places, twice as large in the output, and nothing else.
        int64_t area = 0;
        for (const SurfaceRect& r : drawn)
            area += int64_t(r.Width()) * r.Height();
        EXPECT_LE(area, 4 * (int64_t(cursors[i].Width()) * cursors[i].Height() +
                             int64_t(cursors[i - 1].Width()) * cursors[i - 1].Height()));
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const SurfaceRect& r) {
            return Inside(r, 2 * cursors[i].left, 2 * cursors[i].top);
        }));
    }
}

TEST(FrameOutput, AFlipChainLentItsFrameIsDrawnOnlyWhenAFlipChangesSomething)
{
    // The full-screen chain as the display drives it: the frame lent to the
    // back buffer's stretch with the parts drawn since the last present, a
    // cursor drawn over it or not, the chain flipped. The presenter asks
    // Draws first and leaves out a frame that draws nothing (as a window
    // that would otherwise wait for its display does): whatever it leaves
    // out, the output shows the screen after every flip.
    auto presenter = std::make_shared<OutputPresenter>(120, 68, true);
    PrimarySurface screen(60, 34, PixelFormat::Xrgb8888(), true, presenter);
    screen.BuffersAlike();
    Surface picture(20, 15, PixelFormat::Xrgb8888());
    Paint(picture);
    const uint32_t under = picture.Format().ToArgb(picture.PixelAt(5, 5));
    const SurfaceRect to{10, 2, 50, 32};
    const SurfaceRect cursor{20, 10, 24, 13};  // over picture pixels (5..6, 4..5)
    struct Step {
        const char* what;
        std::function<void()> draw;  // into the frame before it is lent
        bool withCursor;
        bool draws;  // whether the present draws anything
    };
    const Step steps[] = {
        {"the first frame", [] {}, false, true},
        {"the other buffer's first frame", [] {}, false, true},
        {"the same frame again", [] {}, false, false},
        {"a part of the frame new", [&] { Fill(picture, {4, 4, 8, 7}, 0xFFFFFFFF); }, false, true},
        {"the part put back as it was", [&] { Fill(picture, {4, 4, 8, 7}, under); }, false, true},
        {"the same frame once more", [] {}, false, false},
        {"the cursor drawn", [] {}, true, true},
        {"the cursor drawn again where it was", [] {}, true, true},
        {"the frame new under the cursor", [&] { Fill(picture, {3, 3, 9, 9}, 0xFF00FF00); }, true, true},
        {"the cursor gone", [] {}, false, true},
        {"the cursor gone from the other buffer", [] {}, false, true},
        {"the same frame without the cursor", [] {}, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.draw();
        Surface& back = *screen.BackBuffer();
        ASSERT_EQ(back.StretchLent(to, picture, picture.Changed()), 0);
        if (step.withCursor)
            Fill(back, cursor, 0xFF00FFFF);
        ASSERT_EQ(screen.Flip(), 0);
        picture.ForgetChanged();
        ASSERT_TRUE(presenter->shown);
        EXPECT_EQ(presenter->drew, step.draws);
        ASSERT_NO_FATAL_FAILURE(ExpectShows(screen, presenter->out));
    }
}

TEST(FrameOutput, AStretchAfterFramesWithoutOneShowsItsOwnPicture)
{
    // As a window switched to full screen and back shows them: a small
    // frame, a larger one (the memory the small one was kept in is kept for
    // a picture), that frame holding a stretch, a frame without one, and a
    // stretch of another picture and size. Each is taken whole into the
    // memory kept.
    Surface windowed(20, 15, PixelFormat::Xrgb8888()), frame(60, 34, PixelFormat::Xrgb8888());
    Paint(windowed);
    Paint(frame);
    Surface large(30, 20, PixelFormat::Xrgb8888()), small(20, 15, PixelFormat::Xrgb8888());
    Paint(large);
    Fill(small, {0, 0, 20, 15}, 0xFF203040);
    Fill(small, {2, 3, 9, 7}, 0xFFE0C0A0);
    FrameOutput kept;
    Output out(120, 68, PixelFormat::Xrgb8888());
    std::vector<SurfaceRect> drawn;
    const auto show = [&](Surface& shown) {
        ASSERT_TRUE(kept.Show(FrameView::Of(shown), out.Picture(), drawn));
        shown.ForgetChanged();
        ASSERT_NO_FATAL_FAILURE(ExpectShows(shown, out));
    };
    ASSERT_NO_FATAL_FAILURE(show(windowed));
    ASSERT_NO_FATAL_FAILURE(show(frame));
    frame.AllowDeferredStretch(true);
    ASSERT_EQ(frame.StretchLent({5, 2, 55, 32}, large, ChangedRegion{}), 0);
    ASSERT_NO_FATAL_FAILURE(show(frame));
    // Drawn over whole: no stretch any more.
    frame.AllowDeferredStretch(false);
    Fill(frame, {0, 0, 60, 34}, 0xFF000000);
    Fill(frame, {7, 7, 40, 20}, 0xFF808080);
    ASSERT_EQ(frame.Deferred(), nullptr);
    ASSERT_NO_FATAL_FAILURE(show(frame));
    frame.AllowDeferredStretch(true);
    ASSERT_EQ(frame.StretchLent({10, 2, 50, 32}, small, ChangedRegion{}), 0);
    ASSERT_NO_FATAL_FAILURE(show(frame));
    EXPECT_EQ(kept.Shown().stretch.picture.size(), size_t(20) * 15 * 4);
    EXPECT_EQ(kept.Shown().pixels.size(), size_t(frame.Pitch()) * 34);
}

TEST(FrameOutput, DrawsIsFalseOnlyForAFrameThatShowWouldLeaveOut)
{
    // A frame shown once, then views of it changed one way each: Draws says
    // whether Show writes anything; where it says no, Show leaves the output
    // as it is.
    Surface frame(60, 34, PixelFormat::Xrgb8888()), picture(20, 15, PixelFormat::Xrgb8888());
    frame.AllowDeferredStretch(true);
    Paint(frame);
    Paint(picture);
    ASSERT_EQ(frame.StretchLent({10, 2, 50, 32}, picture, ChangedRegion{}), 0);
    Fill(frame, {20, 10, 24, 13}, 0xFF00FFFF);  // a current part over the stretch
    const DeferredStretch shownStretch = *frame.Deferred();
    ChangedRegion none, some;
    some.Add({1, 1, 3, 3});
    struct Case {
        const char* what;
        std::function<void(FrameView& view, DeferredStretch& stretch, Output& out)> change;
        bool draws;
    };
    const Case cases[] = {
        {"nothing marked", [](FrameView&, DeferredStretch&, Output&) {}, false},
        {"a part marked", [&](FrameView& v, DeferredStretch&, Output&) { v.changed = &some; }, true},
        {"changes not told", [](FrameView& v, DeferredStretch&, Output&) { v.changed = nullptr; }, true},
        {"a part of the picture written", [](FrameView&, DeferredStretch& st, Output&) { st.changed.Add({0, 0, 2, 2}); },
         true},
        {"a current part gone", [](FrameView&, DeferredStretch& st, Output&) { st.current.clear(); }, true},
        {"a current part more",
         [](FrameView&, DeferredStretch& st, Output&) { st.current.push_back({30, 20, 33, 22}); }, true},
        {"the current part moved",
         [](FrameView&, DeferredStretch& st, Output&) { st.current.assign(1, {21, 10, 25, 13}); }, true},
        {"another output", [](FrameView&, DeferredStretch&, Output& out) { out = Output(100, 68, out.format); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameOutput kept;
        Output out(120, 68, PixelFormat::Xrgb8888());
        std::vector<SurfaceRect> drawn;
        ASSERT_TRUE(kept.Show(FrameView::Of(frame), out.Picture(), drawn));
        DeferredStretch stretch = shownStretch;
        stretch.changed.Clear();
        FrameView view = FrameView::Of(frame);
        view.changed = &none;
        view.stretch = &stretch;
        c.change(view, stretch, out);
        const std::vector<uint8_t> before = out.pixels;
        EXPECT_EQ(kept.Draws(view, out.Picture()), c.draws);
        if (c.draws)
            continue;
        ASSERT_TRUE(kept.Show(view, out.Picture(), drawn));
        EXPECT_TRUE(drawn.empty());
        EXPECT_EQ(out.pixels, before);
    }
}
