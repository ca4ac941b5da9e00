/*
 * Checks the PNG reader and writer on files that EncodePng builds in memory from a PngSpec.
 * Decoded pixels are compared as 32-bit ARGB values, whatever the colour type, bit depth or
 * interlacing of the file. Saving is tested by reading the result back and by making it fail while
 * an older file is in place. The remaining tests feed cut, altered and oversized files and expect
 * no image, and the last one also watches the address space of the process to see that a declared
 * chunk length is not allocated.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "tests/framework/resources/image_lib_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using ImageTest::PngSpec;
using ImageTest::Pixels;
using ImageTest::TakeImage;
using TestSupport::TempDir;

namespace {

Pixels Decode(const std::string& bytes)
{
    return TakeImage(ImageLib::DecodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The expected ARGB of pixel (x, y) for the formats below.
uint32_t Grey(int v)
{
    // The multiplication copies the value into red, green and blue: 0x33 becomes 0x333333, under
    // an opaque alpha.
    return 0xFF000000u | uint32_t(v) * 0x010101u;
}

PngSpec Spec(int w, int h, int depth, int type, bool interlaced = false)
{
    PngSpec s;
    s.width = w;
    s.height = h;
    s.bitDepth = depth;
    s.colourType = type;
    s.interlaced = interlaced;
    // The rows start out empty. The caller must fill each with all its bytes, because EncodePng
    // hands them to libpng by pointer without a length.
    s.rows.assign(size_t(h), {});
    return s;
}

// The peak of the process's address space in KB, which a block allocated and
// freed again still shows afterwards.
long PeakAddressSpaceKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number follows the seven characters of the label; std::stol skips the blanks before
        // it and stops at the unit. The result is -1 if the line is not there.
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stol(line.substr(7));
    }
    return -1;
}

}  // namespace

TEST(PngReader, EveryColourTypeAndDepthArrivesAsArgb)
{
    struct Case {
        const char* what;
        PngSpec spec;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;

    PngSpec g1 = Spec(8, 1, 1, 0);
    g1.rows[0] = {0xA5};  // 1010 0101
    cases.push_back({"grey 1-bit", g1, {Grey(255), Grey(0), Grey(255), Grey(0), Grey(0), Grey(255), Grey(0), Grey(255)}});

    PngSpec g4 = Spec(2, 1, 4, 0);
    // The two halves of the byte are the samples 3 and 15. Scaling from 0..15 to 0..255 multiplies
    // by 17, which gives 0x33 and 0xFF.
    g4.rows[0] = {0x3F};
    cases.push_back({"grey 4-bit", g4, {Grey(0x33), Grey(0xFF)}});

    PngSpec g16 = Spec(2, 1, 16, 0);
    // Samples of 16 bits are stored high byte first and come down to that byte: 0x1234 gives 0x12
    // and 0xFEDC gives 0xFE.
    g16.rows[0] = {0x12, 0x34, 0xFE, 0xDC};
    cases.push_back({"grey 16-bit", g16, {Grey(0x12), Grey(0xFE)}});

    PngSpec ga = Spec(1, 1, 8, 4);
    ga.rows[0] = {0x40, 0x80};
    cases.push_back({"grey alpha", ga, {0x80404040}});

    PngSpec rgb16 = Spec(2, 1, 16, 2);
    rgb16.rows[0] = {0x11, 0, 0x22, 0, 0x33, 0, 0xAA, 0xFF, 0xBB, 0xFF, 0xCC, 0xFF};
    cases.push_back({"RGB 16-bit", rgb16, {0xFF112233, 0xFFAABBCC}});

    PngSpec rgba16 = Spec(1, 1, 16, 6);
    rgba16.rows[0] = {0x11, 1, 0x22, 2, 0x33, 3, 0x44, 4};
    cases.push_back({"RGBA 16-bit", rgba16, {0x44112233}});

    PngSpec pal = Spec(3, 1, 2, 3);
    pal.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Only the first two palette entries have an alpha here. The third gets none from tRNS and so
    // stays opaque.
    pal.trns = {0x00, 0x80};
    pal.rows[0] = {0x18};  // 00 01 10
    cases.push_back({"palette with tRNS", pal, {0x00FF0000, 0x8000FF00, 0xFF0000FF}});

    for (const Case& c : cases) {
        std::string bytes = ImageTest::EncodePng(c.spec);
        ASSERT_FALSE(bytes.empty()) << c.what;
        Pixels p = Decode(bytes);
        EXPECT_EQ(p.bits, c.expected) << c.what;
    }
}

TEST(PngReader, InterlacedImagesDecodeEveryPass)
{
    // 13 x 11 RGBA covers partial blocks of all seven passes.
    Pixels pattern = ImageTest::Pattern(13, 11, 5);
    for (int depth : {8, 16}) {
        PngSpec spec = Spec(13, 11, depth, 6, true);
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 13; ++x) {
                const uint32_t v = pattern.bits[size_t(y) * 13 + size_t(x)];
                // The shifts take red, green, blue and alpha out of the ARGB value in the order in
                // which a PNG stores them.
                for (int shift : {16, 8, 0, 24}) {
                    spec.rows[size_t(y)].push_back(uint8_t(v >> shift));
                    // Fills the low byte of each 16-bit sample. The reader drops it, so both
                    // depths must give the same pattern.
                    if (depth == 16)
                        spec.rows[size_t(y)].push_back(0x5A);
                }
            }
        }
        Pixels p = Decode(ImageTest::EncodePng(spec));
        EXPECT_EQ(p.width, 13);
        EXPECT_EQ(p.bits, pattern.bits) << depth;
    }
}

TEST(PngWriter, RoundTripKeepsTheAlphaChannel)
{
    TempDir dir;
    Pixels pattern = ImageTest::Pattern(7, 5, 3);
    ImageLib::Image image;
    image.mWidth = 7;
    image.mHeight = 5;
    image.mBits = pattern.bits.data();
    EXPECT_TRUE(ImageLib::SavePng(dir.File("out.png"), image));
    // The pixels belong to the pattern's vector, so the pointer is cleared before the image is
    // destroyed and could free them.
    image.mBits = nullptr;

    Pixels back = TakeImage(ImageLib::ReadPNGFile(dir.File("out.png")));
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.bits, pattern.bits);
    // 8-bit RGBA with an sBIT chunk.
    const std::string bytes = dir.Read("out.png");
    // The signature takes 8 bytes, the chunk length and type 8, and width and height 8 more, so
    // the bit depth is byte 24 and the colour type byte 25. Type 6 is RGBA.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
    EXPECT_NE(bytes.find("sBIT"), std::string::npos);
}

TEST(PngWriter, FailureLeavesTheOldFileInPlace)
{
    TempDir dir;
    dir.Write("keep.png", "old");
    ImageLib::Image empty;  // no pixels
    EXPECT_FALSE(ImageLib::SavePng(dir.File("keep.png"), empty));
    EXPECT_EQ(dir.Read("keep.png"), "old");
    uint32_t pixel = 0xFF123456;
    ImageLib::Image one;
    one.mWidth = one.mHeight = 1;
    one.mBits = &pixel;
    // The pixel is valid this time; the save fails because the folder does not exist.
    EXPECT_FALSE(ImageLib::SavePng(dir.File("no/such/folder/x.png"), one));
    one.mBits = nullptr;
}

TEST(PngReader, TruncatedCorruptedAndOversizedFilesFailCleanly)
{
    Pixels pattern = ImageTest::Pattern(9, 6, 9);
    PngSpec spec = Spec(9, 6, 8, 6, true);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            for (int shift : {16, 8, 0, 24})
                spec.rows[size_t(y)].push_back(uint8_t(pattern.bits[size_t(y) * 9 + size_t(x)] >> shift));
    const std::string good = ImageTest::EncodePng(spec);
    ASSERT_EQ(Decode(good).bits, pattern.bits);

    // libpng checks every chunk's CRC, so a cut or changed file never
    // yields an image.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_TRUE(Decode(good.substr(0, length)).bits.empty()) << length;
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        // XOR with a value other than 0 changes every byte it meets, so no round of the loop
        // decodes the intact file by accident.
        bad[i] = char(bad[i] ^ 0x41);
        Pixels p = Decode(bad);
        EXPECT_TRUE(p.bits.empty()) << i;
    }

    // A header larger than the library allocates.
    PngSpec wide = Spec(40000, 1, 1, 0);
    // 40000 pixels of one bit fill exactly 5000 bytes, so the file is well formed and only its
    // width is at fault.
    wide.rows[0].assign(5000, 0);
    EXPECT_TRUE(Decode(ImageTest::EncodePng(wide)).bits.empty());
    EXPECT_EQ(ImageLib::ReadPNGFile("no/such/file.png"), nullptr);
}

TEST(PngReader, AChunkLongerThanTheFileFailsWithoutAllocatingItsLength)
{
    PngSpec spec = Spec(5, 4, 8, 0);
    for (auto& row : spec.rows)
        row.assign(5, 0x80);
    const std::string good = ImageTest::EncodePng(spec);
    ASSERT_FALSE(Decode(good).bits.empty());
    // The IHDR chunk has 4 bytes of length, 4 of type, 13 of data and 4 of CRC, together 25.
    const size_t afterHeader = 8 + 25;  // the signature and the IHDR chunk

    // Each of these chunks is read whole before it is looked at; the file
    // ends a few bytes into the 2 GB its header declares.
    for (const char* type : {"sPLT", "iTXt", "zTXt", "tEXt", "iCCP", "eXIf", "ruSt"}) {
        // The explicit count of 4 keeps the zero byte at the end of the length, where a plain C
        // string would stop. The length reads 0x7FFFFF00, while only 7 bytes of data follow.
        const std::string chunk = std::string("\x7F\xFF\xFF\x00", 4) + type + "payload";
        const std::string bad = good.substr(0, afterHeader) + chunk;
        // The peak never falls, so it is read again for each type and only the growth during this
        // decode counts. The bound of 256 MB lies well below the declared 2 GB.
        const long before = PeakAddressSpaceKb();
        ASSERT_GT(before, 0);
        EXPECT_TRUE(Decode(bad).bits.empty()) << type;
        EXPECT_LT(PeakAddressSpaceKb() - before, 256L * 1024) << type;
    }
}
