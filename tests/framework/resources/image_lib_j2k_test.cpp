/*
 * Round-trips generated pixels through the test encoder and ImageLib's JPEG 2000 decoder, both as
 * bare code streams and inside JP2 files. Intact files must give back exact pixel values. Damaged
 * ones are judged only by whether the size of the returned buffer is consistent, since the
 * surviving pixels can't be predicted. The last test pins the limit on tile count from both sides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "tests/framework/resources/image_lib_test_util.hpp"

using ImageTest::Pixels;
using ImageTest::TakeImage;

namespace {

Pixels Decode(const std::string& bytes)
{
    return TakeImage(ImageLib::DecodeJPEG2000(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

TEST(Jpeg2000Reader, CodeStreamsAndJp2FilesDecodeLosslessly)
{
    const Pixels pattern = ImageTest::Pattern(19, 13, 21);
    for (int components : {1, 3, 4}) {
        std::vector<uint8_t> samples;
        std::vector<uint32_t> expected;
        for (uint32_t v : pattern.bits) {
            const uint8_t r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v), a = uint8_t(v >> 24);
            if (components == 1) {
                samples.push_back(r);
                // A single component comes back as grey: the multiplication copies the byte into
                // red, green and blue, so 0x12 becomes 0xFF121212.
                expected.push_back(0xFF000000u | uint32_t(r) * 0x010101u);
            } else {
                samples.insert(samples.end(), {r, g, b});
                if (components == 4)
                    samples.push_back(a);
                // Every pixel comes out opaque.
                expected.push_back(0xFF000000u | (v & 0xFFFFFF));
            }
        }
        for (bool jp2 : {false, true}) {
            const std::string file = ImageTest::EncodeJpeg2000(19, 13, components, samples, jp2);
            ASSERT_FALSE(file.empty());
            Pixels p = Decode(file);
            EXPECT_EQ(p.width, 19);
            EXPECT_EQ(p.bits, expected) << components << (jp2 ? " jp2" : " j2k");
        }
    }
}

TEST(Jpeg2000Reader, TruncatedAndCorruptedFilesFailCleanly)
{
    const Pixels pattern = ImageTest::Pattern(16, 16, 4);
    std::vector<uint8_t> samples;
    for (uint32_t v : pattern.bits)
        samples.insert(samples.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    for (bool jp2 : {false, true}) {
        const std::string good = ImageTest::EncodeJpeg2000(16, 16, 3, samples, jp2);
        // Without this check the loops below could pass on a decoder that returns nothing for
        // every input.
        ASSERT_EQ(Decode(good).bits.size(), 256u);
        for (size_t length = 0; length < good.size(); length += 5) {
            Pixels p = Decode(good.substr(0, length));
            EXPECT_TRUE(p.bits.empty() || p.bits.size() == 256u) << length;
        }
        for (size_t i = 0; i < good.size(); i += 2) {
            std::string bad = good;
            // XOR with a non-zero mask guarantees that the byte really changes.
            bad[i] = char(bad[i] ^ 0xA5);
            Pixels p = Decode(bad);
            // Damage to the header may alter the dimensions, so the buffer is compared with the
            // size the result itself reports; an empty buffer therefore needs a zero width or
            // height.
            EXPECT_EQ(p.bits.size(), size_t(p.width) * size_t(p.height)) << i;
        }
    }
    EXPECT_TRUE(Decode("not a jpeg 2000 file").bits.empty());
}

TEST(Jpeg2000Reader, AFileCutIntoMoreTilesThanTheLargestImageNeedsIsRefused)
{
    // The library sets up every tile a header declares, filled or not, so a
    // few hundred bytes could keep it busy for seconds; 4096 tiles cover the
    // largest image allowed in tiles of 64 x 64 pixels.
    struct Case {
        int width, height;
        bool jp2;
        bool decodes;
    };
    // With the final encoder argument of 1 giving one-pixel tiles, 64 x 64 makes exactly 4096
    // tiles and decodes, while 65 x 64 and 64 x 65 make 4160 and are refused.
    for (const Case& c : {Case{64, 64, false, true}, Case{65, 64, false, false}, Case{64, 65, true, false}}) {
        std::vector<uint8_t> samples(size_t(c.width) * size_t(c.height));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = uint8_t(i * 7);
        const std::string file = ImageTest::EncodeJpeg2000(c.width, c.height, 1, samples, c.jp2, 1);
        ASSERT_FALSE(file.empty());
        const Pixels p = Decode(file);
        if (!c.decodes) {
            EXPECT_TRUE(p.bits.empty()) << c.width << (c.jp2 ? " jp2" : " j2k");
            continue;
        }
        ASSERT_EQ(p.bits.size(), samples.size());
        // Checking each 97th pixel samples different columns and rows, as 97 is not a multiple of
        // the width 64.
        for (size_t i = 0; i < samples.size(); i += 97)
            EXPECT_EQ(p.bits[i], 0xFF000000u | uint32_t(samples[i]) * 0x010101u) << i;
    }
}
