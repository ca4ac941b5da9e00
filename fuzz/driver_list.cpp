// Fuzzes the driver-list matcher: the input is a driver list; its first line
// is also used as the card's description.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/graphics/d3d_tester.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string description(text.substr(0, text.find('\n')));
    Orvo::DriverListMatches(text, description);
    Orvo::DriverListMatches(text, "Acme Radeon 7000 Series");
    return 0;
}
