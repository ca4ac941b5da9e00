// The display's pixel format as the image conversion code reads it: the bit
// count and, per colour channel, its mask, width in bits and lowest bit. The
// display device derives from it; tests build one by hand.
#pragma once

#include <cstdint>

namespace Orvo {

class NativeDisplay {
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay() = default;

    // Fills the masks and the derived widths and shifts from a bit count and
    // three channel masks (a zero mask gives width 0 and shift 0).
    void SetPixelFormat(uint32_t bitCount, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    int32_t redShift = 0;
    int32_t greenShift = 0;
    int32_t blueShift = 0;
};

}  // namespace Orvo
