#include "tools/datagen/content/painting.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DataGen::Rgba;

TEST(DataGenPainting, ShapesGiveSignedDistancesAndOnePixelEdges)
{
    // Negative inside, positive outside, zero on the edge.
    EXPECT_FLOAT_EQ(DataGen::CircleDistance(13, 10, 10, 10, 3), 0.0f);
    EXPECT_FLOAT_EQ(DataGen::CircleDistance(10, 10, 10, 10, 3), -3.0f);
    EXPECT_FLOAT_EQ(DataGen::BoxDistance(5, 5, 0, 0, 10, 10), -5.0f);
    EXPECT_FLOAT_EQ(DataGen::BoxDistance(13, 14, 0, 0, 10, 10), 5.0f);
    EXPECT_FLOAT_EQ(DataGen::LineDistance(5, 3, 0, 0, 10, 0, 2), 2.0f);
    EXPECT_LT(DataGen::TriangleDistance(5, 2, 0, 0, 10, 0, 5, 8), 0.0f);
    EXPECT_GT(DataGen::TriangleDistance(5, -2, 0, 0, 10, 0, 5, 8), 0.0f);
    // Full inside, none outside, half on the edge.
    EXPECT_FLOAT_EQ(DataGen::Coverage(-1.0f), 1.0f);
    EXPECT_FLOAT_EQ(DataGen::Coverage(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(DataGen::Coverage(0.0f), 0.5f);
}

TEST(DataGenPainting, LayingOverMixesByCoverageAndKeepsTheColourOfALoneLayer)
{
    const Rgba red = DataGen::Hex(0xFF0000), blue = DataGen::Hex(0x0000FF);
    EXPECT_EQ(DataGen::ToArgb(DataGen::Over(red, blue, 0.5f)), 0xFF800080u);
    // Over nothing, a half-covered colour keeps its colour at half alpha.
    EXPECT_EQ(DataGen::ToArgb(DataGen::Over(Rgba{}, blue, 0.5f)), 0x800000FFu);
    EXPECT_EQ(DataGen::ToArgb(DataGen::FromArgb(0x80123456u)), 0x80123456u);
}

TEST(DataGenPainting, SamplingSmoothsAnEdgeWithoutDarkeningIt)
{
    // A red half-plane x < 1.5 over nothing: the middle pixel is half
    // covered, and stays pure red at half alpha (clear samples add no black).
    const std::vector<uint32_t> pixels = DataGen::Sampled(3, 1, 4, [](float x, float) {
        return x < 1.5f ? DataGen::Hex(0xFF0000) : Rgba{};
    });
    ASSERT_EQ(pixels.size(), 3u);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[1], 0x80FF0000u);
    EXPECT_EQ(pixels[2], 0u);
}

TEST(DataGenPainting, NoiseIsSmoothAndTheSameOnEveryCall)
{
    float previous = DataGen::Noise(0.0f, 0.5f, 3);
    for (float x = 0.05f; x < 4.0f; x += 0.05f) {
        const float n = DataGen::Noise(x, 0.5f, 3);
        EXPECT_GE(n, 0.0f);
        EXPECT_LT(n, 1.0f);
        EXPECT_LT(std::fabs(n - previous), 0.1f) << x;
        previous = n;
    }
    EXPECT_EQ(DataGen::Noise(1.7f, 2.3f, 9), DataGen::Noise(1.7f, 2.3f, 9));
    EXPECT_NE(DataGen::Noise(1.7f, 2.3f, 9), DataGen::Noise(1.7f, 2.3f, 10));
}

}  // namespace
