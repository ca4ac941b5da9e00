#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "tests/framework/resources/image_lib_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using ImageTest::GifSpec;
using ImageTest::Pixels;
using ImageTest::TakeImage;

namespace {

Pixels Decode(const std::string& bytes)
{
    return TakeImage(ImageLib::DecodeGIF(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A palette of n entries: entry i = (i, 255 - i, i * 3).
std::vector<uint8_t> Palette(int n)
{
    std::vector<uint8_t> p;
    for (int i = 0; i < n; ++i)
        p.insert(p.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    return p;
}

uint32_t Colour(int i)
{
    return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(uint8_t(i * 3));
}

GifSpec Noise(int w, int h, int colours, uint32_t seed)
{
    GifSpec spec;
    spec.width = w;
    spec.height = h;
    spec.palette = Palette(colours);
    uint32_t state = seed;
    for (int i = 0; i < w * h; ++i) {
        state = state * 1103515245u + 12345u;
        spec.indices.push_back(uint8_t((state >> 16) % uint32_t(colours)));
    }
    return spec;
}

std::vector<uint32_t> Expected(const GifSpec& spec)
{
    std::vector<uint32_t> out;
    for (uint8_t i : spec.indices)
        out.push_back(int(i) == spec.transparent ? 0u : Colour(i));
    return out;
}

}  // namespace

TEST(GifReader, DecodesIndicesThroughTheColourTables)
{
    struct Case {
        const char* what;
        GifSpec spec;
    };
    GifSpec local = Noise(16, 9, 16, 2);
    local.localTable = true;
    GifSpec extensions = Noise(5, 5, 4, 3);
    extensions.comment = true;
    GifSpec transparent = Noise(12, 12, 8, 4);
    transparent.transparent = 5;
    GifSpec two = Noise(7, 3, 2, 5);
    const std::vector<Case> cases = {
        {"global table", Noise(20, 10, 256, 1)},
        {"local table", local},
        {"comment and application blocks", extensions},
        {"transparent index 5", transparent},
        {"two colours", two},
    };
    for (const Case& c : cases) {
        Pixels p = Decode(ImageTest::EncodeGif(c.spec));
        EXPECT_EQ(p.width, c.spec.width) << c.what;
        EXPECT_EQ(p.bits, Expected(c.spec)) << c.what;
    }
}

TEST(GifReader, InterlacedRowsComeBackInImageOrder)
{
    // Row r is filled with index r: a ten-row file stores rows 0, 8, 4, 2, 6,
    // 1, 3, 5, 7, 9.
    for (int height : {1, 2, 3, 5, 10, 17}) {
        GifSpec spec;
        spec.width = 3;
        spec.height = height;
        spec.palette = Palette(32);
        spec.interlaced = true;
        for (int y = 0; y < height; ++y)
            spec.indices.insert(spec.indices.end(), 3, uint8_t(y));
        Pixels p = Decode(ImageTest::EncodeGif(spec));
        EXPECT_EQ(p.bits, Expected(spec)) << height;
    }
}

TEST(GifReader, FullCodeTablesWorkWithAndWithoutAClearCode)
{
    // Noise of 256 colours fills the 4096-entry table many times over.
    GifSpec clears = Noise(200, 120, 256, 7);
    EXPECT_EQ(Decode(ImageTest::EncodeGif(clears)).bits, Expected(clears));
    // An encoder that defers its clear code keeps sending 12-bit codes
    // against the full table.
    GifSpec deferred = Noise(200, 120, 256, 8);
    deferred.deferClear = true;
    EXPECT_EQ(Decode(ImageTest::EncodeGif(deferred)).bits, Expected(deferred));
    // Long runs reach the codes being defined (the string-plus-first case).
    GifSpec runs;
    runs.width = 300;
    runs.height = 40;
    runs.palette = Palette(4);
    runs.deferClear = true;
    for (int i = 0; i < 300 * 40; ++i)
        runs.indices.push_back(uint8_t((i / 997) % 4));
    EXPECT_EQ(Decode(ImageTest::EncodeGif(runs)).bits, Expected(runs));
}

TEST(GifReader, BadDataEndsTheImageAndTheRestStaysTransparent)
{
    // Index 6 is beyond a colour table of four entries.
    GifSpec beyond;
    beyond.width = 4;
    beyond.height = 2;
    beyond.palette = Palette(4);
    beyond.minimumCodeSize = 3;
    beyond.indices = {1, 2, 3, 6, 1, 1, 1, 1};
    Pixels p = Decode(ImageTest::EncodeGif(beyond));
    EXPECT_EQ(p.bits, (std::vector<uint32_t>{Colour(1), Colour(2), Colour(3), 0, 0, 0, 0, 0}));

    // A first code after the clear that is not a single index: nothing.
    GifSpec plain;
    plain.width = 2;
    plain.height = 1;
    plain.palette = Palette(4);
    plain.indices = {1, 1};
    std::string file = ImageTest::EncodeGif(plain);
    // The file ends: minimum code size 2, one sub-block of two bytes, the
    // block terminator and ';'. Replace the data by codes of 3 bits: clear
    // (4), then 6 (not yet defined) as the first code.
    const size_t codeSizeAt = file.size() - 6;
    ASSERT_EQ(file[codeSizeAt], 2);
    std::string broken = file.substr(0, codeSizeAt + 1) + std::string("\x01", 1) + char(4 | (6 << 3)) +
                         std::string("\x00;", 2);
    Pixels none = Decode(broken);
    EXPECT_EQ(none.width, 2);
    EXPECT_EQ(none.bits, (std::vector<uint32_t>{0, 0}));
}

TEST(GifReader, TruncatedAndCorruptedFilesFailCleanly)
{
    GifSpec spec = Noise(23, 17, 64, 11);
    spec.interlaced = true;
    spec.transparent = 3;
    spec.comment = true;
    const std::string good = ImageTest::EncodeGif(spec);
    ASSERT_EQ(Decode(good).bits, Expected(spec));

    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> refused = {
        {"empty", ""},
        {"bad signature", "GIF90a" + good.substr(6)},
        {"trailer before any image", good.substr(0, 13 + 64 * 3) + ";"},
        {"no image before the end", good.substr(0, 13 + 64 * 3)},
        {"cut colour table", good.substr(0, 40)},
    };
    for (const Case& c : refused)
        EXPECT_TRUE(Decode(c.bytes).bits.empty()) << c.what;

    // Cut data: the image keeps its size, decoded as far as the data goes.
    for (size_t length = 0; length < good.size(); ++length) {
        Pixels p = Decode(good.substr(0, length));
        EXPECT_TRUE(p.bits.empty() || p.bits.size() == size_t(23 * 17)) << length;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        for (int mask : {0x01, 0x80, 0xFF}) {
            std::string bad = good;
            bad[i] = char(bad[i] ^ mask);
            Pixels p = Decode(bad);
            EXPECT_EQ(p.bits.size(), size_t(p.width) * size_t(p.height)) << i;
        }
    }
    TestSupport::TempDir dir;
    dir.Write("pic.gif", good);
    EXPECT_EQ(TakeImage(ImageLib::ReadGIFFile(dir.File("pic.gif"))).bits, Expected(spec));
}
