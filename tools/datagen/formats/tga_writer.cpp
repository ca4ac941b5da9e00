#include "tools/datagen/formats/tga_writer.hpp"

namespace DataGen {

namespace {

constexpr uint8_t kTrueColour = 2;
// Eight attribute (alpha) bits, rows from the top.
constexpr uint8_t kTopDownWithAlpha = 0x28;

}  // namespace

Bytes EncodeTga(int width, int height, const std::vector<uint32_t>& pixels)
{
    Bytes out;
    out.reserve(18 + pixels.size() * 4);
    out.push_back(0);  // no image id
    out.push_back(0);  // no colour map
    out.push_back(kTrueColour);
    out.insert(out.end(), 5, 0);  // colour map first entry, length and entry size: none
    PutU16LE(out, 0);             // x origin
    PutU16LE(out, 0);             // y origin
    PutU16LE(out, uint32_t(width));
    PutU16LE(out, uint32_t(height));
    out.push_back(32);
    out.push_back(kTopDownWithAlpha);
    for (uint32_t argb : pixels) {
        out.push_back(uint8_t(argb & 0xFF));
        out.push_back(uint8_t(argb >> 8 & 0xFF));
        out.push_back(uint8_t(argb >> 16 & 0xFF));
        out.push_back(uint8_t(argb >> 24));
    }
    return out;
}

}  // namespace DataGen
