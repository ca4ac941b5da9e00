// TGA files of 32-bit BGRA pixels: uncompressed true colour, rows stored from
// the top, eight alpha bits.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/formats/data_set.hpp"

namespace DataGen {

// pixels: width x height values 0xAARRGGBB, row by row from the top.
Bytes EncodeTga(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace DataGen
