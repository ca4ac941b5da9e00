// Feeds arbitrary text to the linker-map reader and symbolises a report
// from it: the first part of the input is the map, the rest the report.
// Inserted names must never be read again as addresses, so the scan ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/crash/map_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\x01');
    Orvo::LinkerMap map;
    map.Parse(input.substr(0, split));
    std::string report = split == std::string::npos ? "Logical Address: 0001:00001000\r\n" : input.substr(split + 1);
    map.Symbolise(report);
    return 0;
}
