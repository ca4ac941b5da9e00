// Typed text and clipboard contents arrive as UTF-8 from outside; the
// decoder must take any bytes without reading out of bounds, and every
// result must convert back without loss.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/system/text_encoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = Platform::Utf8ToCp1252(input);
    const std::string utf8 = Platform::Cp1252ToUtf8(text);
    if (Platform::Utf8ToCp1252(utf8) != text)
        std::abort();
    return 0;
}
