/*
 * Paints the water body and the pit as pixel buffers, then stores them as PNG files together with
 * the stage scenery and the level dressing. Separately, a map under construction can receive the
 * pit picture as one object in a layer of its own. The two paths share no state and meet only in
 * the path kPitImage: the map names the file that the image step adds.
 */
#include "tools/datagen/content/ground_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "tools/datagen/content/level_dressing.hpp"
#include "tools/datagen/content/painting.hpp"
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
            // The depth stays below 40, so alpha runs from 150 up to 189 at most and blue from 200
            // down to 161; no channel leaves its byte.
            const int depth = y * 40 / h;
            const bool streak = ((x * 3 + y * 17) % 97) < 2;
            const uint32_t alpha = uint32_t(150 + depth), red = streak ? 70u : 30u,
                           green = uint32_t((streak ? 150 : 110) - depth), blue = uint32_t(200 - depth);
            pixels[size_t(y * kWide + x)] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    return pixels;
}

}  // namespace

std::vector<uint32_t> DrawPit()
{
    const float w = float(kPitImageWidth), h = float(kPitImageHeight);
    return Sampled(kPitImageWidth, kPitImageHeight, 2, [w, h](float x, float y) {
        // Reaches 1 at 40 % of the height, about row 102 of 256. The square root below darkens the
        // earth quickly at first: a depth of 0.25 is already mixed half way to black.
        const float depth = std::clamp(y / (h * 0.4f), 0.0f, 1.0f);
        // Earth at the rim, black further down, softly mottled.
        Rgba c = Mix(Hex(0x5A3A22), Hex(0x0C0806), std::sqrt(depth));
        c = Lit(c, 0.94f + 0.12f * Noise(x / 16.0f, y / 24.0f, 31));
        // The walls: darker near each side, as the hole's inside turns away.
        const float side = std::min(x, w - x) / (w * 0.22f);
        c = Lit(c, 0.55f + 0.45f * std::clamp(side, 0.0f, 1.0f));
        // Stones and roots in the upper earth.
        for (const auto& [sx, sy, r] : {std::tuple{0.14f, 0.06f, 5.0f}, std::tuple{0.82f, 0.10f, 6.0f},
                                        std::tuple{0.30f, 0.20f, 4.0f}, std::tuple{0.70f, 0.28f, 3.5f}})
            c = Over(c, Mix(Hex(0x8A7A68), Hex(0x0C0806), sy * 2.5f), Coverage(EllipseDistance(x, y, sx * w, sy * h, r * 1.4f, r)));
        const float root = std::min(LineDistance(x, y, 0.0f, 10.0f, 22.0f, 34.0f, 2.0f),
                                    LineDistance(x, y, w, 18.0f, w - 16.0f, 40.0f, 1.6f));
        // The roots fade with the depth, so nothing of them is left where the earth has turned
        // black.
        c = Over(c, Hex(0x3A2616), Coverage(root) * (1.0f - depth));
        return c;
    });
}

void AddPitShade(MapWriter::Map& map, float left, float right, float top, float bottom)
{
    using namespace MapWriter;
    const int32_t player = FindLayer(map, "player");
    // Without a layer "player" the pit goes to the end of the layer list.
    const size_t at = player < 0 ? map.layers.size() : size_t(player);
    const int32_t layer = InsertLayer(map, at, "pit", 1.0f);
    const uint16_t pit = AddProto(map, kTypePlain, {String(PROP_IMAGE, kPitImage)});
    AddObject(map, pit, layer, left, top, right - left, bottom - top);
}

bool AddGroundImages(GeneratorContext& ctx)
{
    ctx.files.Add(MapWriter::kWaterBodyImage,
                  EncodePng(kWide, MapWriter::kWaterBodyImageHeight, DrawWaterBody()));
    ctx.files.Add(kPitImage, EncodePng(kPitImageWidth, kPitImageHeight, DrawPit()));
    return AddStageSceneryImages(ctx) && AddLevelDressingImages(ctx);
}

}  // namespace DataGen
