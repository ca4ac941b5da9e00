/*
 * Draws the ground and sky pictures pixel by pixel and adds them as PNGs to the generated files,
 * then does the same for levels as map and segment files. Image sizes and file names come from
 * MapWriter, so the pictures agree with the constants its ground code exposes.
 */
#include "tools/datagen/ground_data.hpp"

#include <cstdint>
#include <vector>

#include "tools/datagen/png_writer.hpp"
#include "tools/mapwriter/ground_sprites.hpp"

namespace DataGen {

namespace {

constexpr int kWide = MapWriter::kGroundImageWidth;
constexpr int kTop = int(MapWriter::kGroundTopHeight), kFill = MapWriter::kGroundFillImageHeight, kSky = 64;

// Earth: brown with darker pebbles so that the repeat shows.
uint32_t Earth(int x, int y)
{
    // Along a row the two pebble patterns recur every 23 and 41 pixels. The colour depends only on
    // the coordinates, so repeated runs draw the same picture.
    return ((x * 7 + y * 13) % 23) == 0 || ((x * 5 + y * 3) % 41) == 0 ? 0xFF5A3C22u : 0xFF7A5230u;
}

std::vector<uint32_t> DrawGroundTop()
{
    std::vector<uint32_t> pixels(size_t(kWide * kTop));
    for (int y = 0; y < kTop; ++y)
        for (int x = 0; x < kWide; ++x) {
            // A wavy grass edge over the earth.
            const int edge = 10 + (x * 3 % 7) - 3;
            // The edge lies between rows 7 and 13. At x 0 it is 7: rows 0 to 4 are light grass, 5
            // and 6 dark grass, and earth starts at 7.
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

// A day sky: deep blue at the top to pale blue at the horizon.
std::vector<uint32_t> DrawSky(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        // Runs from 0 in the first row to 1 in the last, so h must be at least 2 to avoid dividing
        // by zero.
        const float t = float(y) / float(h - 1);
        const auto mix = [t](int a, int b) { return uint32_t(float(a) + (float(b) - float(a)) * t); };
        // Each channel is blended separately: the top row is 0xFF285AB4 and the bottom row
        // 0xFFAAD2F0.
        const uint32_t c = 0xFF000000u | mix(40, 170) << 16 | mix(90, 210) << 8 | mix(180, 240);
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = c;
    }
    return pixels;
}

}  // namespace

bool AddGroundImages(GeneratorContext& ctx)
{
    ctx.files.Add(MapWriter::kGroundTopImage, EncodePng(kWide, kTop, DrawGroundTop()));
    ctx.files.Add(MapWriter::kGroundFillImage, EncodePng(kWide, kFill, DrawGroundFill()));
    ctx.files.Add(MapWriter::kBackdropSkyImage, EncodePng(kWide, kSky, DrawSky(kWide, kSky)));
    return true;
}

void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level)
{
    // The sprites must be added before either encoding, so that both files come from the same
    // finished level. The level is a by-value copy, so the caller's map stays unchanged.
    MapWriter::AddGroundSprites(level);
    ctx.files.Add(path + ".map", MapWriter::EncodeMap(level));
    ctx.files.Add(path + ".wrf", MapWriter::EncodeSegments(level));
}

}  // namespace DataGen
