// Fuzzes the TGA reader: parses the input as a TGA file and, when it is
// accepted, converts it at full size (colours and channel, as the image
// library does), scaled down and up, masks it and dithers it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/resources/tga_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageLib::cTGAImage tga;
    if (tga.Parse(std::vector<uint8_t>(data, data + size)) != 0)
        return 0;
    const int w = tga.GetWidth();
    const int h = tga.GetHeight();
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFF000000u);
    ImageLib::cFileImage::Area full{0, 0, w, h, pixels.data(), 0, 0, -1, -1, 4, w * 4};
    if (tga.GetColours(full, 8, 8, 8, 0, 16, 8, 0, 0) != 0 || tga.GetChannel(full, 8, 24) != 0)
        __builtin_trap();
    tga.GetMask(full, 1, 31);
    tga.HasBlackPixel();

    // Half size (rounded up) and double size of a corner, in 16-bit pixels.
    const int hw = (w + 1) / 2;
    const int hh = (h + 1) / 2;
    std::vector<uint16_t> small(size_t(hw) * size_t(hh));
    ImageLib::cFileImage::Area half{0, 0, w, h, small.data(), 0, 0, hw, hh, 2, hw * 2};
    tga.GetColours(half, 5, 6, 5, 0, 11, 5, 0, 0);
    const int cw = w < 8 ? w : 8;
    const int ch = h < 8 ? h : 8;
    std::vector<uint32_t> large(size_t(cw) * 2 * size_t(ch) * 2);
    ImageLib::cFileImage::Area twice{w - cw, h - ch, cw, ch, large.data(), 0, 0, cw * 2, ch * 2, 4, cw * 8};
    tga.GetColours(twice, 8, 8, 8, 0, 16, 8, 0, 0);

    tga.Dither(5, 6, 5);
    tga.GetColours(full, 8, 8, 8, 0, 16, 8, 0, 0);
    return 0;
}
