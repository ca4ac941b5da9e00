/*
 * Checks the diagnostic helpers that number screenshots, measure the memory images hold, and turn
 * such measurements into a dump page, thumbnails and a statistics text. MeasureImage fills one
 * ImageMemory record, MeasureImages gathers and sorts the records of a registry, and ImageDumpHtml
 * and AddTextureStats read records of the same type. The tests of those last two build their
 * records by hand, so the exact text they expect depends on no real image. The measuring tests
 * declare the registry before its images, which hold a pointer to it, so that it outlives them.
 */
#include "framework/app/diagnostics.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/d3d_texture.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace Orvo;

// A folder that does not exist and one that holds no screenshot both start at 1. The name is
// appended to the folder string as it stands, which is why the strings end in a slash.
TEST(DiagnosticsTest, ScreenshotNumberContinuesAfterTheHighestFile)
{
    TestSupport::TempDir dir;
    const std::string folder = dir.Path() + "/";
    EXPECT_EQ(NextScreenshotPath(folder + "missing/"), folder + "missing/image1.png");
    EXPECT_EQ(NextScreenshotPath(folder), folder + "image1.png");
    // Numbering follows the highest number, not the count of files; names
    // that do not scan are ignored.
    for (const char* name : {"image3.png", "image12.png", "imagex.png", "other5.png", "image99.txt", "image.png"})
        dir.Write(name, "x");
    // The highest name that scans is image12.png, so 13 follows, although just two names scan and
    // the numbers 4 to 11 are free.
    EXPECT_EQ(NextScreenshotPath(folder), folder + "image13.png");
    // A number beyond the int range neither overflows nor is continued.
    dir.Write("image99999999999999999999.png", "x");
    // The huge number acts like the top of the int range, 2147483647, and the result stays there
    // because one more would not fit.
    EXPECT_EQ(NextScreenshotPath(folder), folder + "image2147483647.png");
}

// An image of the registry with the given pixel forms.
MemoryImage* AddImage(ImageRegistry& registry, int w, int h)
{
    // Ownership passes to the caller; the tests put the raw pointer into a unique_ptr at once.
    auto* image = new MemoryImage(&registry);
    image->Create(w, h);
    return image;
}

TEST(DiagnosticsTest, ImageMemoryCountsEveryForm)
{
    ImageRegistry registry;
    std::unique_ptr<MemoryImage> image(AddImage(registry, 10, 4));
    const int n = 40;
    ImageMemory m = MeasureImage(image.get());
    EXPECT_EQ(m.total, 0);  // no pixels made yet

    // GetBits makes the 32-bit pixels. The other forms are attached by hand: two tables of 256
    // four-byte entries and two arrays of one byte per pixel.
    image->GetBits();
    image->palette.reset(new uint32_t[256]);
    image->nativeAlphaData.reset(new uint32_t[256]);
    image->rlAlphaData.reset(new uint8_t[n]);
    image->rlAdditiveData.reset(new uint8_t[n]);
    TextureData texture;
    texture.videoMemory = 5000;
    texture.format = kTextureFormatR5G6B5;
    // The texture is a local that is destroyed before the image, so its address is lent for the
    // measurement and cleared right after it.
    image->textureData = &texture;
    image->filePath = "data\\images\\cat.png";
    m = MeasureImage(image.get());
    image->textureData = nullptr;

    EXPECT_EQ(m.bits, 4 * n);
    // One byte per pixel plus 256 entries of four bytes: 40 + 1024 = 1064.
    EXPECT_EQ(m.palette, n + 1024);
    EXPECT_EQ(m.surface, 0);  // not a display image
    EXPECT_TRUE(m.hasTexture);
    EXPECT_EQ(m.texture, 5000);
    EXPECT_EQ(m.nativeAlpha, 1024);  // with a palette form
    EXPECT_EQ(m.rlAlpha, n);
    EXPECT_EQ(m.rlAdditive, n);
    // 160 + 1064 + 5000 + 1024 + 40 + 40 = 7328; the surface adds nothing.
    EXPECT_EQ(m.total, 4 * n + n + 1024 + 5000 + 1024 + n + n);
    EXPECT_EQ(m.path, "data\\images\\cat.png");

    image->palette.reset();
    // The size is derived from whether a palette exists, not from the array itself: the array
    // still has 256 entries, yet it now counts as 40 pixels of four bytes, or 160.
    EXPECT_EQ(MeasureImage(image.get()).nativeAlpha, 4 * n);  // without one
}

