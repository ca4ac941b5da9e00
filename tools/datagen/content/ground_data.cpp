#include "tools/datagen/content/ground_data.hpp"

#include <cstdint>
#include <vector>

#include "tools/datagen/formats/png_writer.hpp"
#include "tools/mapwriter/ground_sprites.hpp"

namespace DataGen {

namespace {

constexpr int kWide = MapWriter::kGroundImageWidth;
constexpr int kTop = int(MapWriter::kGroundTopHeight), kFill = MapWriter::kGroundFillImageHeight, kSky = 64;

// Earth: brown with darker pebbles so that the repeat shows.
uint32_t Earth(int x, int y)
{
    return ((x * 7 + y * 13) % 23) == 0 || ((x * 5 + y * 3) % 41) == 0 ? 0xFF5A3C22u : 0xFF7A5230u;
}

std::vector<uint32_t> DrawGroundTop()
{
    std::vector<uint32_t> pixels(size_t(kWide * kTop));
    for (int y = 0; y < kTop; ++y)
        for (int x = 0; x < kWide; ++x) {
            // A wavy grass edge over the earth.
            const int edge = 10 + (x * 3 % 7) - 3;
            pixels[size_t(y * kWide + x)] = y < edge - 2 ? 0xFF4CAF3Cu : y < edge ? 0xFF3A8A2Eu : Earth(x, y);
        }
    return pixels;
}

std::vector<uint32_t> DrawGroundFill()
{
    std::vector<uint32_t> pixels(size_t(kWide * kFill));
    for (int y = 0; y < kFill; ++y)
        for (int x = 0; x < kWide; ++x)
            pixels[size_t(y * kWide + x)] = Earth(x, y);
    return pixels;
}

// Rock: courses of grey stone blocks of different lengths and shades with
// dark joints and a lit upper edge, seamless both ways.
std::vector<uint32_t> DrawGroundRock()
{
    constexpr int kCourse = 32, kJoint = 2;
    const int h = MapWriter::kGroundRockImageHeight;
    std::vector<uint32_t> pixels(size_t(kWide * h));
    uint32_t seed = 0x2F6B1D35u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int course = 0; course < h / kCourse; ++course) {
        // The course's joints: blocks 40 to 143 wide around the image, the
        // course turned by its own shift so that the joints of the courses
        // do not line up at the image's edge.
        std::vector<int> joints{0};
        while (kWide - joints.back() >= 144)
            joints.push_back(joints.back() + 40 + int(next() % 64));
        joints.push_back(kWide);
        const int shift = int(next() % kWide);
        for (size_t b = 0; b + 1 < joints.size(); ++b) {
            const int shade = int(next() % 25) - 12;
            for (int y = course * kCourse; y < (course + 1) * kCourse; ++y)
                for (int j = joints[b]; j < joints[b + 1]; ++j) {
                    const int x = (j + shift) % kWide;
                    const int inY = y - course * kCourse, inX = j - joints[b];
                    int v = 128 + shade;
                    if (inY < kJoint || inX < kJoint)
                        v = 70;  // the joint above and left of the block
                    else if (inY < kJoint + 2 || inX < kJoint + 2)
                        v += 22;  // lit edge
                    else if (((x * 7 + y * 13) % 29) == 0 || ((x * 11 + y * 5) % 37) == 0)
                        v -= 26;  // grit
                    pixels[size_t(y * kWide + x)] =
                        0xFF000000u | uint32_t(v + 4) << 16 | uint32_t(v) << 8 | uint32_t(v - 6);
                }
        }
    }
    return pixels;
}

// A day sky: deep blue at the top to pale blue at the horizon.
std::vector<uint32_t> DrawSky(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        const float t = float(y) / float(h - 1);
        const auto mix = [t](int a, int b) { return uint32_t(float(a) + (float(b) - float(a)) * t); };
        const uint32_t c = 0xFF000000u | mix(40, 170) << 16 | mix(90, 210) << 8 | mix(180, 240);
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = c;
    }
    return pixels;
}

// Water: a translucent blue that darkens with depth, with faint lighter
// streaks, seamless sideways.
std::vector<uint32_t> DrawWaterBody()
{
    const int h = MapWriter::kWaterBodyImageHeight;
    std::vector<uint32_t> pixels(size_t(kWide * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < kWide; ++x) {
            const int depth = y * 40 / h;
            const bool streak = ((x * 3 + y * 17) % 97) < 2;
            const uint32_t alpha = uint32_t(150 + depth), red = streak ? 70u : 30u,
                           green = uint32_t((streak ? 150 : 110) - depth), blue = uint32_t(200 - depth);
            pixels[size_t(y * kWide + x)] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    return pixels;
}

}  // namespace

bool AddGroundImages(GeneratorContext& ctx)
{
    ctx.files.Add(MapWriter::kGroundTopImage, EncodePng(kWide, kTop, DrawGroundTop()));
    ctx.files.Add(MapWriter::kGroundFillImage, EncodePng(kWide, kFill, DrawGroundFill()));
    ctx.files.Add(MapWriter::kGroundRockImage,
                  EncodePng(kWide, MapWriter::kGroundRockImageHeight, DrawGroundRock()));
    ctx.files.Add(MapWriter::kWaterBodyImage,
                  EncodePng(kWide, MapWriter::kWaterBodyImageHeight, DrawWaterBody()));
    ctx.files.Add(MapWriter::kBackdropSkyImage, EncodePng(kWide, kSky, DrawSky(kWide, kSky)));
    return true;
}

}  // namespace DataGen
