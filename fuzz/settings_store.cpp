// Feeds arbitrary bytes to the settings file reader and to the reader of
// its journal; what either accepts must serialise and parse back to the
// same contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/settings_store.hpp"

namespace {

void FuzzJournal(const uint8_t* data, size_t size)
{
    std::vector<Platform::SettingsStore::Change> changes;
    std::string error;
    if (!Platform::SettingsStore::ParseChanges(data, size, changes, error))
        return;
    const std::vector<uint8_t> again = Platform::SettingsStore::SerializeChanges(changes);
    std::vector<Platform::SettingsStore::Change> reparsed;
    // The second serialisation is compared with the first, not with the input, since accepted
    // bytes need not be in the form the writer produces.
    if (!Platform::SettingsStore::ParseChanges(again.data(), again.size(), reparsed, error) ||
        Platform::SettingsStore::SerializeChanges(reparsed) != again)
        std::abort();
    Platform::SettingsContents contents;
    // Changes are applied in order to one initially empty contents, so later ones meet the effects
    // of earlier ones.
    for (const auto& change : changes)
        change.Apply(contents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs first because the settings check below returns early on rejected input, which would
    // otherwise keep most journals from being tried.
    FuzzJournal(data, size);
    Platform::SettingsContents contents;
    std::string error;
    if (!Platform::SettingsStore::Parse(data, size, contents, error))
        return 0;
    const std::vector<uint8_t> again = Platform::SettingsStore::Serialize(contents);
    Platform::SettingsContents reparsed;
    // Output of the serialiser has to be readable again, so a rejection here aborts, unlike one of
    // the raw input.
    if (!Platform::SettingsStore::Parse(again.data(), again.size(), reparsed, error))
        std::abort();
    if (Platform::SettingsStore::Serialize(reparsed) != again)
        std::abort();
    return 0;
}
