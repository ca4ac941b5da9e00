#include "tools/datagen/content/stair_data.hpp"

#include <vector>

#include "tools/datagen/formats/png_writer.hpp"
#include "tools/mapwriter/stair_chain.hpp"

namespace DataGen {

namespace {

// The rope's band texture: twisted strands across its width, 16 x 16.
std::vector<uint32_t> DrawRope()
{
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[size_t(y * 16 + x)] = ((x + y) / 4) % 2 == 0 ? 0xFFB08040u : 0xFF805828u;
    return pixels;
}

// A piece of ladder, drawn upright (a static chain draws each link as a
// sprite): two rails down its sides, a rung across its middle.
std::vector<uint32_t> DrawLadder()
{
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool rail = x < 3 || x > 12;
            const bool rung = y >= 6 && y <= 9;
            pixels[size_t(y * 16 + x)] = rail ? 0xFF6A4424u : rung ? 0xFF8C6034u : 0u;
        }
    return pixels;
}

}  // namespace

bool AddStairData(GeneratorContext& ctx)
{
    ctx.files.Add(MapWriter::kRopeImage, EncodePng(16, 16, DrawRope()));
    ctx.files.Add(MapWriter::kLadderImage, EncodePng(16, 16, DrawLadder()));
    return true;
}

}  // namespace DataGen
