// Display-surface images: when a surface exists, the colour key, locking,
// reading back, and where each drawing call goes.
#include "tests/framework/graphics/dd_test_support.hpp"

#include <gtest/gtest.h>

using namespace Orvo;
using OrvoTest::DisplayRig;
using OrvoTest::MakeSurfaceImage;
using OrvoTest::RawPixel;

namespace {

// Follows a DDImage between its two homes, the ARGB bits in memory and the surface in the
// display's format, and checks which one exists after each call. Images start with bits from Make,
// gain a surface on request or through a draw, and lose whichever copy a change has made stale. A
// read-back from the 16-bit surface shows in the pixel values, because the low colour bits are
// gone. The rig has to be initialised first, which SetUp does for each test.
class DDImageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rig.Init(), 0); }
    std::unique_ptr<DDImage> Make(const std::vector<uint32_t>& argb, int w, int h)
    {
        auto image = std::make_unique<DDImage>(rig.dd.get());
        image->SetBits(argb.data(), w, h, true);
        return image;
    }
    // At 16 bits the expected raw words are 5-6-5. As a member of the fixture the rig outlives the
    // images, which are locals of the test bodies.
    DisplayRig rig{16};
};

// The transparent pixel's colour would convert to 0xF800, the very word opaque red takes. Used as
// the key it would make the red pixel vanish, so another key is needed.
TEST_F(DDImageTest, ColourKeyMovesOffAValueAnOpaquePixelTakes)
{
    auto image = Make({0x00FF0000u, 0xFFFF0000u}, 2, 1);
    ASSERT_TRUE(image->GenerateDDSurface());
    uint32_t key = 0;
    ASSERT_TRUE(image->surface->GetColorKey(key));
    EXPECT_NE(key, 0xF800u);
    EXPECT_EQ(RawPixel(*image, 0, 0), key);
    EXPECT_EQ(RawPixel(*image, 1, 0), 0xF800u);

    // Without a collision the transparent pixel's own colour is the key.
    auto plain = Make({0x00123456u, 0xFFFF0000u, 0x00000000u}, 3, 1);
    ASSERT_TRUE(plain->GenerateDDSurface());
    ASSERT_TRUE(plain->surface->GetColorKey(key));
    // 0x123456 becomes 2, 13 and 10 in 5-6-5, and 2 << 11 | 13 << 5 | 10 is 0x11AA. The third
    // pixel is transparent too and is stored as the key, not as its own black.
    EXPECT_EQ(key, 0x11AAu);
    EXPECT_EQ(RawPixel(*plain, 2, 0), 0x11AAu);
}

TEST_F(DDImageTest, ColourKeyedImageTakesItsFirstPixelAsKey)
{
    auto image = Make({0x00000000u, 0xFF00FF00u, 0xFF000000u}, 3, 1);
    image->colorKeyed = true;
    ASSERT_TRUE(image->GenerateDDSurfaceKeyed());
    // Starts at 1 so that the expected 0 must come from GetColorKey.
    uint32_t key = 1;
    ASSERT_TRUE(image->surface->GetColorKey(key));
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(RawPixel(*image, 1, 0), 0x07E0u);
}

