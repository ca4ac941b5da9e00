// PNG files of 8-bit RGBA pixels, compressed with stored (uncompressed)
// deflate blocks: simple, exact and readable by every PNG reader.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datagen/formats/data_set.hpp"

namespace DataGen {

// The standard CRC-32 (polynomial 0xEDB88320) and Adler-32 checksums.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);

// pixels: width x height values 0xAARRGGBB, row by row from the top.
Bytes EncodePng(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace DataGen
