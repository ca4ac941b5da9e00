// Fuzzes the JPEG reader of the image file library: decodes the input and
// checks that an image comes out whole or not at all.
#include <cstddef>
#include <cstdint>

#include "framework/resources/image_lib.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return OrvoFuzz::FuzzImageDecoder(data, size, ImageLib::DecodeJPEG);
}
