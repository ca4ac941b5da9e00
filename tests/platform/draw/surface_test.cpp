/*
 * Checks surfaces of raw pixel values in 16-bit and 32-bit layouts: conversion to and from ARGB,
 * locking, blitting, filling and presenting. Most tests write known values into a surface through
 * a lock, run an operation, read the pixels back in the same row order and compare plain vectors.
 * Colours are first converted to the layout under test, so the comparisons are between stored
 * values and not ARGB ones. The last two tests run the same steps on surfaces that may put off a
 * stretch and on ordinary ones, and expect both to show the same picture. A lock has to be
 * released before its surface can take part in a blit.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/draw/surface.hpp"

using namespace Platform;

namespace {

// Writes pixel values row by row through a lock.
void Fill(Surface& s, const std::vector<uint32_t>& values)
{
    // The vector must hold at least Width() * Height() values, since nothing here checks its size.
    // A failed ASSERT leaves only this helper, so the calling test carries on with whatever the
    // surface holds.
    SurfaceLock lock;
    ASSERT_EQ(s.Lock(lock), SurfaceCode::Ok);
    const int bpp = lock.format.BytesPerPixel();
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            // Values lie row after row without gaps, whereas rows in the surface are pitch bytes
            // apart. With 3 pixels of 2 bytes the pitch is 8, so row 1 starts at byte 8 and not at
            // byte 6.
            const uint32_t v = values[size_t(y * s.Width() + x)];
            uint8_t* p = lock.pixels + y * lock.pitch + x * bpp;
            // Bytes go in lowest first: 0x1234 is stored as 0x34, 0x12. Any layout that isn't 2
            // bytes wide is written as 4 bytes.
            if (bpp == 2) {
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
            } else {
                for (int i = 0; i < 4; ++i)
                    p[i] = uint8_t(v >> (8 * i));
            }
        }
    ASSERT_EQ(s.Unlock(), SurfaceCode::Ok);
}

// Returns stored values, not ARGB, in the order Fill takes them, so what was filled can be
// compared directly with what is read.
std::vector<uint32_t> Read(const Surface& s)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            out.push_back(s.PixelAt(x, y));
    return out;
}

// The first pixel is taken during the call, so it records what the frame showed when it was
// presented, even if the surface is drawn to afterwards.
struct CountingPresenter : Presenter {
    int presents = 0;
    uint32_t firstPixel = 0;
    void Present(const Surface& frame) override
    {
        ++presents;
        firstPixel = frame.PixelAt(0, 0);
    }
};

}  // namespace

TEST(PixelFormat, MasksGiveShiftsAndWidths)
{
    const PixelFormat f565 = PixelFormat::Rgb565();
    EXPECT_EQ(f565.RedShift(), 11);
    EXPECT_EQ(f565.RedBits(), 5);
    EXPECT_EQ(f565.GreenShift(), 5);
    EXPECT_EQ(f565.GreenBits(), 6);
    EXPECT_EQ(f565.BlueShift(), 0);
    EXPECT_EQ(f565.BlueBits(), 5);
    const PixelFormat f555 = PixelFormat::Rgb555();
    EXPECT_EQ(f555.RedShift(), 10);
    EXPECT_EQ(f555.GreenBits(), 5);
    const PixelFormat f32 = PixelFormat::Xrgb8888();
    EXPECT_EQ(f32.RedShift(), 16);
    EXPECT_EQ(f32.RedBits(), 8);
    // An empty mask has to give a width of zero.
    EXPECT_EQ(PixelFormat::MaskBits(0), 0);
}

TEST(PixelFormat, ConversionCutsAndRestoresChannels)
{
    // A channel keeps its high bits and moves to its mask: red 0xFF cut to 5 bits is 0x1F, and
    // shifted left by 11 it is 0xF800. Alpha plays no part, so 0x00FFFFFF still becomes full
    // white, and in the 32-bit layout the top byte comes out as zero.
    EXPECT_EQ(PixelFormat::Rgb565().FromArgb(0xFFFF0000), 0xF800u);
    EXPECT_EQ(PixelFormat::Rgb565().FromArgb(0x00FFFFFF), 0xFFFFu);
    EXPECT_EQ(PixelFormat::Rgb555().FromArgb(0xFF00FF00), 0x03E0u);
    EXPECT_EQ(PixelFormat::Xrgb8888().FromArgb(0x80123456), 0x00123456u);
    // Back to ARGB: opaque, low bits of each channel zero.
    EXPECT_EQ(PixelFormat::Rgb565().ToArgb(0xFFFF), 0xFFF8FCF8u);
    // 0x7C00 holds red 31, which returns as 31 * 8 = 0xF8. The low three bits stay zero instead of
    // being filled up to 0xFF.
    EXPECT_EQ(PixelFormat::Rgb555().ToArgb(0x7C00), 0xFFF80000u);
}

TEST(Surface, WholeFrameConversionMatchesThePixelByPixelOne)
{
    // Odd widths leave padding at the end of 16-bit rows; every bit pattern
    // of the low words turns up, and the kept buffer is reused and resized.
    std::vector<uint32_t> kept(3, 0xDEADBEEF);
    for (const PixelFormat& f : {PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Xrgb8888()}) {
        // At 16 bits a row of 7 pixels takes 14 bytes and is padded to 16, so a conversion that
        // ran straight through memory would go wrong from the second row on. The width of 300 has
        // no padding.
        for (int w : {1, 7, 300}) {
            const int h = 5;
            Surface s(w, h, f);
            std::vector<uint32_t> values(size_t(w * h));
            uint32_t seed = 12345;
            for (uint32_t& v : values) {
                // The unsigned product wraps modulo 2^32, which is well defined, and the fixed
                // seed makes every run use the same pixels.
                seed = seed * 1103515245u + 12345u;
                // A 16-bit pixel takes bits 8 to 23 of the generator, because the lowest bits of
                // such a sequence repeat after few steps.
                v = f.bitCount == 16 ? (seed >> 8) & 0xFFFF : seed;
            }
            Fill(s, values);
            SurfaceToArgb(s, kept);
            // Has to stop the test on a mismatch, as the loop below indexes both vectors by the
            // same count.
            ASSERT_EQ(kept.size(), values.size());
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(kept[i], f.ToArgb(values[i])) << f.bitCount << " bits, pixel " << i;
            EXPECT_EQ(SurfaceToArgb(s), kept);
        }
    }
    // An invalid surface must empty the buffer; otherwise the caller would go on showing the
    // previous picture.
    SurfaceToArgb(Surface(0, 0, PixelFormat::Rgb565()), kept);
    EXPECT_TRUE(kept.empty());
}

TEST(Surface, InvalidSizesAndLayoutsGiveAnInvalidSurface)
{
    EXPECT_FALSE(Surface(0, 4, PixelFormat::Rgb565()).IsValid());
    EXPECT_FALSE(Surface(4, -1, PixelFormat::Rgb565()).IsValid());
    EXPECT_FALSE(Surface(4, 4, PixelFormat{24, 0xFF0000, 0xFF00, 0xFF}).IsValid());
    // 2^20 by 2^20 pixels of 4 bytes are 2^42 bytes, far beyond what a 32-bit size can hold, so
    // the size must be refused and not wrap to a small allocation.
    EXPECT_FALSE(Surface(1 << 20, 1 << 20, PixelFormat::Xrgb8888()).IsValid());
    Surface bad(0, 0, PixelFormat::Rgb565());
    SurfaceLock lock;
    EXPECT_EQ(bad.Lock(lock), SurfaceCode::InvalidObject);
}

// Locks are counted: two locks and one unlock leave a count of 1, the second unlock frees the
// surface, and a third is reported as an error and not taken below zero.
TEST(Surface, NestedLocksShareOnePointerAndNeedAsManyUnlocks)
{
    Surface s(3, 2, PixelFormat::Rgb565());
    SurfaceLock a, b;
    ASSERT_EQ(s.Lock(a), SurfaceCode::Ok);
    ASSERT_EQ(s.Lock(b), SurfaceCode::Ok);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.pitch, 8);  // 3 pixels of 2 bytes, rows 4-byte aligned
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.format, PixelFormat::Rgb565());
    EXPECT_EQ(s.Unlock(), SurfaceCode::Ok);
    EXPECT_EQ(s.LockCount(), 1);
    EXPECT_EQ(s.Unlock(), SurfaceCode::Ok);
    EXPECT_EQ(s.Unlock(), SurfaceCode::NotLocked);
}

TEST(Surface, BlitsRefuseLockedSurfacesBadRectsAndMixedLayouts)
{
    Surface a(4, 4, PixelFormat::Rgb565()), b(4, 4, PixelFormat::Rgb565()), c(4, 4, PixelFormat::Xrgb8888());
    // Right and bottom are exclusive. The first rect ends at column 5 of a surface 4 wide; the
    // second has left equal to right and so covers no pixels. Both are refused outright, not
    // clipped or skipped.
    const SurfaceRect outside{2, 2, 5, 4};
    const SurfaceRect empty{1, 1, 1, 3};
    EXPECT_EQ(a.Blt(&outside, &b, nullptr, 0), SurfaceCode::InvalidRect);
    EXPECT_EQ(a.Blt(&empty, &b, nullptr, 0), SurfaceCode::InvalidRect);
    EXPECT_EQ(a.Blt(nullptr, &b, &outside, 0), SurfaceCode::InvalidRect);
    EXPECT_EQ(a.Blt(nullptr, &c, nullptr, 0), SurfaceCode::Unsupported);
    EXPECT_EQ(a.Blt(nullptr, nullptr, nullptr, 0), SurfaceCode::InvalidObject);
    // The key belongs to the source surface, and b has none set, so asking for a keyed copy is an
    // error and not a plain copy.
    EXPECT_EQ(a.Blt(nullptr, &b, nullptr, BltKeySrc), SurfaceCode::NoColorKey);
    SurfaceLock lock;
    b.Lock(lock);
    // A lock on either side blocks the blit, so the locked surface is tried first as the source
    // and then as the destination.
    EXPECT_EQ(a.Blt(nullptr, &b, nullptr, 0), SurfaceCode::SurfaceBusy);
    EXPECT_EQ(b.Blt(nullptr, &a, nullptr, 0), SurfaceCode::SurfaceBusy);
    b.Unlock();
    EXPECT_EQ(a.Blt(nullptr, &b, nullptr, BltWait), SurfaceCode::Ok);
}

// Same-size and stretched blits, with and without the source key, in both
// a 16-bit and the 32-bit layout.
class SurfaceBlitTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(SurfaceBlitTest, ColourKeyedCopySkipsKeyPixels)
{
    const PixelFormat f = GetParam();
    // The key goes through the same conversion as the pixels. An unconverted 0xFFFF00FF would
    // match no stored 16-bit value.
    const uint32_t key = f.FromArgb(0xFFFF00FF), red = f.FromArgb(0xFFFF0000), blue = f.FromArgb(0xFF0000FF);
    const uint32_t grey = f.FromArgb(0xFF808080);
    Surface src(2, 2, f), dst(4, 3, f);
    Fill(src, {red, key, key, blue});
    Fill(dst, std::vector<uint32_t>(12, grey));
    src.SetColorKey(key);
    // The rect is 2 by 2 like the source, so nothing is stretched: source (0, 0) lands on (1, 1)
    // and source (1, 1) on (2, 2).
    const SurfaceRect at{1, 1, 3, 3};
    ASSERT_EQ(dst.Blt(&at, &src, nullptr, BltKeySrc | BltWait), SurfaceCode::Ok);
    EXPECT_EQ(Read(dst), (std::vector<uint32_t>{grey, grey, grey, grey,  //
                                                grey, red, grey, grey,   //
                                                grey, grey, blue, grey}));
    // Without the flag the key pixels are copied too.
    ASSERT_EQ(dst.Blt(&at, &src, nullptr, 0), SurfaceCode::Ok);
    EXPECT_EQ(dst.PixelAt(2, 1), key);
}

TEST_P(SurfaceBlitTest, StretchTakesTheNearestSourcePixel)
{
    const PixelFormat f = GetParam();
    const uint32_t a = f.FromArgb(0xFF102030), b = f.FromArgb(0xFF405060), c = f.FromArgb(0xFF708090),
                   d = f.FromArgb(0xFFA0B0C0);
    Surface src(2, 2, f), dst(4, 4, f);
    Fill(src, {a, b, c, d});
    ASSERT_EQ(dst.Blt(nullptr, &src, nullptr, 0), SurfaceCode::Ok);
    // Doubling both sides turns each source pixel into a 2 by 2 block.
    EXPECT_EQ(Read(dst), (std::vector<uint32_t>{a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}));

    // Shrinking 4 -> 3 columns: destination x takes source x * 4 / 3.
    Surface row(4, 1, f), small(3, 1, f);
    Fill(row, {a, b, c, d});
    ASSERT_EQ(small.Blt(nullptr, &row, nullptr, 0), SurfaceCode::Ok);
    // Columns 0, 1 and 2 take sources 0, 4 / 3 = 1 and 8 / 3 = 2, rounded down, so d is dropped.
    EXPECT_EQ(Read(small), (std::vector<uint32_t>{a, b, c}));

    // A keyed stretch skips the key in every copy of it.
    Surface keyed(2, 1, f), wide(4, 1, f);
    Fill(keyed, {a, d});
    Fill(wide, {b, b, b, b});
    keyed.SetColorKey(d);
    ASSERT_EQ(wide.Blt(nullptr, &keyed, nullptr, BltKeySrc), SurfaceCode::Ok);
    EXPECT_EQ(Read(wide), (std::vector<uint32_t>{a, a, b, b}));

    // Stretched rows repeat the row above, keyed ones not: the key shows
    // each row's own background.
    Surface twoRows(4, 2, f);
    Fill(twoRows, {a, a, a, a, c, c, c, c});
    ASSERT_EQ(twoRows.Blt(nullptr, &keyed, nullptr, BltKeySrc), SurfaceCode::Ok);
    // Columns 2 and 3 come from the key pixel and keep their background, which is a in the first
    // row and c in the second. Copying the finished first row down would put a there instead of c.
    EXPECT_EQ(Read(twoRows), (std::vector<uint32_t>{a, a, a, a, a, a, c, c}));
}

TEST_P(SurfaceBlitTest, OverlappingCopyWithinOneSurfaceReadsTheOriginal)
{
    const PixelFormat f = GetParam();
    Surface s(4, 1, f);
    Fill(s, {1, 2, 3, 4});
    // The rects share columns 1 and 2. A plain left-to-right copy would read pixels it had just
    // overwritten and give 1, 1, 1, 1.
    const SurfaceRect from{0, 0, 3, 1}, to{1, 0, 4, 1};
    ASSERT_EQ(s.Blt(&to, &s, &from, 0), SurfaceCode::Ok);
    EXPECT_EQ(Read(s), (std::vector<uint32_t>{1, 1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SurfaceBlitTest,
                         ::testing::Values(PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Xrgb8888()),
                         [](const ::testing::TestParamInfo<PixelFormat>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores. Both 16-bit layouts have the same bit count, so the
                             // green mask tells them apart.
                             if (info.param.bitCount == 32)
                                 return std::string("x8r8g8b8");
                             return std::string(info.param.greenMask == 0x07E0 ? "r5g6b5" : "x1r5g5b5");
                         });

TEST(Surface, ColorFillCoversTheRectOnly)
{
    Surface s(3, 2, PixelFormat::Rgb565());
    // Covers columns 1 and 2 of row 0. The zeros expected elsewhere also rely on a new surface
    // starting out cleared.
    const SurfaceRect r{1, 0, 3, 1};
    ASSERT_EQ(s.ColorFill(&r, 0x1234), SurfaceCode::Ok);
    EXPECT_EQ(Read(s), (std::vector<uint32_t>{0, 0x1234, 0x1234, 0, 0, 0}));
}

TEST(PrimarySurface, BlitsFinalUnlocksAndFlipsPresent)
{
    auto presenter = std::make_shared<CountingPresenter>();
    PrimarySurface primary(2, 2, PixelFormat::Xrgb8888(), true, presenter);
    Surface frame(2, 2, PixelFormat::Xrgb8888());
    Fill(frame, {7, 7, 7, 7});
    ASSERT_EQ(primary.Blt(nullptr, &frame, nullptr, 0), SurfaceCode::Ok);
    EXPECT_EQ(presenter->presents, 1);

    // With nested locks only the unlock that brings the count back to zero presents, so a
    // half-written frame isn't shown.
    SurfaceLock lock;
    primary.Lock(lock);
    primary.Lock(lock);
    primary.Unlock();
    EXPECT_EQ(presenter->presents, 1);  // still locked
    primary.Unlock();
    EXPECT_EQ(presenter->presents, 2);

    // Drawing into the back buffer shows nothing until the flip.
    Surface* back = primary.BackBuffer();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->ColorFill(nullptr, 9), SurfaceCode::Ok);
    EXPECT_EQ(presenter->presents, 2);
    back->Lock(lock);
    // A locked back buffer refuses the flip, since its pixels could still be being written through
    // the lock's pointer.
    EXPECT_EQ(primary.Flip(), SurfaceCode::SurfaceBusy);
    back->Unlock();
    ASSERT_EQ(primary.Flip(), SurfaceCode::Ok);
    EXPECT_EQ(presenter->presents, 3);
    EXPECT_EQ(presenter->firstPixel, 9u);
    // The pointer fetched before the flip still names the back buffer afterwards. The contents
    // have changed places: the 9s went to the front and the 7s blitted earlier came back.
    EXPECT_EQ(back->PixelAt(0, 0), 7u);  // the old front is now behind

    // Without a back buffer, or once the presenter is gone.
    PrimarySurface single(2, 2, PixelFormat::Xrgb8888(), false, presenter);
    EXPECT_EQ(single.Flip(), SurfaceCode::NotFlippable);
    EXPECT_EQ(frame.Flip(), SurfaceCode::NotFlippable);
    // Drops the test's own reference to the presenter; blitting to the primary has to go on
    // succeeding.
    presenter.reset();
    EXPECT_EQ(primary.Blt(nullptr, &frame, nullptr, 0), SurfaceCode::Ok);
}

namespace {

// One step done on a surface that may leave a stretch into it to its
// presenter and on one that never does; "frame" is the picture stretched.
struct DeferStep {
    // LockWrite uses neither rect, and StretchKeyed is the one step that passes the key flag.
    // CopyIn draws the sprite, while CopyWithin has the target as its own source.
    enum Kind { Stretch, StretchKeyed, CopyOut, CopyIn, Fill, LockWrite, CopyWithin } kind;
    SurfaceRect rect;  // destination (CopyOut: the part read)
    SurfaceRect from;  // source part, where one is used
};

// A picture whose every pixel differs from its neighbours.
std::vector<uint32_t> Pattern(int w, int h, uint32_t seed, uint32_t mask)
{
    // The index is multiplied by a large odd constant and the low 7 bits dropped, which scatters
    // neighbouring values. The mask then keeps them within the bits the layout stores.
    std::vector<uint32_t> v(size_t(w) * size_t(h));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint32_t((i * 2654435761u + seed) >> 7) & mask;
    return v;
}

// Every pixel of the surface as the presenter sees it, as a screenshot
// converts it, and as a lock hands it out (which makes them current).
void ExpectSamePictures(Surface& deferring, Surface& plain, const std::string& what)
{
    EXPECT_EQ(Read(deferring), Read(plain)) << what << ": pixel by pixel";
    // Both frames are filled afresh by a full copy, so this compares how a presenter would convert
    // the surface, including a stretch still waiting to be done.
    PresentedFrame a, b;
    a.CopyFrom(deferring);
    b.CopyFrom(plain);
    std::vector<uint32_t> argbA, argbB;
    a.ToArgb(argbA);
    b.ToArgb(argbB);
    EXPECT_EQ(argbA, argbB) << what << ": as presented";
    EXPECT_EQ(SurfaceToArgb(deferring), SurfaceToArgb(plain)) << what << ": as converted";
}

}  // namespace

TEST(Surface, ADeferredStretchShowsReadsAndDrawsAsTheStretchDoneAtOnce)
{
    // The frame is 8 by 6. Filling centred scales it by 3 both ways and leaves bars of 4 columns
    // at each side; whole scales it by 4 across and 3 down. In inner, 8 columns become 14, a ratio
    // that isn't a whole number, so rounding matters.
    const SurfaceRect whole{0, 0, 32, 18}, centred{4, 0, 28, 18}, inner{6, 2, 20, 14};
    struct Case {
        const char* name;
        std::vector<DeferStep> steps;
    } cases[] = {
        {"one stretch between bars", {{DeferStep::Stretch, centred, {}}}},
        {"stretch over the whole surface", {{DeferStep::Stretch, whole, {}}}},
        {"a part of the frame stretched", {{DeferStep::Stretch, centred, {1, 1, 7, 5}}}},
        {"a cursor saved, drawn, and the next frame over it",
         {{DeferStep::Stretch, centred, {}},
          {DeferStep::CopyOut, {10, 5, 14, 9}, {}},
          {DeferStep::CopyIn, {10, 5, 14, 9}, {0, 0, 4, 4}},
          {DeferStep::CopyOut, {2, 3, 6, 7}, {}},
          {DeferStep::CopyIn, {2, 3, 6, 7}, {0, 0, 4, 4}},
          {DeferStep::Stretch, centred, {}},
          {DeferStep::CopyIn, {26, 15, 30, 18}, {0, 0, 4, 3}}}},
        {"a fill across the edge of the stretch", {{DeferStep::Stretch, centred, {}}, {DeferStep::Fill, {0, 4, 9, 8}, {}}}},
        {"a smaller stretch over a larger one",
         {{DeferStep::Stretch, centred, {}}, {DeferStep::Stretch, inner, {}}, {DeferStep::Stretch, whole, {}}}},
        {"a keyed stretch and a lock", {{DeferStep::Stretch, centred, {}}, {DeferStep::StretchKeyed, inner, {}},
                                        {DeferStep::LockWrite, {}, {}}}},
        {"a copy within the surface", {{DeferStep::Stretch, centred, {}}, {DeferStep::CopyWithin, {0, 0, 8, 6}, {5, 3, 13, 9}}}},
        {"many small draws", {}},
    };
    // Twenty cursor-sized draws: more parts than are kept apart.
    for (int i = 0; i < 20; ++i)
        cases[std::size(cases) - 1].steps.push_back({DeferStep::CopyIn, {4 + i, i % 15, 6 + i, i % 15 + 3}, {0, 0, 2, 3}});
    // The stretch goes in front, so this case too begins with one, as the check after the first
    // step requires. The draws stay inside the 18 rows: i % 15 is at most 14, which puts the
    // lowest bottom edge at 17.
    cases[std::size(cases) - 1].steps.insert(cases[std::size(cases) - 1].steps.begin(), {DeferStep::Stretch, centred, {}});

    for (const PixelFormat& format : {PixelFormat::Xrgb8888(), PixelFormat::Rgb565(), PixelFormat::Rgb555()}) {
        const uint32_t mask = format.bitCount == 16 ? 0xFFFFu : 0xFFFFFFu;
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + " at " + std::to_string(format.bitCount) + " bits";
            Surface frame(8, 6, format), sprite(4, 4, format), scratch(4, 4, format);
            Fill(frame, Pattern(8, 6, 1, mask));
            Fill(sprite, Pattern(4, 4, 2, mask));
            // The key is a colour the frame really contains, so a keyed stretch has at least one
            // pixel to skip. Stretches without the flag ignore it.
            frame.SetColorKey(frame.PixelAt(3, 3));
            Surface deferring(32, 18, format), plain(32, 18, format);
            Fill(deferring, Pattern(32, 18, 3, mask));
            Fill(plain, Pattern(32, 18, 3, mask));
            // Allowed only after both surfaces have been given the same pixels, so this setting is
            // the one difference between them.
            deferring.AllowDeferredStretch(true);
            // Kept across the steps of a case. Both stay empty until the first CopyOut and later
            // hold the last one read, so comparing them after other steps does no harm.
            std::vector<uint32_t> reads[2];
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const DeferStep& step = c.steps[i];
                // An empty rect in the step stands for the whole source, which Blt takes as a null
                // pointer.
                const SurfaceRect* from = step.from.right > 0 ? &step.from : nullptr;
                for (Surface* target : {&deferring, &plain}) {
                    SCOPED_TRACE(what + ", step " + std::to_string(i));
                    switch (step.kind) {
                    case DeferStep::Stretch:
                        ASSERT_EQ(target->Blt(&step.rect, &frame, from, 0), SurfaceCode::Ok);
                        break;
                    case DeferStep::StretchKeyed:
                        ASSERT_EQ(target->Blt(&step.rect, &frame, from, BltKeySrc), SurfaceCode::Ok);
                        break;
                    case DeferStep::CopyOut: {
                        // The parts read are 4 by 4, the size of scratch, so every pixel of it is
                        // replaced without scaling. Both targets share scratch, hence the result
                        // is stored before the next one overwrites it.
                        const SurfaceRect to{0, 0, step.rect.Width(), step.rect.Height()};
                        ASSERT_EQ(scratch.Blt(&to, target, &step.rect, 0), SurfaceCode::Ok);
                        // The comparison serves as the index: 0 for the deferring surface, 1 for
                        // the plain one.
                        reads[target == &plain] = Read(scratch);
                        break;
                    }
                    case DeferStep::CopyIn:
                        ASSERT_EQ(target->Blt(&step.rect, &sprite, from, 0), SurfaceCode::Ok);
                        break;
                    case DeferStep::Fill:
                        ASSERT_EQ(target->ColorFill(&step.rect, 0x1234), SurfaceCode::Ok);
                        break;
                    case DeferStep::LockWrite: {
                        SurfaceLock lock;
                        ASSERT_EQ(target->Lock(lock), SurfaceCode::Ok);
                        // Changes one byte of pixel (10, 9), which lies inside the stretched area.
                        // Because XOR builds on the byte already there, the result is right only
                        // if the lock handed out the finished stretch and not the old pixels
                        // beneath it.
                        lock.pixels[lock.pitch * 9 + 10 * format.BytesPerPixel()] ^= 0x5A;
                        ASSERT_EQ(target->Unlock(), SurfaceCode::Ok);
                        break;
                    }
                    case DeferStep::CopyWithin:
                        // Source columns 5 to 12 and destination columns 0 to 7 overlap, and the
                        // destination reaches into the left bar, so this reads stretched pixels
                        // while replacing some of them.
                        ASSERT_EQ(target->Blt(&step.rect, target, from, 0), SurfaceCode::Ok);
                        break;
                    }
                }
                if (i == 0) {
                    // Without this the test would also pass if nothing were ever deferred. It
                    // comes before the comparisons, which read the surface in several ways.
                    EXPECT_NE(deferring.Deferred(), nullptr) << what << ": the stretch was kept, not done";
                }
                EXPECT_EQ(reads[0], reads[1]) << what << ", step " << i << ": read back";
                ExpectSamePictures(deferring, plain, what + ", step " + std::to_string(i));
            }
        }
    }
}

TEST(PrimarySurface, AFlipChainLeavesTheStretchOfTheFrameToItsPresenter)
{
    // It keeps the frame from the changed parts alone.
    struct KeepingPresenter : Presenter {
        // Lives on between presents, so a part that UpdateFrom failed to refresh would still show
        // the previous frame.
        PresentedFrame frame;
        void Present(const Surface& s) override { frame.UpdateFrom(s); }
    };
    auto presenter = std::make_shared<KeepingPresenter>();
    PrimarySurface primary(16, 9, PixelFormat::Xrgb8888(), true, presenter);
    // The two surfaces of the chain with bars of their own colours, and
    // what each should hold.
    Surface frame(4, 3, PixelFormat::Xrgb8888());
    // Stand for the two surfaces of the chain but are drawn to directly. The one at index front
    // matches what is shown, and 1 - front is the back buffer.
    Surface expected[2] = {Surface(16, 9, PixelFormat::Xrgb8888()), Surface(16, 9, PixelFormat::Xrgb8888())};
    ASSERT_EQ(primary.ColorFill(nullptr, 0x111111), SurfaceCode::Ok);
    ASSERT_EQ(primary.BackBuffer()->ColorFill(nullptr, 0x222222), SurfaceCode::Ok);
    ASSERT_EQ(expected[0].ColorFill(nullptr, 0x111111), SurfaceCode::Ok);
    ASSERT_EQ(expected[1].ColorFill(nullptr, 0x222222), SurfaceCode::Ok);
    int front = 0;
    // Scales the 4 by 3 frame by 3 to 12 by 9 and leaves bars of 2 columns at each side, which the
    // stretch never covers.
    const SurfaceRect to{2, 0, 14, 9};
    // Five rounds let both surfaces come to the front more than once. The dot of round 4 is drawn
    // on one of them, so round 5 shows the other, with its own bar colour and no dot; the kept
    // frame must lose the dot again.
    for (uint32_t round = 1; round <= 5; ++round) {
        Fill(frame, Pattern(4, 3, round, 0xFFFFFF));
        ASSERT_EQ(primary.BackBuffer()->Blt(&to, &frame, nullptr, 0), SurfaceCode::Ok);
        ASSERT_EQ(expected[1 - front].Blt(&to, &frame, nullptr, 0), SurfaceCode::Ok);
        if (round == 4) {
            // Something drawn beside the picture shows with it.
            const SurfaceRect dot{0, 4, 1, 5};
            ASSERT_EQ(primary.BackBuffer()->ColorFill(&dot, 0x333333), SurfaceCode::Ok);
            ASSERT_EQ(expected[1 - front].ColorFill(&dot, 0x333333), SurfaceCode::Ok);
        }
        ASSERT_EQ(primary.Flip(), SurfaceCode::Ok);
        // Follows the flip, so that the comparisons below look at the surface just brought to the
        // front.
        front = 1 - front;
        // The presenter was handed the small picture, not the stretch.
        ASSERT_TRUE(presenter->frame.stretched);
        // 4 is the width of the source frame; the finished stretch would be 12 wide.
        EXPECT_EQ(presenter->frame.stretch.width, 4);
        std::vector<uint32_t> shown;
        presenter->frame.ToArgb(shown);
        EXPECT_EQ(shown, SurfaceToArgb(expected[front])) << "round " << round;
        // Reading the primary itself must give the full-size picture, although the presenter
        // received the small one.
        EXPECT_EQ(Read(primary), Read(expected[front])) << "round " << round;
    }
}
