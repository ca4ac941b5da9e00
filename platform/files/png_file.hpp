// Saving 32-bit pixels as a PNG file (screenshots, saved frames of headless
// runs). The file is written atomically.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Encodes width x height pixels 0xAARRGGBB (row by row) as an RGBA PNG.
// False (and an empty result) for a zero or negative size or a pixel count
// that does not match.
bool EncodePng(const std::vector<uint32_t>& argb, int width, int height, std::vector<uint8_t>& out);

// EncodePng, then an atomic write to the path. False on any failure; an
// existing file is then left as it was.
bool SavePng(std::string_view path, const std::vector<uint32_t>& argb, int width, int height);

}  // namespace Platform
