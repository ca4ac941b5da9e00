/*
 * Checks pixel layouts, surfaces with their locks and blits, and the primary surface that shows
 * frames through a presenter. Fill writes raw pixel values through a lock and Read fetches them
 * back one by one, so most blit tests are a filled source, a Blt and a comparison of the whole
 * destination. Pixel values, colour keys and fill colours are in the surface's own layout, and
 * FromArgb makes them from ARGB colours. Blits need both surfaces unlocked, so each Lock has to be
 * matched by an Unlock before the next blit.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/surface.hpp"

using namespace Platform;

namespace {

// Writes pixel values row by row through a lock.
void Fill(Surface& s, const std::vector<uint32_t>& values)
{
    // The values must number width times height, in row order. A failed ASSERT leaves only this
    // helper, not the test that called it.
    SurfaceLock lock;
    ASSERT_EQ(s.Lock(lock), SurfaceCode::Ok);
    const int bpp = lock.format.BytesPerPixel();
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t v = values[size_t(y * s.Width() + x)];
            // Rows are found through the pitch, which can exceed width times pixel size because of
            // padding.
            uint8_t* p = lock.pixels + y * lock.pitch + x * bpp;
            if (bpp == 2) {
                // Pixels are stored low byte first: 0xF800 becomes 0x00, 0xF8.
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
            } else {
                for (int i = 0; i < 4; ++i)
                    p[i] = uint8_t(v >> (8 * i));
            }
        }
    ASSERT_EQ(s.Unlock(), SurfaceCode::Ok);
}

// Gives the raw values in the order Fill takes them, so the two can be compared directly.
std::vector<uint32_t> Read(const Surface& s)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            out.push_back(s.PixelAt(x, y));
    return out;
}

// Stands in for the screen: it counts the frames shown and keeps the top-left pixel of the latest,
// enough to tell which buffer was presented.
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

// The shift is the number of zero bits below a mask and the width its number of set bits. Red
// 0xF800 in the 5-6-5 layout gives 11 and 5; an empty mask has width 0.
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
    EXPECT_EQ(PixelFormat::MaskBits(0), 0);
}

TEST(PixelFormat, ConversionCutsAndRestoresChannels)
{
    // Each channel loses its low bits and moves to its place: red 0xFF becomes 31, and 31 << 11 is
    // 0xF800. Alpha plays no part, so 0x00FFFFFF still gives full white.
    EXPECT_EQ(PixelFormat::Rgb565().FromArgb(0xFFFF0000), 0xF800u);
    EXPECT_EQ(PixelFormat::Rgb565().FromArgb(0x00FFFFFF), 0xFFFFu);
    EXPECT_EQ(PixelFormat::Rgb555().FromArgb(0xFF00FF00), 0x03E0u);
    EXPECT_EQ(PixelFormat::Xrgb8888().FromArgb(0x80123456), 0x00123456u);
    // Back to ARGB: opaque, low bits of each channel zero.
    EXPECT_EQ(PixelFormat::Rgb565().ToArgb(0xFFFF), 0xFFF8FCF8u);
    // Red 31 comes back as 31 << 3 = 0xF8, not 0xFF, so a trip through a 16-bit layout darkens
    // full channels slightly.
    EXPECT_EQ(PixelFormat::Rgb555().ToArgb(0x7C00), 0xFFF80000u);
}

TEST(Surface, WholeFrameConversionMatchesThePixelByPixelOne)
{
    // Odd widths leave padding at the end of 16-bit rows; every bit pattern
    // of the low words turns up, and the kept buffer is reused and resized.
    std::vector<uint32_t> kept(3, 0xDEADBEEF);
    for (const PixelFormat& f : {PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Xrgb8888()}) {
        // At two bytes per pixel, width 1 has 2 bytes of padding per row, width 7 pads 14 bytes to
        // 16, and width 300 fills 600 bytes with none.
        for (int w : {1, 7, 300}) {
            const int h = 5;
            Surface s(w, h, f);
            std::vector<uint32_t> values(size_t(w * h));
            uint32_t seed = 12345;
            for (uint32_t& v : values) {
                // A fixed seed makes the values the same in every run; the unsigned multiplication
                // wraps by definition.
                seed = seed * 1103515245u + 12345u;
                // The 16-bit layouts take bits 8 to 23, since the lowest bits of such a generator
                // repeat after short cycles.
                v = f.bitCount == 16 ? (seed >> 8) & 0xFFFF : seed;
            }
            Fill(s, values);
            SurfaceToArgb(s, kept);
            ASSERT_EQ(kept.size(), values.size());
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(kept[i], f.ToArgb(values[i])) << f.bitCount << " bits, pixel " << i;
            EXPECT_EQ(SurfaceToArgb(s), kept);
        }
    }
    // An empty surface must clear the buffer instead of leaving the previous frame in it.
    SurfaceToArgb(Surface(0, 0, PixelFormat::Rgb565()), kept);
    EXPECT_TRUE(kept.empty());
}

TEST(Surface, InvalidSizesAndLayoutsGiveAnInvalidSurface)
{
    EXPECT_FALSE(Surface(0, 4, PixelFormat::Rgb565()).IsValid());
    EXPECT_FALSE(Surface(4, -1, PixelFormat::Rgb565()).IsValid());
    EXPECT_FALSE(Surface(4, 4, PixelFormat{24, 0xFF0000, 0xFF00, 0xFF}).IsValid());
    // 2^20 by 2^20 pixels of 4 bytes would be 2^42 bytes, a size that wraps in 32-bit arithmetic;
    // it has to be refused, not allocated short.
    EXPECT_FALSE(Surface(1 << 20, 1 << 20, PixelFormat::Xrgb8888()).IsValid());
    Surface bad(0, 0, PixelFormat::Rgb565());
    SurfaceLock lock;
    EXPECT_EQ(bad.Lock(lock), SurfaceCode::InvalidObject);
}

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
    // The count falls by one per Unlock, and an Unlock at zero reports NotLocked.
    EXPECT_EQ(s.LockCount(), 1);
    EXPECT_EQ(s.Unlock(), SurfaceCode::Ok);
    EXPECT_EQ(s.Unlock(), SurfaceCode::NotLocked);
}

TEST(Surface, BlitsRefuseLockedSurfacesBadRectsAndMixedLayouts)
{
    Surface a(4, 4, PixelFormat::Rgb565()), b(4, 4, PixelFormat::Rgb565()), c(4, 4, PixelFormat::Xrgb8888());
    // Rectangles are left, top, right, bottom, with the last two exclusive. Right 5 passes the
    // width of 4, and in the next one left equals right, so it covers nothing. A null rectangle
    // means the whole surface.
    const SurfaceRect outside{2, 2, 5, 4};
    const SurfaceRect empty{1, 1, 1, 3};
    EXPECT_EQ(a.Blt(&outside, &b, nullptr, 0), SurfaceCode::InvalidRect);
    EXPECT_EQ(a.Blt(&empty, &b, nullptr, 0), SurfaceCode::InvalidRect);
    EXPECT_EQ(a.Blt(nullptr, &b, &outside, 0), SurfaceCode::InvalidRect);
    EXPECT_EQ(a.Blt(nullptr, &c, nullptr, 0), SurfaceCode::Unsupported);
    EXPECT_EQ(a.Blt(nullptr, nullptr, nullptr, 0), SurfaceCode::InvalidObject);
    // Asking for a keyed blit fails when the source has no key set.
    EXPECT_EQ(a.Blt(nullptr, &b, nullptr, BltKeySrc), SurfaceCode::NoColorKey);
    SurfaceLock lock;
    b.Lock(lock);
    // A lock on either side blocks the blit: b is the source here and the destination in the next
    // line.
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
    // The key is converted first because it is compared with raw pixels; magenta is 0xF81F in the
    // 5-6-5 layout.
    const uint32_t key = f.FromArgb(0xFFFF00FF), red = f.FromArgb(0xFFFF0000), blue = f.FromArgb(0xFF0000FF);
    const uint32_t grey = f.FromArgb(0xFF808080);
    Surface src(2, 2, f), dst(4, 3, f);
    Fill(src, {red, key, key, blue});
    Fill(dst, std::vector<uint32_t>(12, grey));
    src.SetColorKey(key);
    // The rectangle puts the 2 by 2 source at (1, 1), so red lands on (1, 1) and blue on (2, 2),
    // while the two key pixels leave grey.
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
    // Destination x takes source x * 2 / 4, rounded down: columns 0, 0, 1, 1, and the same for
    // rows.
    ASSERT_EQ(dst.Blt(nullptr, &src, nullptr, 0), SurfaceCode::Ok);
    EXPECT_EQ(Read(dst), (std::vector<uint32_t>{a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}));

    // Shrinking 4 -> 3 columns: destination x takes source x * 4 / 3.
    Surface row(4, 1, f), small(3, 1, f);
    Fill(row, {a, b, c, d});
    ASSERT_EQ(small.Blt(nullptr, &row, nullptr, 0), SurfaceCode::Ok);
    // The indices are 0, 4 / 3 = 1 and 8 / 3 = 2, so the last source pixel d is not used.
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
    // The one-row source is stretched to two rows. Its right half is the key, so row 0 keeps a
    // there and row 1 keeps c; repeating the finished row 0 would put a in both.
    ASSERT_EQ(twoRows.Blt(nullptr, &keyed, nullptr, BltKeySrc), SurfaceCode::Ok);
    EXPECT_EQ(Read(twoRows), (std::vector<uint32_t>{a, a, a, a, a, a, c, c}));
}

TEST_P(SurfaceBlitTest, OverlappingCopyWithinOneSurfaceReadsTheOriginal)
{
    const PixelFormat f = GetParam();
    Surface s(4, 1, f);
    Fill(s, {1, 2, 3, 4});
    // The ranges share columns 1 and 2. A plain copy from left to right would read pixels it had
    // just written and give 1, 1, 1, 1 instead of 1, 1, 2, 3.
    const SurfaceRect from{0, 0, 3, 1}, to{1, 0, 4, 1};
    ASSERT_EQ(s.Blt(&to, &s, &from, 0), SurfaceCode::Ok);
    EXPECT_EQ(Read(s), (std::vector<uint32_t>{1, 1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SurfaceBlitTest,
                         ::testing::Values(PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Xrgb8888()),
                         [](const ::testing::TestParamInfo<PixelFormat>& info) {
                             // GoogleTest needs a unique name of letters, digits or underscores
                             // for each layout. The two 16-bit ones are told apart by their green
                             // mask, 0x07E0 being the six-bit one.
                             if (info.param.bitCount == 32)
                                 return std::string("x8r8g8b8");
                             return std::string(info.param.greenMask == 0x07E0 ? "r5g6b5" : "x1r5g5b5");
                         });

TEST(Surface, ColorFillCoversTheRectOnly)
{
    Surface s(3, 2, PixelFormat::Rgb565());
    const SurfaceRect r{1, 0, 3, 1};
    ASSERT_EQ(s.ColorFill(&r, 0x1234), SurfaceCode::Ok);
    // Only columns 1 and 2 of row 0 are filled; the zeros also show that a new surface starts
    // cleared.
    EXPECT_EQ(Read(s), (std::vector<uint32_t>{0, 0x1234, 0x1234, 0, 0, 0}));
}

TEST(PrimarySurface, BlitsFinalUnlocksAndFlipsPresent)
{
    auto presenter = std::make_shared<CountingPresenter>();
    PrimarySurface primary(2, 2, PixelFormat::Xrgb8888(), true, presenter);
    Surface frame(2, 2, PixelFormat::Xrgb8888());
    Fill(frame, {7, 7, 7, 7});
    ASSERT_EQ(primary.Blt(nullptr, &frame, nullptr, 0), SurfaceCode::Ok);
    // One blit to the primary presents one frame.
    EXPECT_EQ(presenter->presents, 1);

    SurfaceLock lock;
    // Two locks are taken, so the first Unlock shows nothing and only the last presents.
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
    // A locked back buffer stops the flip, and nothing is presented: the count goes from 2 to 3
    // only with the flip that succeeds.
    EXPECT_EQ(primary.Flip(), SurfaceCode::SurfaceBusy);
    back->Unlock();
    ASSERT_EQ(primary.Flip(), SurfaceCode::Ok);
    EXPECT_EQ(presenter->presents, 3);
    EXPECT_EQ(presenter->firstPixel, 9u);
    // The pointer to the back buffer stays usable across the flip, but the contents have changed
    // places: 9 went to the front and 7 came back.
    EXPECT_EQ(back->PixelAt(0, 0), 7u);  // the old front is now behind

    // Without a back buffer, or once the presenter is gone.
    PrimarySurface single(2, 2, PixelFormat::Xrgb8888(), false, presenter);
    EXPECT_EQ(single.Flip(), SurfaceCode::NotFlippable);
    // An ordinary surface refuses to flip just as a primary without a back buffer does.
    EXPECT_EQ(frame.Flip(), SurfaceCode::NotFlippable);
    presenter.reset();
    // The blit still succeeds after the test lets go of its presenter.
    EXPECT_EQ(primary.Blt(nullptr, &frame, nullptr, 0), SurfaceCode::Ok);
}
