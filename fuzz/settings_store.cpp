// Feeds arbitrary bytes to the settings file reader; a file it accepts must
// serialise and parse back to the same contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/settings_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Platform::SettingsContents contents;
    std::string error;
    if (!Platform::SettingsStore::Parse(data, size, contents, error))
        return 0;
    const std::vector<uint8_t> again = Platform::SettingsStore::Serialize(contents);
    Platform::SettingsContents reparsed;
    if (!Platform::SettingsStore::Parse(again.data(), again.size(), reparsed, error))
        std::abort();
    if (Platform::SettingsStore::Serialize(reparsed) != again)
        std::abort();
    return 0;
}