TEST(DiagnosticsTest, ImagesAreOrderedByTotalLargestFirstKeepingTiesInOrder)
{
    ImageRegistry registry;
    std::vector<std::unique_ptr<MemoryImage>> images;
    // At four bytes a pixel the totals are 64, 256, 64, 64 and 4: one clear largest, one clear
    // smallest and a three-way tie between different shapes.
    for (const auto& [w, h] : {std::pair{4, 4}, {8, 8}, {2, 8}, {16, 1}, {1, 1}}) {
        images.emplace_back(AddImage(registry, w, h));
        images.back()->GetBits();
    }
    // The order of ties is read from the registry itself, so the test does not assume that images
    // are visited in the order of their creation.
    std::vector<MemoryImage*> registryOrder;
    registry.ForEachImage([&](MemoryImage* image) { registryOrder.push_back(image); });

    const std::vector<ImageMemory> measured = MeasureImages(registry);
    ASSERT_EQ(measured.size(), 5u);
    EXPECT_EQ(measured[0].image, images[1].get());
    // Three images of 16 pixels: in the registry's order.
    std::vector<MemoryImage*> ties;
    for (MemoryImage* image : registryOrder) {
        if (image->GetWidth() * image->GetHeight() == 16)
            ties.push_back(image);
    }
    ASSERT_EQ(ties.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(measured[1 + i].image, ties[i]);
    EXPECT_EQ(measured[4].image, images[4].get());
}

// A record's position gives the four-digit number in its img and thumb names. A size of zero shows
// as a blank cell in an image's row but as 0 in the totals row.
TEST(DiagnosticsTest, DumpPageListsRowsTotalsAndEscapedPaths)
{
    ImageMemory big;
    big.width = 1000;
    big.height = 1000;
    big.bits = 4000000;
    big.hasTexture = true;
    big.texture = 4194304;
    big.textureFormat = kTextureFormatA8R8G8B8;
    // The total is a plain field and has to be set by hand: 4,000,000 + 4,194,304 = 8,194,304. The
    // 6 bytes of the second record bring the page total to 8,194,310.
    big.total = big.bits + big.texture;
    big.hasAlpha = true;
    big.path = "data/<odd> & \"name\".png";
    ImageMemory small;
    small.width = 2;
    small.height = 3;
    small.rlAlpha = 6;
    small.total = 6;
    small.isVolatile = true;

    // The time text ends in a newline, as ctime produces it, and the heading keeps that newline.
    const std::string html = ImageDumpHtml({big, small}, "Mon Dec 14 19:30:00 2026\n");
    const std::string expected =
        "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Mon Dec 14 19:30:00 2026\n</B></FONT><BR>\n"
        "Total Image Allocation: 8,194,310 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>"
        "<TR>\n"
        "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>1000 x 1000<BR>8,194,304 bytes</TD>\n"
        "<TD>mBits<BR>4,000,000</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "<TD>Texture<BR>4,194,304<BR>A8R8G8B8</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>HasAlpha</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>data/&lt;odd&gt; &amp; &quot;name&quot;.png</TD>\n"
        "</TR>"
        "<TR>\n"
        "<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>2 x 3<BR>6 bytes</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>Volatile</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>RLAlpha<BR>6</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "</TR>"
        "<TR>\n<TD>Totals</TD>\n"
        "<TD>8,194,310</TD>\n<TD>4,000,000</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>4,194,304</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>0</TD>\n<TD>6</TD>\n<TD>0</TD>\n<TD>&nbsp;</TD>\n</TR>"
        "</TABLE></CENTER></BODY></HTML>\n";
    EXPECT_EQ(html, expected);
}

TEST(DiagnosticsTest, ThumbnailSamplesCellCentres)
{
    // Each pixel holds its own position.
    struct Size {
        int w, h;
    };
    // The sizes cover shrinking, stretching, an exact copy, a single pixel that fills the whole
    // thumbnail and a very uneven shape. Rows and columns fit in 16 bits, so each packed value
    // names one source pixel.
    for (const Size s : {Size{200, 100}, Size{10, 3}, Size{64, 64}, Size{1, 1}, Size{1000, 7}}) {
        std::vector<uint32_t> pixels(size_t(s.w) * s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                pixels[size_t(y) * s.w + x] = uint32_t(y << 16 | x);
        const std::vector<uint32_t> thumb = DumpThumbnail(pixels.data(), s.w, s.h);
        ASSERT_EQ(thumb.size(), 64u * 64u);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // For a width of 10, cell 0 gives int(5.0) / 64 = 0 and cell 63 gives int(635.0) /
                // 64 = 9, so the index stays inside the source.
                const int column = int((x + 0.5) * s.w) / 64;
                const int row = int((y + 0.5) * s.h) / 64;
                ASSERT_EQ(thumb[size_t(y) * 64 + x], uint32_t(row << 16 | column)) << s.w << "x" << s.h;
            }
        }
    }
    // Spot values of the 200 x 100 case: the first cell takes column 1, the
    // last column 198 and row 99.
    std::vector<uint32_t> pixels(200 * 100);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i);
    const std::vector<uint32_t> thumb = DumpThumbnail(pixels.data(), 200, 100);
    EXPECT_EQ(thumb[0], 1u);
    // The column is 12700 / 64 = 198 and the row 6350 / 64 = 99, which is pixel 19998.
    EXPECT_EQ(thumb[64 * 64 - 1], 99u * 200u + 198u);
}

