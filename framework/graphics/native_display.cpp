#include "framework/graphics/native_display.hpp"

namespace Orvo {

namespace {

// Width of a channel: highest set bit minus lowest set bit, plus one.
int32_t MaskBits(uint32_t mask) {
    if (mask == 0)
        return 0;
    int low = __builtin_ctz(mask);
    int high = 31 - __builtin_clz(mask);
    return high - low + 1;
}

int32_t MaskShift(uint32_t mask) {
    return mask == 0 ? 0 : __builtin_ctz(mask);
}

}  // namespace

void NativeDisplay::SetPixelFormat(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue) {
    bitCount = bits;
    redMask = red;
    greenMask = green;
    blueMask = blue;
    redBits = MaskBits(red);
    greenBits = MaskBits(green);
    blueBits = MaskBits(blue);
    redShift = MaskShift(red);
    greenShift = MaskShift(green);
    blueShift = MaskShift(blue);
}

}  // namespace Orvo
