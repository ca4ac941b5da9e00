// Fuzzes the INI reader: the input is an INI file whose first two lines also
// name the section and key to look up.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "game/world/ini_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t first = text.find('\n');
    size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    std::string section = first == std::string::npos ? "s" : text.substr(0, first);
    std::string key = second == std::string::npos ? "k" : text.substr(first + 1, second - first - 1);

    const std::string path = OrvoFuzz::WriteInputFile(data, size, "input.ini");
    if (path.empty())
        return 0;

    IniReleaseCache();  // the same name would otherwise keep the last input
    char out[17];
    IniGetString(path, section, key, out, 16);
    IniGetInt(path, section, key);
    IniGetFloat(path, section, key);
    IniGetIntOrDefault(path, section, key);
    std::vector<char> list;
    IniListSections(path, list);
    return 0;
}