TEST(DiagnosticsTest, VideoStatsText)
{
    std::vector<ImageMemory> images(4);
    images[0].hasTexture = true;
    images[0].texture = 262144;
    images[0].textureFormat = kTextureFormatA8R8G8B8;
    images[1].hasTexture = true;
    images[1].texture = 8192;
    images[1].textureFormat = kTextureFormatA8R8G8B8;
    images[2].hasTexture = true;
    images[2].texture = 5120;
    images[2].textureFormat = kTextureFormatPalette8;
    images[3].texture = 999999;  // no texture record: not counted
    VideoStats stats;
    stats.is3D = true;
    stats.supported = true;
    stats.numImages = 4;
    stats.numSounds = 12;
    stats.videoTotal = 64 * 1024 * 1024;
    // The text shows used over total memory: 64 MB less 16 MB free is 48 MB, or 49,152 of 65,536
    // KB.
    stats.videoFree = 16 * 1024 * 1024;
    // The sums go into stats, so this has to run before the text is made. The A8R8G8B8 pair gives
    // 262144 + 8192 = 270336 bytes, or 264 KB; with 5 KB of Palette8 that makes 269 KB.
    AddTextureStats(images, stats);
    EXPECT_EQ(VideoStatsText(stats),
              "3D-Mode is On (3D is Supported on this system)\r\n\r\n"
              "Num Images: 4\r\n"
              "Num Sounds: 12\r\n"
              "Video Memory: 49,152/65,536 KB\r\n"
              "Texture Memory: 269 KB\r\n"
              "A8R8G8B8: 2 - 264 KB\r\n"
              "A4R4G4B4: 0 - 0 KB\r\n"
              "R5G6B5: 0 - 0 KB\r\n"
              "Palette8: 1 - 5 KB\r\n");
    // The supported flag is still true here, so the next check shows that recommended takes
    // precedence over it.
    stats.recommended = true;
    stats.is3D = false;
    // The first line has 49 characters, so a length of 50 takes in its carriage return.
    EXPECT_EQ(VideoStatsText(stats).substr(0, 50), "3D-Mode is Off (3D is Recommended on this system)\r");
    stats.recommended = stats.supported = false;
    EXPECT_EQ(VideoStatsText(stats).find("Unsupported"), 22u);
}

}  // namespace
