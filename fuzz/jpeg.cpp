// Fuzzes the JPEG reader of the image file library: decodes the input and
// checks that an image comes out whole or not at all.
#include <cstddef>
#include <cstdint>

#include "framework/resources/image_lib.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageLib::Image* image = ImageLib::DecodeJPEG(data, size);
    if (image == nullptr)
        return 0;
    if (!ImageLib::IsImageSizeAllowed(image->mWidth, image->mHeight) || image->mBits == nullptr)
        __builtin_trap();
    // Touch the first and last pixel so a short allocation shows.
    volatile uint32_t sink = image->mBits[0] ^ image->mBits[size_t(image->mWidth) * size_t(image->mHeight) - 1];
    (void)sink;
    delete image;
    return 0;
}
