/*
 * Checks how ImageLib::LoadImageFile picks a file from a name and how it takes alpha from a
 * companion file whose name starts with an underscore, then checks the limit on image sizes. The
 * helpers build small one-colour images in memory, and the tests write them to a temporary folder
 * or a pak archive under names that compete with one another. Competing files differ in colour, so
 * the first pixel read back tells which one was loaded. The fixture opens the JPEG 2000 codec
 * before its tests run. The last test declares too large a size in four formats and looks for the
 * refusal in the debug log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/pak_interface.hpp"
#include "tests/framework/resources/image_lib_test_util.hpp"
#include "tests/framework/resources/pak_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using ImageTest::Pixels;
using ImageTest::TakeImage;
using TestSupport::TempDir;

namespace {

// A solid w x h image file of each type, told apart by colour.
std::string SolidTga(int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    // The colour arguments come as blue, green, red, the order in which the bytes enter the file,
    // while the other helpers take red first. SolidTga(2, 2, 0, 0, 255) is therefore red.
    ImageTest::TgaSpec spec;
    spec.width = w;
    spec.height = h;
    for (int i = 0; i < w * h; ++i)
        spec.pixels.insert(spec.pixels.end(), {b, g, r});
    return ImageTest::EncodeTga(spec);
}

std::string SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    ImageTest::PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colourType = 2;
    spec.rows.assign(size_t(h), {});
    for (auto& row : spec.rows)
        for (int x = 0; x < w; ++x)
            row.insert(row.end(), {r, g, b});
    return ImageTest::EncodePng(spec);
}

std::string SolidGif(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    ImageTest::GifSpec spec;
    spec.width = w;
    spec.height = h;
    // The second palette entry only brings the table up to two colours, the smallest size GIF can
    // declare. Every index is 0, so black never shows.
    spec.palette = {r, g, b, 0, 0, 0};
    spec.indices.assign(size_t(w) * size_t(h), 0);
    return ImageTest::EncodeGif(spec);
}

std::string SolidJ2k(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool jp2)
{
    std::vector<uint8_t> samples;
    for (int i = 0; i < w * h; ++i)
        samples.insert(samples.end(), {r, g, b});
    return ImageTest::EncodeJpeg2000(w, h, 3, samples, jp2);
}

// Grey w x h PNG whose blue channel (and red and green) is the value.
std::string GreyPng(int w, int h, uint8_t v)
{
    return SolidPng(w, h, v, v, v);
}

// Consumes the image, since TakeImage deletes it. A result of 0 means that nothing loaded, so
// expected colours must not be 0 themselves.
uint32_t FirstPixel(ImageLib::Image* image)
{
    Pixels p = TakeImage(image);
    return p.bits.empty() ? 0 : p.bits[0];
}

class ImageLoader : public ::testing::Test {
protected:
    void SetUp() override { ImageLib::OpenJpeg2000Codec(); }
    TempDir dir;
};

}  // namespace

TEST_F(ImageLoader, TgaOfTheSameBaseNameIsPreferredOverTheNamedPng)
{
    dir.Write("images/pic.png", SolidPng(2, 2, 0, 0, 255));
    dir.Write("images/pic.tga", SolidTga(2, 2, 0, 0, 255));  // red
    // The PNG is blue and the TGA red, so a red pixel proves that the TGA was read although the
    // name asked for the .png file.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("images/pic.png"), false)), 0xFFFF0000u);
}

TEST_F(ImageLoader, TheExtensionDecidesWhichTypesAreTried)
{
    // One file per type, each in its own colour.
    dir.Write("all/x.png", SolidPng(1, 1, 1, 0, 0));
    // The red channel numbers the files: 1 for PNG, 2 for GIF, 3 for J2K and 4 for JP2. A result
    // of 0xFF030000 thus means that x.j2k was loaded.
    dir.Write("all/x.gif", SolidGif(1, 1, 2, 0, 0));
    dir.Write("all/x.j2k", SolidJ2k(1, 1, 3, 0, 0, false));
    dir.Write("all/x.jp2", SolidJ2k(1, 1, 4, 0, 0, true));
    struct Case {
        const char* name;
        uint32_t expected;  // 0: nothing loads
    };
    // A bare name gives the PNG first, and the case of the extension does not matter. An extension
    // outside the known ones, such as .bmp, loads nothing even though files with the same base
    // name exist.
    const std::vector<Case> cases = {
        {"all/x", 0xFF010000},     {"all/x.png", 0xFF010000}, {"all/x.PNG", 0xFF010000},
        {"all/x.gif", 0xFF020000}, {"all/x.j2k", 0xFF030000}, {"all/x.jp2", 0xFF040000},
        {"all/x.bmp", 0},          {"all/y", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File(c.name), false)), c.expected) << c.name;

    // Without the PNG, the bare name falls through to GIF, then J2K, then JP2.
    dir.Write("gif/x.gif", SolidGif(1, 1, 2, 0, 0));
    dir.Write("gif/x.jp2", SolidJ2k(1, 1, 4, 0, 0, true));
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("gif/x"), false)), 0xFF020000u);
    // A named extension limits the search to its own type: x.gif lies in the same folder but is
    // not used in place of the absent x.png.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("gif/x.png"), false)), 0u);
    dir.Write("jp2/x.jp2", SolidJ2k(1, 1, 4, 0, 0, true));
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("jp2/x"), false)), 0xFF040000u);

    // A dot in a folder name is not an extension.
    dir.Write("a.b/x.png", SolidPng(1, 1, 5, 0, 0));
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("a.b/x"), false)), 0xFF050000u);
    // A backslash also separates folders, so the dot in "a.b" must not be taken for the start of
    // an extension here either.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("a.b\\x"), false)), 0xFF050000u);
}

TEST_F(ImageLoader, JpegTwoThousandNeedsTheCodecOpen)
{
    dir.Write("x.j2k", SolidJ2k(1, 1, 3, 0, 0, false));
    // The file itself is valid, as the load after reopening shows, so the null result comes from
    // the closed codec alone.
    ImageLib::CloseJpeg2000Codec();
    EXPECT_EQ(ImageLib::LoadImageFile(dir.File("x"), false), nullptr);
    ImageLib::OpenJpeg2000Codec();
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("x"), false)), 0xFF030000u);
}

TEST_F(ImageLoader, AlphaFileOfTheSameSizeGivesTheAlphaFromItsBlueChannel)
{
    dir.Write("images/pic.png", SolidPng(2, 2, 10, 20, 30));
    dir.Write("images/_pic.png", SolidPng(2, 2, 0, 0, 0x77));
    // The colour 10, 20, 30 is 0x0A141E and the blue value 0x77 of _pic.png goes on top, which
    // gives 0x770A141E. Red and green are 0 in the alpha file, so reading either of those channels
    // would give alpha 0.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("images/pic.png"), true)), 0x770A141Eu);
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("images/pic"), true)), 0x770A141Eu);
    // Not asked for: the file stays opaque.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("images/pic.png"), false)), 0xFF0A141Eu);

    // An alpha file of another size changes nothing.
    dir.Write("images/odd.png", SolidPng(2, 2, 10, 20, 30));
    dir.Write("images/_odd.png", SolidPng(3, 2, 0, 0, 0x77));
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("images/odd.png"), true)), 0xFF0A141Eu);

    // The alpha file may be of another type than the image.
    dir.Write("mixed/pic.tga", SolidTga(2, 2, 30, 20, 10));
    dir.Write("mixed/_pic.gif", SolidGif(2, 2, 0, 0, 0x33));
    // SolidTga got 30, 20, 10 in blue-first order, which is the same colour 0x0A141E as before,
    // now with alpha 0x33 from the GIF.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("mixed/pic"), true)), 0x330A141Eu);
}

TEST_F(ImageLoader, AlphaFileAloneTakesTheAlphaColourOfItsThread)
{
    dir.Write("images/_glow.png", GreyPng(2, 1, 0x40));
    // With no image named glow, the pixels are built from the alpha file: its grey 0x40 becomes
    // the alpha and the colour is the default white.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("images/glow"), true)), 0x40FFFFFFu);

    ImageLib::SetAlphaColor(0xFF0000);
    // Another thread still sees its own (default) colour.
    uint32_t other = 0;
    std::thread loader([&] { other = FirstPixel(ImageLib::LoadImageFile(dir.File("images/glow"), true)); });
    // The join must come before the result is read, because the thread writes into a local
    // variable of this test.
    loader.join();
    EXPECT_EQ(other, 0x40FFFFFFu);
    Pixels red = TakeImage(ImageLib::LoadImageFile(dir.File("images/glow"), true));
    // White is put back before the check, so tests that run later on this thread start from the
    // default colour even if the check fails.
    ImageLib::SetAlphaColor(0xFFFFFF);
    EXPECT_EQ(red.bits, (std::vector<uint32_t>{0x40FF0000, 0x40FF0000}));

    // Asking for the alpha file itself finds nothing more.
    EXPECT_EQ(ImageLib::LoadImageFile(dir.File("images/nothing"), true), nullptr);
}

TEST_F(ImageLoader, ReadsThroughThePakArchiveExceptTga)
{
    // The archive is reached through this global interface, so without it the rest of the test
    // could not run and the assertion stops it here.
    ASSERT_NE(gPakInterface, nullptr);
    dir.Write("images.pak", MakePak({
                                {"imagelibpak\\sprite.png", SolidPng(2, 2, 1, 2, 3)},
                                {"imagelibpak\\_sprite.gif", SolidGif(2, 2, 0, 0, 0x90)},
                                {"imagelibpak\\photo.jpg", ImageTest::EncodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 128))},
                                {"imagelibpak\\only.tga", SolidTga(1, 1, 1, 1, 1)},
                                {"imagelibpak\\art.j2k", SolidJ2k(2, 2, 7, 8, 9, false)},
                            }));
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("images.pak")));
    // The entries are stored with backslashes and extensions but asked for with a forward slash
    // and a bare name. The PNG gives 0x010203 and the blue of _sprite.gif the alpha 0x90.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile("imagelibpak/sprite", true)), 0x90010203u);
    // The name differs from the stored entry in case as well. The mask drops the alpha, leaving
    // the grey value 128 as 0x808080.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile("ImageLibPak\\Photo", false)) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile("imagelibpak/art", false)), 0xFF070809u);
    // The entry is in the mounted archive, yet the load gives null, because TGA files are not
    // looked up there.
    EXPECT_EQ(ImageLib::LoadImageFile("imagelibpak/only", false), nullptr);
}

TEST(ImageLibImage, WrapsBorrowedPixelsAndCapsSizes)
{
    uint32_t borrowed[4] = {1, 2, 3, 4};
    {
        ImageLib::Image image;
        EXPECT_EQ(image.mWidth, 0);
        EXPECT_EQ(image.GetBits(), nullptr);
        image.mWidth = 2;
        image.mHeight = 2;
        image.mBits = borrowed;
        EXPECT_EQ(image.GetBits()[3], 4u);
        image.mBits = nullptr;  // not ours to free
    }
    EXPECT_TRUE(ImageLib::IsImageSizeAllowed(1, 1));
    EXPECT_TRUE(ImageLib::IsImageSizeAllowed(ImageLib::kMaxImageDimension, 512));
    // Both the sides and the area are limited. 4096 x 4096, or 16,777,216 pixels, is still
    // accepted, and one more column is refused. A side over kMaxImageDimension is refused even
    // when the other side is 1.
    EXPECT_TRUE(ImageLib::IsImageSizeAllowed(4096, 4096));
    EXPECT_FALSE(ImageLib::IsImageSizeAllowed(4097, 4096));
    EXPECT_FALSE(ImageLib::IsImageSizeAllowed(0, 5));
    EXPECT_FALSE(ImageLib::IsImageSizeAllowed(ImageLib::kMaxImageDimension + 1, 1));
    EXPECT_FALSE(ImageLib::IsImageSizeAllowed(ImageLib::kMaxImageDimension, ImageLib::kMaxImageDimension));
    EXPECT_EQ(ImageLib::AllocateImage(70000, 70000), nullptr);
}

namespace {

// Overwrites two bytes in place, so the string must already reach past at + 1. For 4096, which is
// 0x1000, big-endian order writes 10 00 and little-endian order 00 10.
void PutU16(std::string& bytes, size_t at, int value, bool bigEndian)
{
    bytes[at + (bigEndian ? 1 : 0)] = char(value & 0xFF);
    bytes[at + (bigEndian ? 0 : 1)] = char(value >> 8);
}

void PutU32BigEndian(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
}

}  // namespace

// Small files whose headers declare 8192 x 4096 pixels (twice the limit) are
// refused by every reader before it decodes or allocates, with the size named.
TEST(ImageLibImage, ReadersRefuseDeclaredSizesOverTheLimitAndSayWhy)
{
    using namespace ImageTest;
    std::string jpeg = EncodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 90));
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes come a two-byte length and a one-byte precision, so the height
    // lies at offset 5 and the width at offset 7.
    PutU16(jpeg, sof + 5, 4096, true);
    PutU16(jpeg, sof + 7, 8192, true);

    GifSpec gifSpec{2, 2, {0, 0, 0, 255, 255, 255}, {0, 1, 1, 0}};
    std::string gif = EncodeGif(gifSpec);
    // The header and the palette of 0 and 255 bytes hold no comma, so the first one found starts
    // the image descriptor. Its size follows the separator and two 16-bit positions, at offset 5;
    // the screen size lies at offset 6 of the file.
    const size_t descriptor = gif.find(',');
    ASSERT_NE(descriptor, std::string::npos);
    for (size_t at : {size_t(6), descriptor + 5}) {
        PutU16(gif, at, 8192, false);
        PutU16(gif, at + 2, 4096, false);
    }

    // SIZ: image and tile sizes, one tile.
    std::string j2k = EncodeJpeg2000(4, 4, 1, std::vector<uint8_t>(16, 7), false);
    ASSERT_EQ(j2k.substr(0, 4), "\xFF\x4F\xFF\x51");
    PutU32BigEndian(j2k, 8, 8192);
    PutU32BigEndian(j2k, 12, 4096);
    // The tile size grows with the image. Left at 4 x 4, it would declare 2048 x 1024 tiles and
    // the file could be refused for that reason instead.
    PutU32BigEndian(j2k, 24, 8192);
    PutU32BigEndian(j2k, 28, 4096);

    // One bit per pixel keeps the rows short.
    PngSpec pngSpec;
    pngSpec.width = 8192;
    pngSpec.height = 4096;
    pngSpec.bitDepth = 1;
    pngSpec.colourType = 0;
    // 8192 pixels of one bit take 1024 bytes a row. This file is encoded at its full size, since a
    // size changed afterwards would no longer match the CRC of the header chunk.
    pngSpec.rows.assign(4096, std::vector<uint8_t>(1024, 0x55));
    const std::string png = EncodePng(pngSpec);

    struct Case {
        const char* name;
        const std::string& bytes;
        ImageLib::Image* (*decode)(const uint8_t*, size_t);
    } cases[] = {
        {"jpeg", jpeg, ImageLib::DecodeJPEG},
        {"gif", gif, ImageLib::DecodeGIF},
        {"jpeg 2000", j2k, ImageLib::DecodeJPEG2000},
        {"png", png, ImageLib::DecodePNG},
    };
    for (const Case& c : cases) {
        // A new folder for each reader means that the message found below can only come from that
        // reader.
        TempDir dir;
        setenv("ORVO_DEBUG_LOG", dir.File("debug.log").c_str(), 1);
        ImageLib::Image* image = c.decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        unsetenv("ORVO_DEBUG_LOG");
        EXPECT_EQ(image, nullptr) << c.name;
        // Does nothing for the expected null, and frees the image if a reader did return one.
        delete image;
        EXPECT_NE(dir.Read("debug.log").find("8192 x 4096 pixels refused"), std::string::npos) << c.name;
    }
}
