/*
 * Checks the TGA reader and the pixel conversions behind it by building tiny images from a
 * TgaSpec, encoding them to bytes and comparing exact results. The TgaReader tests mostly send
 * those bytes through a file in a temporary folder and get back 0xAARRGGBB values, with a refused
 * file showing up as an empty pixel list. The TgaConversion tests parse the bytes in memory
 * instead; Parse has to succeed first, and the colour, channel and mask calls then write into an
 * array of the caller's that an Area describes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "framework/resources/pak_interface.hpp"
#include "framework/resources/tga_image.hpp"
#include "tests/framework/resources/image_lib_test_util.hpp"
#include "tests/framework/resources/pak_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using ImageLib::cFileImage;
using ImageLib::cTGAImage;
using ImageTest::EncodeTga;
using ImageTest::Pixels;
using ImageTest::TakeImage;
using ImageTest::TgaSpec;
using TestSupport::TempDir;

namespace {

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// 2 x 2, 24-bit, stored rows: (blue, green), (red, white).
TgaSpec TwoByTwo(uint8_t descriptor)
{
    TgaSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.descriptor = descriptor;
    // Pixels are stored blue, green, red, so 255, 0, 0 is blue and comes out as 0xFF0000FF. Four
    // different colours make any swap of rows or columns visible.
    spec.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    return spec;
}

// Goes through the disk on purpose, so that opening and reading the file are tested along with the
// decoding. A second call with the same name replaces the earlier file.
Pixels LoadTga(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    dir.Write(name, bytes);
    return TakeImage(ImageLib::ReadTGAFile(dir.File(name)));
}

}  // namespace

TEST(TgaReader, BottomUpRowsComeOutTopDownAndTheTopDownBitKeepsStoredOrder)
{
    TempDir dir;
    Pixels up = LoadTga(dir, "up.tga", EncodeTga(TwoByTwo(0)));
    ASSERT_EQ(up.width, 2);
    ASSERT_EQ(up.height, 2);
    // With descriptor 0 the first stored row is the bottom one, so the second stored row (red,
    // white) leads the result.
    EXPECT_EQ(up.bits, (std::vector<uint32_t>{0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00}));

    Pixels down = LoadTga(dir, "down.tga", EncodeTga(TwoByTwo(ImageLib::kTgaTopDown)));
    EXPECT_EQ(down.bits, (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}));
}

TEST(TgaReader, RowsStoredRightToLeftComeOutLeftToRight)
{
    TempDir dir;
    const uint8_t fromRight = ImageLib::kTgaRightToLeft;
    const uint8_t fromRightTopDown = ImageLib::kTgaRightToLeft | ImageLib::kTgaTopDown;
    Pixels up = LoadTga(dir, "up.tga", EncodeTga(TwoByTwo(fromRight)));
    // Both orders are turned here: the second stored row (red, white) comes first and is mirrored
    // to white, red.
    EXPECT_EQ(up.bits, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    Pixels down = LoadTga(dir, "down.tga", EncodeTga(TwoByTwo(fromRightTopDown)));
    EXPECT_EQ(down.bits, (std::vector<uint32_t>{0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000}));

    // Odd widths, 16-bit pixels and run-length packets spanning rows.
    TgaSpec packed{3, 2, 16, 2 + ImageLib::kTgaRunLength, fromRightTopDown, "", {}, 24, 0, {}};
    // The spec has no pixels, so this is the header alone and the packets are appended by hand.
    // Packet byte 0x02 announces three raw pixels, 0x82 a run of three. The explicit length 10 is
    // needed because the data holds zero bytes, at which a plain C string would end.
    const std::string head = EncodeTga(packed);
    // Row 0: blue, green, red (stored from the right); row 1: three whites.
    const std::string runs = std::string("\x02\x1F\x00\xE0\x03\x00\x7C\x82\xFF\x7F", 10);
    Pixels odd = LoadTga(dir, "odd.tga", head + runs);
    // The raw pixels 0x001F, 0x03E0 and 0x7C00 are blue, green and red, and come out mirrored. A
    // full five-bit channel is 31, and 31 << 3 = 0xF8, so white is 0xFFF8F8F8 and not 0xFFFFFFFF.
    EXPECT_EQ(odd.bits, (std::vector<uint32_t>{0xFFF80000, 0xFF00F800, 0xFF0000F8, 0xFFF8F8F8, 0xFFF8F8F8,
                                               0xFFF8F8F8}));
}

TEST(TgaReader, ConvertsEveryDepth)
{
    TempDir dir;
    struct Case {
        const char* what;
        TgaSpec spec;
        uint32_t expected;
    };
    TgaSpec sixteen{1, 1, 16, 2, 0, "", {}, 24, 0, {0xFF, 0x7F}};
    TgaSpec fifteen{1, 1, 15, 2, 0, "", {}, 24, 0, {0x1F, 0x00}};  // blue only
    TgaSpec grey{1, 1, 8, 3, 0, "", {}, 24, 0, {200}};
    // The fourth byte is alpha and is kept: 0x10, 0x20, 0x30, 0x40 in blue, green, red, alpha
    // order read back as 0x40302010. The other depths come out with alpha 0xFF.
    TgaSpec alpha{1, 1, 32, 2, 0, "", {}, 24, 0, {0x10, 0x20, 0x30, 0x40}};
    std::vector<uint8_t> map(256 * 3, 0);
    map[7 * 3] = 1;  // entry 7: blue 1, green 2, red 3
    map[7 * 3 + 1] = 2;
    map[7 * 3 + 2] = 3;
    TgaSpec mapped{1, 1, 8, 1, 0, "", map, 24, 0, {7}};
    // A short colour map that starts at index 4, in 32-bit entries.
    TgaSpec shortMap{1, 1, 8, 1, 0, "", {9, 8, 7, 0xAA, 6, 5, 4, 0xAA}, 32, 4, {5}};
    TgaSpec withId{1, 1, 24, 2, 0, "identifier", {}, 24, 0, {1, 2, 3}};
    // In the short map the first entry answers to index 4, so pixel 5 picks the second entry,
    // bytes 6, 5, 4, which gives red 4, green 5, blue 6. Its fourth byte 0xAA does not reach the
    // result, whose alpha is 0xFF.
    std::vector<Case> cases = {
        {"16-bit 0x7FFF", sixteen, 0xFFF8F8F8},     {"15-bit blue", fifteen, 0xFF0000F8},
        {"8-bit grey", grey, 0xFFC8C8C8},           {"32-bit alpha", alpha, 0x40302010},
        {"colour map", mapped, 0xFF030201},         {"short 32-bit map", shortMap, 0xFF040506},
        {"id field skipped", withId, 0xFF030201},
    };
    for (const Case& c : cases) {
        Pixels p = LoadTga(dir, "case.tga", EncodeTga(c.spec));
        // Stops the test on a refused image, since the next line reads element 0.
        ASSERT_EQ(p.bits.size(), 1u) << c.what;
        EXPECT_EQ(p.bits[0], c.expected) << c.what;
    }
}

TEST(TgaReader, RejectsWhatItCannotRead)
{
    TempDir dir;
    const std::string good = EncodeTga(TwoByTwo(0));
    // Every proper prefix has to be refused, whether the cut falls in the header or in the pixels;
    // a partly filled image is not accepted.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_EQ(LoadTga(dir, "cut.tga", good.substr(0, length)).bits.size(), 0u) << length;

    // Works on a copy, so each case differs from the good file in one byte. The offsets are those
    // of the TGA header: 0 id length, 2 image type, 12 and 14 the low bytes of width and height,
    // 16 the depth.
    auto patched = [&](size_t offset, uint8_t value) {
        std::string s = good;
        s[offset] = char(value);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // In the first case the old pixel byte 255 is read as a packet header, a run whose pixel needs
    // three bytes while two are left. The raw packet 0x03 promises four pixels, 12 bytes, and
    // three follow. Height 3 needs 18 pixel bytes where 12 are stored.
    std::vector<Case> cases = {
        {"run-length data cut short", patched(2, 10).substr(0, 18 + 3)},
        {"run-length raw packet cut short", patched(2, 10).substr(0, 18) + std::string("\x03\x01\x02\x03", 4)},
        {"no image", patched(2, 0)},
        {"mapped without map", patched(2, 1)},
        {"bad depth", patched(16, 20)},
        {"zero width", patched(12, 0)},
        {"id field beyond the file", patched(0, 200)},
        {"run-length id field beyond the file", patched(0, 200).replace(2, 1, 1, char(10))},
        {"map beyond the file", EncodeTga({1, 1, 8, 1, 0, "", std::vector<uint8_t>(30, 0), 24, 0, {}}).substr(0, 40)},
        {"odd map entries", EncodeTga({1, 1, 8, 1, 0, "", {1, 2, 3}, 8, 0, {0}})},
        {"height larger than the data", patched(14, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadTga(dir, "bad.tga", c.bytes).bits.size(), 0u) << c.what;

    // Every single corrupted byte either reads or is refused, never more.
    for (size_t i = 0; i < good.size(); ++i) {
        for (int v : {0x00, 0x7F, 0xFF}) {
            Pixels p = LoadTga(dir, "flip.tga", patched(i, uint8_t(v)));
            // Holds for both outcomes: a refused file has no pixels and must then report a zero
            // width or height as well.
            EXPECT_EQ(p.bits.size(), size_t(p.width) * size_t(p.height));
        }
    }
}

TEST(TgaReader, ExpandsRunLengthPacketsAcrossRows)
{
    TempDir dir;
    // 3 x 2, 24-bit, top-down: a run of four red pixels running into the
    // second row, then two raw pixels (blue, green).
    TgaSpec spec{3, 2, 24, 2 + ImageLib::kTgaRunLength, ImageLib::kTgaTopDown, "", {}, 24, 0, {}};
    // The high bit of a packet byte marks a run and the low seven bits hold the count less one:
    // 0x83 is a run of four, 0x01 two raw pixels.
    spec.pixels = {0x83, 0, 0, 255, 0x01, 255, 0, 0, 0, 255, 0};
    Pixels p = LoadTga(dir, "rle.tga", EncodeTga(spec));
    EXPECT_EQ(p.bits, (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF,
                                             0xFF00FF00}));
    // Colour-mapped and grey run-length files.
    TgaSpec grey{2, 1, 8, 3 + ImageLib::kTgaRunLength, 0, "", {}, 24, 0, {0x81, 77}};
    EXPECT_EQ(LoadTga(dir, "grey.tga", EncodeTga(grey)).bits, (std::vector<uint32_t>{0xFF4D4D4D, 0xFF4D4D4D}));
    // A run longer than the image is cut at its end.
    TgaSpec longRun{1, 1, 16, 2 + ImageLib::kTgaRunLength, 0, "", {}, 24, 0, {0xFF, 0xFF, 0x7F}};
    // Packet byte 0xFF stands for 128 pixels, while the image has room for one.
    EXPECT_EQ(LoadTga(dir, "long.tga", EncodeTga(longRun)).bits, (std::vector<uint32_t>{0xFFF8F8F8}));
}

TEST(TgaReader, FactoryKnowsTgaNamesInAnyCaseAndOfAnyLength)
{
    // The factory decides by the name; no file is written for these. A bare "tga" without a dot
    // has no extension and gives null.
    EXPECT_NE(ImageLib::CreateFileImage("A.TGA"), nullptr);
    EXPECT_NE(ImageLib::CreateFileImage(std::string(400, 'x') + ".Tga"), nullptr);
    EXPECT_EQ(ImageLib::CreateFileImage("a.png"), nullptr);
    EXPECT_EQ(ImageLib::CreateFileImage("tga"), nullptr);
    // A missing file answers 1, which sets it apart from the -1 of a reader that does not support
    // loading at all.
    EXPECT_EQ(ImageLib::CreateFileImage("missing.tga")->Load("missing.tga"), 1);
}

TEST(TgaReader, ReadsOnlyFromTheDisk)
{
    ASSERT_NE(gPakInterface, nullptr);
    TempDir dir;
    dir.Write("tga.pak", MakePak({{"tgapaktest\\inpak.tga", EncodeTga(TwoByTwo(0))}}));
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("tga.pak")));
    // The archive is mounted through a global and this test does not unmount it, hence the
    // distinctive folder name. Opening the entry first proves that it can be found, so the null
    // below comes from the TGA reader not looking in archives.
    PakFileHandle* h = PakFileOpen("tgapaktest/inpak.tga", "rb");
    ASSERT_NE(h, nullptr);  // the archive holds it
    PakFileClose(h);
    EXPECT_EQ(ImageLib::ReadTGAFile("tgapaktest/inpak.tga"), nullptr);
}

TEST(TgaConversion, ScalesByBoxesIntoAnyChannelLayoutKeepingOtherBits)
{
    // 4 x 2 grey ramp, top-down: row 0 = 0, 40, 80, 120; row 1 = 160, 200, 240, 250.
    TgaSpec spec{4, 2, 8, 3, ImageLib::kTgaTopDown, "", {}, 24, 0, {0, 40, 80, 120, 160, 200, 240, 250}};
    cTGAImage tga;
    ASSERT_EQ(tga.Parse(Bytes(EncodeTga(spec))), 0);

    // Halved into 2 x 1 pixels of 16 bits, 5-6-5 with the colours, keeping
    // nothing else (all bits are written).
    std::vector<uint16_t> out(2, 0);
    // An Area lists the source rectangle, the target array, the target position and size, then
    // bytes per pixel and bytes per row. Here 4 x 2 source pixels shrink to 2 x 1 pixels of 2
    // bytes, 4 bytes to a row.
    cFileImage::Area area{0, 0, 4, 2, out.data(), 0, 0, 2, 1, 2, 4};
    ASSERT_EQ(tga.GetColours(area, 5, 6, 5, 0, 11, 5, 0, 0), 0);
    // Boxes of 2 x 2: (0 + 40 + 160 + 200) / 4 = 100, (80 + 120 + 240 + 250) / 4 = 172.
    auto rgb565 = [](int v) { return uint16_t(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3)); };
    // For 100 the channels are 12, 25 and 12, for 172 they are 21, 43 and 21: low bits are cut
    // off, not rounded.
    EXPECT_EQ(out[0], rgb565(100));
    EXPECT_EQ(out[1], rgb565(172));

    // Same size into a sub-rectangle of a 32-bit array: only red is written,
    // the other bits stay.
    std::vector<uint32_t> dest(3 * 3, 0xAB00CDEF);
    // A target size of -1 keeps the source size. Target position (1, 2) in rows of three is index
    // 2 * 3 + 1 = 7, and source pixels (1, 1) and (2, 1) are 200 = 0xC8 and 240 = 0xF0.
    cFileImage::Area sub{1, 1, 2, 1, dest.data(), 1, 2, -1, -1, 4, 12};
    ASSERT_EQ(tga.GetColours(sub, 8, 0, 0, 0, 16, 0, 0, 0), 0);
    EXPECT_EQ(dest[7], 0xABC8CDEFu);
    EXPECT_EQ(dest[8], 0xABF0CDEFu);
    EXPECT_EQ(dest[6], 0xAB00CDEFu);

    // A source rectangle outside the image is refused.
    cFileImage::Area outside{3, 0, 2, 1, dest.data(), 0, 0, -1, -1, 4, 12};
    EXPECT_EQ(tga.GetColours(outside, 8, 8, 8, 0, 16, 8, 0, 0), -1);
    EXPECT_EQ(tga.GetChannel(outside, 8, 24), -1);
}

TEST(TgaConversion, MaskAndBlackPixelFollowTheColourMap)
{
    std::vector<uint8_t> map(256 * 3, 0);
    map[3] = 9;  // entry 1 not black; entry 0 black
    TgaSpec spec{2, 1, 8, 1, 0, "", map, 24, 0, {1, 0}};
    cTGAImage tga;
    ASSERT_EQ(tga.Parse(Bytes(EncodeTga(spec))), 0);
    EXPECT_EQ(tga.HasBlackPixel(), 1);
    std::vector<uint32_t> dest(2, 0x00000055);
    cFileImage::Area area{0, 0, 2, 1, dest.data(), 0, 0, -1, -1, 4, 8};
    // A pixel whose map entry is not black sets all 8 bits at shift 24, a black one clears them.
    // The low byte 0x55 lies outside the mask and stays.
    ASSERT_EQ(tga.GetMask(area, 8, 24), 0);
    EXPECT_EQ(dest[0], 0xFF000055u);
    EXPECT_EQ(dest[1], 0x00000055u);

    // The map still holds a black entry, but no pixel uses it any more, so the answer depends on
    // the pixels and not on the map alone. Parsing again on the same object replaces the earlier
    // image.
    spec.pixels = {1, 1};
    ASSERT_EQ(tga.Parse(Bytes(EncodeTga(spec))), 0);
    EXPECT_EQ(tga.HasBlackPixel(), 0);
    cTGAImage truecolour;
    ASSERT_EQ(truecolour.Parse(Bytes(EncodeTga(TwoByTwo(0)))), 0);
    EXPECT_EQ(truecolour.HasBlackPixel(), 0);
}

TEST(TgaConversion, DitherDiffusesTheErrorAndKeepsAlpha)
{
    // One row of 6 pixels, 32-bit: value 100 in the first byte, 255 in the
    // second, 37 in the third, alpha 0x80.
    TgaSpec spec{6, 1, 32, 2, ImageLib::kTgaTopDown, "", {}, 24, 0, {}};
    for (int i = 0; i < 6; ++i)
        spec.pixels.insert(spec.pixels.end(), {100, 255, 37, 0x80});
    cTGAImage tga;
    ASSERT_EQ(tga.Parse(Bytes(EncodeTga(spec))), 0);
    // The bit counts go in stored byte order: five for blue and green, eight for red.
    tga.Dither(5, 5, 8);
    std::vector<uint32_t> out(6, 0);
    cFileImage::Area area{0, 0, 6, 1, out.data(), 0, 0, -1, -1, 4, 24};
    ASSERT_EQ(tga.GetColours(area, 8, 8, 8, 0, 16, 8, 0, 0), 0);
    // GetColours was given no bits for its fourth channel, so alpha has to be fetched by a second
    // call into the same array.
    ASSERT_EQ(tga.GetChannel(area, 8, 24), 0);
    // The first row runs backwards: the last pixel is dithered first.
    const int expectedBlue[6] = {96, 104, 96, 104, 96, 104};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(out[x] & 0xFF, uint32_t(expectedBlue[x])) << x;
        EXPECT_EQ((out[x] >> 8) & 0xFF, 248u) << x;
        EXPECT_EQ((out[x] >> 16) & 0xFF, 37u) << x;  // 8 bits: untouched
        EXPECT_EQ(out[x] >> 24, 0x80u) << x;
    }

    // Eight bits everywhere changes nothing.
    cTGAImage same;
    ASSERT_EQ(same.Parse(Bytes(EncodeTga(spec))), 0);
    same.Dither(8, 8, 8);
    std::vector<uint32_t> kept(6, 0);
    cFileImage::Area keptArea{0, 0, 6, 1, kept.data(), 0, 0, -1, -1, 4, 24};
    ASSERT_EQ(same.GetColours(keptArea, 8, 8, 8, 0, 16, 8, 0, 0), 0);
    // 0x25, 0xFF and 0x64 are the original 37, 255 and 100; the top byte is 0 because alpha was
    // not fetched.
    EXPECT_EQ(kept[0], 0x0025FF64u);
}

TEST(TgaConversion, BaseReaderAnswersNotSupported)
{
    // Overrides nothing, so each call below reaches the base class's own answer: -1 for an
    // operation, and a plain 0 for the black pixel question.
    class Bare : public cFileImage {};
    Bare bare;
    uint32_t pixel = 0;
    cFileImage::Area area{0, 0, 1, 1, &pixel, 0, 0, -1, -1, 4, 4};
    EXPECT_EQ(bare.Load("x.tga"), -1);
    EXPECT_EQ(bare.Parse({1, 2, 3}), -1);
    EXPECT_EQ(bare.GetColours(area, 8, 8, 8, 0, 16, 8, 0, 0), -1);
    EXPECT_EQ(bare.GetChannel(area, 8, 24), -1);
    EXPECT_EQ(bare.GetMask(area, 8, 24), -1);
    EXPECT_EQ(bare.HasBlackPixel(), 0);
}
