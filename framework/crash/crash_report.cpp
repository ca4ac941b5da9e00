/*
 * Composes the readable crash report from a parsed record and saves it as crash.txt. Two memory
 * maps drive the work: the crashed process's map turns raw addresses into module, section and
 * offset, and the map of the process running this code lets dladdr find names for them. A stack
 * address therefore goes from the crashed process to a byte in a file, and from there to an
 * address here. Where that path breaks, the line falls back to the logical address. The text uses
 * CR LF line ends throughout.
 */
#include "framework/crash/crash_report.hpp"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/utsname.h>

#include "framework/crash/map_file.hpp"
#include "platform/files/atomic_file.hpp"

namespace Orvo {

namespace {

struct ExceptionNameEntry {
    uint32_t code;
    const char* name;
};

// Searched in this order; the first equal code gives the name.
const ExceptionNameEntry kExceptionNames[] = {
    {0x40000005, "Segment Notification"}, {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"}, {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"}, {0x000000C0, "User APC"},
    {0x00000102, "Timeout"}, {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"}, {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"}, {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"}, {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"}, {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"}, {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"}, {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"}, {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"}, {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"}, {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"}, {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Longer results are cut at 1023 characters, so text of open length, such as the application's
    // lines, is better appended directly than passed through here.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// The address in this process of the same byte of the same file.
bool TranslateAddress(const LogicalAddress& where, const std::vector<MemoryMapEntry>& crashed,
                      const std::vector<MemoryMapEntry>& own, uint64_t& translated)
{
    // Only a file with an absolute path can be matched between the two processes; names such as
    // [stack] or [vdso] cannot. Section 0 means that GetLogicalAddress found no module.
    if (where.module.empty() || where.module[0] != '/' || where.section == 0)
        return false;
    // The crashed mapping's file offset names the byte in the file.
    uint32_t n = 0;
    // For example, offset 0x234 in a section mapped from file offset 0x1000 is file byte 0x1234.
    // If this process maps that file from 0x1000 at address 0x5000, the result is 0x5234. The
    // section count must run as in GetLogicalAddress: from 1, over mappings of the same path in
    // map order.
    uint64_t fileByte = 0;
    for (const MemoryMapEntry& e : crashed)
        if (e.path == where.module && ++n == where.section)
            fileByte = e.fileOffset + where.offset;
    for (const MemoryMapEntry& e : own) {
        if (e.path == where.module && fileByte >= e.fileOffset && fileByte - e.fileOffset < e.end - e.start) {
            translated = e.start + (fileByte - e.fileOffset);
            return true;
        }
    }
    // Reached when this process has not mapped that part of the file, for instance a library that
    // only the crashed process had loaded.
    return false;
}

std::string StackText(const CrashRecord& record, const std::vector<MemoryMapEntry>& crashed,
                      const std::vector<MemoryMapEntry>& own)
{
    // The walk began inside the signal handler: the frames up to the one
    // that faulted are the handler's own.
    size_t first = 0;
    // The frame equal to the saved instruction pointer is where the fault happened, so printing
    // starts there. Without registers or without a match the whole walk is printed, handler frames
    // included.
    if (record.haveRegisters) {
        for (size_t i = 0; i < record.frames.size(); ++i)
            if (record.frames[i] == record.registers[REG_X_RIP]) {
                first = i;
                break;
            }
    }
    std::string text;
    for (size_t i = first; i < record.frames.size(); ++i) {
        const uint64_t pc = record.frames[i];
        const LogicalAddress where = GetLogicalAddress(crashed, pc);
        uint64_t local = 0;
        Dl_info info{};
        // Return addresses point after the call: the symbol is looked up
        // one byte before, except for the faulting instruction itself.
        const uint64_t probe = i == first ? 0 : 1;
        if (TranslateAddress(where, crashed, own, local) && dladdr(reinterpret_cast<void*>(local - probe), &info) != 0 &&
            info.dli_sname != nullptr && info.dli_saddr != nullptr) {
            // Measured from the address itself, not from the probed byte before it, so that the
            // printed offset agrees with the printed address.
            const uint64_t displacement = local - reinterpret_cast<uint64_t>(info.dli_saddr);
            text += Format("%016" PRIX64 " %s+%" PRIX64 "\r\n", pc, UndecorateSymbolName(info.dli_sname).c_str(),
                           displacement);
        } else {
            // No symbol was found: prints section, offset and file name instead, which can still
            // be looked up later in a linker map.
            text += Format("%016" PRIX64 " %04X:%08" PRIX64 " %s\r\n", pc, where.section, where.offset,
                           FileNamePart(where.module).c_str());
        }
    }
    return text;
}

std::string RegisterText(const uint64_t* r)
{
    // The kernel packs four 16-bit selectors into this one value, lowest first: CS, GS, FS, SS.
    // 0x002B000000000033 gives CS 0033, GS 0000, FS 0000 and SS 002B.
    const uint64_t segments = r[REG_X_CSGSFS];
    return Format("RAX:%016" PRIX64 " RBX:%016" PRIX64 " RCX:%016" PRIX64 " RDX:%016" PRIX64 "\r\n", r[REG_X_RAX],
                  r[REG_X_RBX], r[REG_X_RCX], r[REG_X_RDX]) +
           Format("RSI:%016" PRIX64 " RDI:%016" PRIX64 " R8:%016" PRIX64 " R9:%016" PRIX64 "\r\n", r[REG_X_RSI],
                  r[REG_X_RDI], r[REG_X_R8], r[REG_X_R9]) +
           Format("R10:%016" PRIX64 " R11:%016" PRIX64 " R12:%016" PRIX64 " R13:%016" PRIX64 "\r\n", r[REG_X_R10],
                  r[REG_X_R11], r[REG_X_R12], r[REG_X_R13]) +
           Format("R14:%016" PRIX64 " R15:%016" PRIX64 "\r\n", r[REG_X_R14], r[REG_X_R15]) +
           Format("RIP:%016" PRIX64 " RSP:%016" PRIX64 "  RBP:%016" PRIX64 "\r\n", r[REG_X_RIP], r[REG_X_RSP],
                  r[REG_X_RBP]) +
           Format("CS:%04X GS:%04X FS:%04X SS:%04X\r\n", unsigned(segments & 0xFFFF),
                  unsigned((segments >> 16) & 0xFFFF), unsigned((segments >> 32) & 0xFFFF),
                  unsigned((segments >> 48) & 0xFFFF)) +
           Format("Flags:%08X\r\n", unsigned(r[REG_X_FLAGS]));
}

std::string SystemVersionText()
{
    // Asks the system at the time the report is composed; the record holds no system version.
    utsname name{};
    if (uname(&name) != 0)
        return "System Ver: unknown\r\n";
    return std::string("System Ver: ") + name.sysname + " " + name.release + " " + name.version + " " +
           name.machine + "\r\n";
}

}  // namespace

// Returns nullptr for a code outside the table, such as the 0x40000015 that ExceptionCodeForSignal
// gives for abort(); the report then says "Unknown exception".
const char* ExceptionName(uint32_t code)
{
    for (const ExceptionNameEntry& e : kExceptionNames)
        if (e.code == code)
            return e.name;
    return nullptr;
}

std::vector<MemoryMapEntry> ParseMemoryMap(const std::string& text)
{
    std::vector<MemoryMapEntry> map;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts. The start then moves past the end of the
        // text, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // "start-end perms offset dev inode   path"
        MemoryMapEntry e;
        char perms[8] = {};
        unsigned long long from = 0, to = 0, offset = 0;
        int pathAt = 0;
        // The four counted conversions are start, end, permissions and file offset; skipped items
        // and %n do not add to the result. %n notes where the path begins, so a path with spaces
        // is taken whole.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &from, &to, perms, &offset, &pathAt) < 4)
            continue;
        e.start = from;
        e.end = to;
        e.fileOffset = offset;
        // For a mapping without a path the position may equal the line's length, and substr then
        // gives an empty path.
        if (pathAt > 0 && size_t(pathAt) <= line.size())
            e.path = line.substr(size_t(pathAt));
        // Dropping empty and reversed ranges lets other code subtract start from end without
        // wrapping around.
        if (e.end > e.start)
            map.push_back(e);
    }
    return map;
}

LogicalAddress GetLogicalAddress(const std::vector<MemoryMapEntry>& map, uint64_t address)
{
    LogicalAddress where;
    // Ranges are half-open: the end address already belongs to whatever follows.
    for (const MemoryMapEntry& e : map) {
        if (address < e.start || address >= e.end)
            continue;
        if (e.path.empty())
            return where;  // anonymous memory belongs to no module
        // The section is the mapping's place, counted from 1, among those with the same path. An
        // address 0x40 bytes into the third mapping of a file gives section 3, offset 0x40.
        uint32_t n = 0;
        for (const MemoryMapEntry& other : map) {
            if (other.path == e.path)
                ++n;
            // Stops at the mapping that holds the address, so that later ones of the same file do
            // not raise the number.
            if (&other == &e)
                break;
        }
        where.module = e.path;
        where.section = n;
        where.offset = address - e.start;
        return where;
    }
    // No mapping holds the address. The result is left as constructed, just as for anonymous
    // memory.
    return where;
}

std::string FileNamePart(const std::string& path)
{
    // Accepts both kinds of separator: "/opt/game" gives "game", and a path without any separator
    // comes back whole.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The second argument must be the memory map of the process that runs this function, since
// StackText hands addresses found through it to dladdr.
CrashReport ComposeCrashReport(const CrashRecord& record, const std::string& symbolMap)
{
    const std::vector<MemoryMapEntry> crashed = ParseMemoryMap(record.maps);
    const std::vector<MemoryMapEntry> own = ParseMemoryMap(symbolMap);
    // Without registers the faulting address is unknown and 0 stands in for it in the heading, the
    // module lookup and the title.
    const uint64_t address = record.haveRegisters ? record.registers[REG_X_RIP] : 0;
    const uint32_t code = record.signal.exceptionCode;

    CrashReport report;
    std::string& r = report.text;
    if (const char* name = ExceptionName(code))
        r += Format("Exception: %s (code 0x%x) at address %016" PRIX64 " in thread %" PRIX64 "\r\n", name, code,
                    address, record.signal.threadId);
    else
        r += Format("Unknown exception: (code 0x%x) at address %016" PRIX64 " in thread %" PRIX64 "\r\n", code,
                    address, record.signal.threadId);

    const LogicalAddress where = GetLogicalAddress(crashed, address);
    r += "Module: " + FileNamePart(where.module) + "\r\n";
    r += Format("Logical Address: %04X:%08" PRIX64 "\r\n", where.section, where.offset);
    r += "\r\n";
    report.title = Format("Exception at %04X:%08" PRIX64, where.section, where.offset);

    r += StackText(record, crashed, own);
    r += "\r\n";
    if (record.haveRegisters)
        r += RegisterText(record.registers);
    r += "\r\n";
    r += SystemVersionText();
    // The application's lines come last and are appended as they are, without the length limit of
    // Format.
    if (record.hadApp && !record.appInfo.empty())
        r += "\r\n" + record.appInfo;
    return report;
}

// Returns the path that was written, or an empty string when neither folder took the file. The
// fallback is tried only after the first write failed.
std::string SaveCrashReport(const std::string& report, const std::string& folder, const std::string& fallbackFolder)
{
    const std::string text = report + "\r\n";
    const std::string folders[2] = {folder, fallbackFolder};
    for (int i = 0; i < 2; ++i) {
        const std::string& dir = folders[i];
        // An empty name means different things by position: as the first folder it is the working
        // folder, as the second it means there is no fallback.
        if (i == 1 && dir.empty())
            break;
        const std::string path = dir.empty() ? std::string("crash.txt") : dir + "/crash.txt";
        if (Platform::WriteFileAtomically(path, text.data(), text.size()))
            return path;
    }
    return {};
}

}  // namespace Orvo
