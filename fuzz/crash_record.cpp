// Feeds arbitrary bytes to the crash record reader and composes a report
// from whatever it accepted: lengths must be checked against the record,
// never trusted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/crash/crash_record.hpp"
#include "framework/crash/crash_report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(Orvo::kCrashRecordMagic, sizeof(Orvo::kCrashRecordMagic));
    bytes.append(reinterpret_cast<const char*>(data), size);
    Orvo::CrashRecord record;
    std::string error;
    if (Orvo::ParseCrashRecord(bytes, record, error))
        Orvo::ComposeCrashReport(record, "");
    return 0;
}
