// Test images made by the tests themselves: a GIF encoder of our own, PNG
// and JPEG files through their libraries, JPEG 2000 through OpenJPEG's
// encoder, and TGA files byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/resources/image_lib.hpp"

namespace ImageTest {

// Pixels as 0xAARRGGBB, row by row from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bits;
};

// A deterministic pattern with varied colours and alpha.
Pixels Pattern(int width, int height, uint32_t seed = 1);

// The pixels of a decoded image (empty when null), and deletes it.
Pixels TakeImage(ImageLib::Image* image);

// GIF: indices into a colour table of R, G, B triples.
struct GifSpec {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette;  // 3 bytes per entry; size a power of two
    std::vector<uint8_t> indices;  // width x height, top-down
    int transparent = -1;          // graphic control extension when >= 0
    bool interlaced = false;
    bool localTable = false;  // the palette as the image's local table
    bool deferClear = false;  // keep coding with a full table instead of clearing
    int minimumCodeSize = 0;  // 0: from the palette size (at least 2)
    bool comment = false;     // a comment and an application block before the image
};
std::string EncodeGif(const GifSpec& spec);

// PNG through libpng. rows hold the raw bytes of each row in the PNG's own
// layout (bit depth, colour type).
struct PngSpec {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colourType = 6;  // PNG_COLOR_TYPE_*
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette;  // R, G, B triples for palette images
    std::vector<uint8_t> trns;     // tRNS alpha entries for palette images
};
std::string EncodePng(const PngSpec& spec);

// JPEG through libjpeg: components 1 (grey), 3 (RGB) or 4 (CMYK); baseline,
// or progressive in the library's standard scan sequence.
std::string EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       int quality = 90, bool progressive = false);

// JPEG 2000 through OpenJPEG, lossless: components 1 or 3 (or 4 with alpha),
// samples interleaved. jp2 selects the JP2 file format, else a code stream.
// tileSide > 0 cuts the image into square tiles of that side.
std::string EncodeJpeg2000(int width, int height, int components, const std::vector<uint8_t>& samples, bool jp2,
                           int tileSide = 0);

// An uncompressed TGA file.
struct TgaSpec {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    int imageType = 2;
    uint8_t descriptor = 0;
    std::string id;                 // image id field
    std::vector<uint8_t> colourMap;  // entries of mapEntryBits / 8 bytes
    int mapEntryBits = 24;
    int mapFirst = 0;
    std::vector<uint8_t> pixels;  // in stored order
};
std::string EncodeTga(const TgaSpec& spec);

}  // namespace ImageTest
