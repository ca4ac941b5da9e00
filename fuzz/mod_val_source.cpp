// Fuzzes the re-read of tunable values: the input is searched for records as
// a loaded segment would be, then parsed as a source file whose uses sit on
// lines 1 to 16.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/mod_val.hpp"

namespace {

constexpr int kUses = 16;
constexpr size_t kRecordSize = 32;

// Records of the uses, each aligned for its holder pointer.
alignas(8) uint8_t gRecords[kUses][kRecordSize];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvo::ResetModValueState();

    // The scan never reads past the range, whatever the input holds.
    std::vector<uint64_t> aligned((size + 7) / 8);
    if (size > 0)
        std::memcpy(aligned.data(), data, size);
    auto* begin = reinterpret_cast<uint8_t*>(aligned.data());
    Orvo::ScanModValueRange(begin, begin + size);
    Orvo::ResetModValueState();

    static bool made = false;
    if (!made) {
        made = true;
        for (auto& record : gRecords)
            record[0] = 1;
    }
    Orvo::ModValueFile file;
    file.used = true;
    for (int i = 0; i < kUses; ++i)
        file.uses[i] = Orvo::ModValueUse{gRecords[i], i + 1};
    std::string error;
    Orvo::ParseModValueSource("fuzz.cpp", std::string_view(reinterpret_cast<const char*>(data), size), file, &error);
    return 0;
}
