// The text of a crash report, composed by the reporter from the raw record:
// the exception line, the module and logical address, the call stack with
// symbol names, the registers, the system's version and the application's
// own lines. Saved as "crash.txt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/crash/crash_record.hpp"

namespace Orvo {

// The exception's name from the catcher's table; null when it has none.
const char* ExceptionName(uint32_t code);

// One line of the process's memory map.
struct MemoryMapEntry {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t fileOffset = 0;
    std::string path;
};
std::vector<MemoryMapEntry> ParseMemoryMap(const std::string& text);

// Where an address lies: the module's path, its section (the 1-based
// number of the module's mapping that holds the address) and the offset in
// that mapping. Empty and 0, 0 outside every module.
struct LogicalAddress {
    std::string module;
    uint32_t section = 0;
    uint64_t offset = 0;
};
LogicalAddress GetLogicalAddress(const std::vector<MemoryMapEntry>& map, uint64_t address);

// The text after the last '/' or '\'.
std::string FileNamePart(const std::string& path);

struct CrashReport {
    std::string text;
    std::string title;  // "Exception at SSSS:OOOOOOOO"
};

// Composes the report. symbolMap is this process's own memory map: a
// crashed module that this process has loaded too (the same program, the
// same libraries) gives its symbols through it.
CrashReport ComposeCrashReport(const CrashRecord& record, const std::string& symbolMap);

// Saves the report (followed by one line end) as "crash.txt" in the
// folder, written whole or not at all. Returns the file's path, empty when
// it could not be written there nor in the fallback folder.
std::string SaveCrashReport(const std::string& report, const std::string& folder, const std::string& fallbackFolder);

}  // namespace Orvo
