#include "tools/datagen/content/ground_data.hpp"

#include <cstdint>
#include <vector>

#include "tools/datagen/content/stage_scenery.hpp"
#include "tools/datagen/formats/png_writer.hpp"
#include "tools/mapwriter/ground_sprites.hpp"

namespace DataGen {

namespace {

constexpr int kWide = MapWriter::kGroundImageWidth;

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
    ctx.files.Add(MapWriter::kWaterBodyImage,
                  EncodePng(kWide, MapWriter::kWaterBodyImageHeight, DrawWaterBody()));
    return AddStageSceneryImages(ctx);
}

}  // namespace DataGen