TEST_F(DDImageTest, ImagesWithPartialAlphaNeverGetASurfaceAndDrawInSoftware)
{
    auto image = Make({0x80FFFFFFu, 0xFF000000u}, 2, 1);
    EXPECT_FALSE(image->GenerateDDSurface());
    EXPECT_EQ(image->GetSurface(), nullptr);
    image->FillRect(Rect(1, 0, 1, 1), Color(255, 0, 0), 0);
    EXPECT_EQ(image->surface, nullptr);
    ASSERT_NE(image->bits, nullptr);
    EXPECT_EQ(image->bits[1], 0xFFFF0000u);

    auto source = Make({0xFF00FF00u}, 1, 1);
    // The destination has partial alpha, so the blit works on its bits, and the opaque green
    // replaces the half-transparent white there.
    image->Blt(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_TRUE(source->drawn);
    EXPECT_EQ(image->bits[0], 0xFF00FF00u);
}

TEST_F(DDImageTest, SurfaceDrawLeavesTheSurfaceAsOnlyCopyAndReadsBackWithLowBitsClear)
{
    auto image = Make({0xFF000000u, 0xFF000000u}, 2, 1);
    image->FillRect(Rect(0, 0, 2, 1), Color(255, 255, 255), 0);
    ASSERT_NE(image->surface, nullptr);
    EXPECT_EQ(image->bits, nullptr);
    EXPECT_EQ(RawPixel(*image, 0, 0), 0xFFFFu);
    image->FillRect(Rect(1, 0, 1, 1), Color(0x87, 0x87, 0x87), 0);
    uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    // Five bits of 31 come back as 31 << 3 = 0xF8 and six bits of 63 as 63 << 2 = 0xFC. The low
    // bits are left 0, not filled from the high ones.
    EXPECT_EQ(bits[0], 0xFFF8FCF8u);
    EXPECT_EQ(bits[1] & 0x070307u, 0u);
    EXPECT_EQ(bits[1] >> 24, 0xFFu);
    // The buffer holds one word more than its pixels, and a read-back must leave the guard value
    // in it.
    EXPECT_EQ(bits[2], kMemoryImageGuardWord);
    // Reading back keeps the surface.
    EXPECT_NE(image->surface, nullptr);
}

// The image's count and the surface's own count have to move together, so the surface is let go at
// the last unlock and not at the first.
TEST_F(DDImageTest, LocksNest)
{
    auto image = Make({0xFF000000u}, 1, 1);
    ASSERT_TRUE(image->LockSurface());
    ASSERT_TRUE(image->LockSurface());
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(image->surface->LockCount(), 1);
    EXPECT_EQ(image->lockCount, 1);
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(image->surface->LockCount(), 0);
    // One unlock too many changes nothing.
    EXPECT_FALSE(image->UnlockSurface());
    EXPECT_EQ(image->lockCount, 0);
}

TEST_F(DDImageTest, AxisAlignedLinesBecomeFillsAndSlopedOnesUseTheLineRoutine)
{
    auto image = MakeSurfaceImage(rig.dd.get(), 16, 8, std::vector<uint32_t>(16 * 8, 0));
    // The ends are given from right to left and are cut to whole pixels, so the fill covers
    // columns 3 to 10, both included.
    image->DrawLine(10.7, 5.2, 3.1, 5.2, Color(255, 255, 255), 0);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(RawPixel(*image, x, 5), (x >= 3 && x <= 10) ? 0xFFFFu : 0u) << x;

    // The line routine writes 255 one step below full.
    image->DrawLine(10.7, 5.2, 3.1, 5.9, Color(255, 255, 255), 0);
    EXPECT_EQ(RawPixel(*image, 3, 5), 0xF7DEu);
}

TEST_F(DDImageTest, SurfacePathsThatDrawNothingKeepThePixels)
{
    auto image = Make({0xFF102030u, 0xFF405060u}, 2, 1);
    // Gives the image a surface beside its bits, so that the refused draw has a copy in memory it
    // could wrongly drop.
    ASSERT_NE(image->GetSurface(), nullptr);
    // Multiply mode has no surface routine.
    image->FillRect(Rect(0, 0, 2, 1), Color(255, 0, 0), DRAWMODE_MULTIPLY);
    ASSERT_NE(image->bits, nullptr);
    EXPECT_EQ(image->bits[0], 0xFF102030u);

    // A mirrored blit into an image with alpha has no surface to go to.
    auto alpha = Make({0x80FFFFFFu, 0xFF000000u}, 2, 1);
    auto source = Make({0xFFFF0000u}, 1, 1);
    // Unlike Blt, which falls back to software for such an image, the mirrored blit leaves the
    // pixels as they were.
    alpha->BltMirror(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    ASSERT_NE(alpha->bits, nullptr);
    EXPECT_EQ(alpha->bits[0], 0x80FFFFFFu);
}

// Edited bits make an ordinary image's surface stale, so it is released and can be built again
// later. The screen image shares the display's draw surface and cannot give it up, so the new
// pixel is written into it at once.
TEST_F(DDImageTest, ChangedBitsReleaseTheSurfaceButAnAdoptedOneTakesThem)
{
    auto image = Make({0xFF000000u}, 1, 1);
    ASSERT_NE(image->GetSurface(), nullptr);
    image->BitsChanged();
    EXPECT_EQ(image->surface, nullptr);

    DDImage* screen = rig.dd->GetScreenImage();
    screen->GetBits()[0] = 0xFF00FF00u;
    screen->BitsChanged();
    EXPECT_EQ(screen->surface.get(), rig.dd->GetDrawSurface());
    EXPECT_EQ(rig.dd->GetDrawSurface()->PixelAt(0, 0), 0x07E0u);
}

TEST_F(DDImageTest, PurgeKeepsOnlyTheWantedSurfaceIn2D)
{
    auto image = Make({0xFF000000u, 0xFFFFFFFFu}, 2, 1);
    image->Palettize();
    image->surfaceWanted = true;
    image->PurgeBits();
    EXPECT_NE(image->surface, nullptr);
    EXPECT_EQ(image->bits, nullptr);
    EXPECT_EQ(image->palette, nullptr);
    EXPECT_EQ(image->nativeAlphaData, nullptr);
    // The value proves where the pixels came from: white read back from 5-6-5 has lost its low
    // bits, while the original bits would give 0xFFFFFFFF.
    EXPECT_EQ(image->GetBits()[1], 0xFFF8FCF8u);

    // Changing memory kind reads the pixels back and lets the surface go.
    image->SetVideoMemory(true);
    EXPECT_EQ(image->surface, nullptr);
    ASSERT_NE(image->bits, nullptr);
    EXPECT_EQ(image->bits[1], 0xFFF8FCF8u);
}

TEST_F(DDImageTest, CheckThreeDIsFalseForOtherImagesAndIn2D)
{
    MemoryImage plain;
    EXPECT_FALSE(DDImage::Check3D(&plain));
    EXPECT_FALSE(DDImage::Check3D(rig.dd->GetScreenImage()));
    // With the display in 3D the screen image is not drawn by software.
    rig.dd->is3D = true;
    DDImage* screen = rig.dd->GetScreenImage();
    EXPECT_TRUE(DDImage::Check3D(screen));
    // A refused lock takes no count, so the matching unlock has nothing to release and fails as
    // well.
    EXPECT_FALSE(screen->LockSurface());
    EXPECT_FALSE(screen->UnlockSurface());
    rig.dd->is3D = false;
}

TEST_F(DDImageTest, SurfaceFormatCodes)
{
    auto image = Make({0xFF000000u}, 1, 1);
    ASSERT_NE(image->GetSurface(), nullptr);
    EXPECT_EQ(image->SurfaceFormatCode(), kPixelFormat565);
    // The format code follows the display each image belongs to, so two more rigs of other depths
    // run beside the fixture's own.
    DisplayRig rig555(15), rig32(32);
    ASSERT_EQ(rig555.Init(), 0);
    ASSERT_EQ(rig32.Init(), 0);
    EXPECT_EQ(rig555.dd->GetScreenImage()->SurfaceFormatCode(), kPixelFormat555);
    EXPECT_EQ(rig32.dd->GetScreenImage()->SurfaceFormatCode(), kPixelFormat888);
}

}  // namespace
