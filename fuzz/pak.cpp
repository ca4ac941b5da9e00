// Fuzzes the pak archive table and entry reads: mounts the input as an
// archive and reads every entry it registers through every read call.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/resources/pak_interface.hpp"
#include "fuzz/fuzz_support.hpp"

// The table parsed straight from memory sets the expectation: mounting the same bytes from disk
// must give the same verdict, and the parsed names then choose which entries to open.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<PakTableEntry> table;
    int64_t dataStart = 0;
    bool valid = ParsePakTable(data, size, table, dataStart);

    const std::string path = OrvoFuzz::WriteInputFile(data, size, "input.pak");
    if (path.empty())
        return 0;

    PakInterface pak;
    bool mounted = pak.MountPakFile(path);
    if (mounted != valid)
        __builtin_trap();
    if (!mounted)
        return 0;
    for (const PakTableEntry& entry : table) {
        PakFileHandle* h = pak.Open(entry.name, "rb");
        if (h == nullptr)
            continue;
        // Reads ask for 3 * 12 = 36 bytes, which fits the 37, while GetLine is given the full
        // size.
        char buf[37];
        while (pak.Read(buf, 3, 12, h) > 0) {
        }
        // For an entry shorter than three bytes this asks for a position before its start.
        pak.Seek(h, -3, SEEK_END);
        while (pak.GetLine(buf, sizeof(buf), h) != nullptr) {
        }
        pak.Seek(h, 0, SEEK_SET);
        // Each round reads a byte, pushes a zero back and reads again, so pushback is exercised at
        // every position up to the end.
        while (pak.GetChar(h) >= 0)
            pak.UngetChar(0, h), pak.GetChar(h);
        pak.Close(h);
    }
    PakFindData find;
    PakSearch* search = pak.FindFirst("*", &find);
    while (search != nullptr && !search->onDisk && pak.FindNext(search, &find)) {
    }
    pak.FindEnd(search);
    return 0;
}
