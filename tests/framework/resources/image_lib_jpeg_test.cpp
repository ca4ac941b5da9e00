#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "tests/framework/resources/image_lib_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using ImageTest::Pixels;
using ImageTest::TakeImage;
using TestSupport::TempDir;

namespace {

Pixels Decode(const std::string& bytes)
{
    return TakeImage(ImageLib::DecodeJPEG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A smooth RGB gradient, which JPEG keeps close.
std::vector<uint8_t> Gradient(int w, int h)
{
    std::vector<uint8_t> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.insert(s.end(), {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t(128)});
    return s;
}

int MaxChannelDifference(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

}  // namespace

TEST(JpegWriter, WritesBaselineRgbAtQuality80AndReadsBack)
{
    TempDir dir;
    const int w = 32;
    const int h = 16;
    std::vector<uint8_t> rgb = Gradient(w, h);
    std::vector<uint32_t> bits;
    for (size_t i = 0; i < rgb.size(); i += 3)
        bits.push_back(0x12000000u | uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    ImageLib::Image image;
    image.mWidth = w;
    image.mHeight = h;
    image.mBits = bits.data();
    ASSERT_TRUE(ImageLib::SaveJpeg(dir.File("shot.jpg"), image));
    image.mBits = nullptr;

    const std::string file = dir.Read("shot.jpg");
    // Baseline frame (SOF0) with three components.
    size_t sof = file.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(file[sof + 9], 3);
    EXPECT_EQ(file.find("\xFF\xC2"), std::string::npos);
    // The luminance table scaled for quality 80: the DC entry 16 becomes 6.
    size_t dqt = file.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    EXPECT_EQ(file[dqt + 4], 0);  // 8-bit table 0
    EXPECT_EQ(file[dqt + 5], 6);

    Pixels back = TakeImage(ImageLib::ReadJPEGFile(dir.File("shot.jpg")));
    ASSERT_EQ(back.width, w);
    ASSERT_EQ(back.height, h);
    int worst = 0;
    int total = 0;
    for (size_t i = 0; i < bits.size(); ++i) {
        EXPECT_EQ(back.bits[i] >> 24, 0xFFu);  // alpha is dropped
        const int difference = MaxChannelDifference(back.bits[i] | 0xFF000000, bits[i] | 0xFF000000);
        worst = std::max(worst, difference);
        total += difference;
    }
    // Lossy but close: no channel far off, and small on average.
    EXPECT_LE(worst, 20);
    EXPECT_LE(total / int(bits.size()), 4);
}

TEST(JpegReader, GreyFilesGiveGreyPixelsAndCmykFilesAreRefused)
{
    std::vector<uint8_t> grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 2);
    Pixels p = Decode(ImageTest::EncodeJpeg(16, 8, 1, grey, 100));
    ASSERT_EQ(p.bits.size(), grey.size());
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint32_t v = p.bits[i] & 0xFF;
        EXPECT_EQ(p.bits[i], 0xFF000000u | v * 0x010101u);
        EXPECT_LE(std::abs(int(v) - int(grey[i])), 2) << i;
    }

    std::vector<uint8_t> cmyk(8 * 8 * 4, 100);
    const std::string cmykFile = ImageTest::EncodeJpeg(8, 8, 4, cmyk);
    ASSERT_FALSE(cmykFile.empty());
    EXPECT_TRUE(Decode(cmykFile).bits.empty());
}

TEST(JpegReader, ShortFilesStillGiveAnImageAndEmptyOrBrokenOnesNone)
{
    const int w = 64;
    const int h = 64;
    const std::string good = ImageTest::EncodeJpeg(w, h, 3, Gradient(w, h));
    ASSERT_EQ(Decode(good).bits.size(), size_t(w * h));

    // Cut after the headers, in the middle of the scan: the end-of-image
    // code is supplied and the image comes out at full size.
    const size_t sos = good.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    Pixels cut = Decode(good.substr(0, sos + (good.size() - sos) / 2));
    EXPECT_EQ(cut.width, w);
    EXPECT_EQ(cut.height, h);

    EXPECT_TRUE(Decode("").bits.empty());
    TempDir dir;
    dir.Write("empty.jpg", "");
    EXPECT_EQ(ImageLib::ReadJPEGFile(dir.File("empty.jpg")), nullptr);
    EXPECT_EQ(ImageLib::ReadJPEGFile(dir.File("missing.jpg")), nullptr);

    // Every cut and many corrupted bytes: an image of the declared size or
    // none, never anything else.
    for (size_t length = 0; length < good.size(); length += 7) {
        Pixels p = Decode(good.substr(0, length));
        EXPECT_TRUE(p.bits.empty() || (p.width == w && p.height == h)) << length;
    }
    for (size_t i = 0; i < good.size(); i += 3) {
        std::string bad = good;
        bad[i] = char(bad[i] ^ 0x5A);
        Pixels p = Decode(bad);
        EXPECT_EQ(p.bits.size(), size_t(p.width) * size_t(p.height)) << i;
    }
}

TEST(JpegReader, ProgressiveFilesWithMoreThanAThousandScansAreRefused)
{
    const std::string good = ImageTest::EncodeJpeg(16, 16, 3, Gradient(16, 16), 90, true);
    ASSERT_EQ(Decode(good).bits.size(), 16u * 16u);
    // The last scan (a refinement) repeated: the library reads each copy over
    // the whole image again.
    const size_t lastScan = good.rfind("\xFF\xDA");
    const size_t end = good.rfind("\xFF\xD9");
    ASSERT_LT(lastScan, end);
    const std::string scan = good.substr(lastScan, end - lastScan);
    // Markers never occur inside entropy-coded data (0xFF is stuffed).
    size_t scansBefore = 0;
    for (size_t at = good.find("\xFF\xDA"); at != std::string::npos; at = good.find("\xFF\xDA", at + 2))
        ++scansBefore;
    ASSERT_GT(scansBefore, 2u);
    auto withCopies = [&](size_t copies) {
        std::string file = good.substr(0, end);
        for (size_t i = 0; i < copies; ++i)
            file += scan;
        return file + "\xFF\xD9";
    };
    EXPECT_EQ(Decode(withCopies(1000 - scansBefore)).bits.size(), 16u * 16u);
    EXPECT_TRUE(Decode(withCopies(1001 - scansBefore)).bits.empty());
    EXPECT_TRUE(Decode(withCopies(5000)).bits.empty());
}
