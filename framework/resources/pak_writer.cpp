// Building and unpacking pak archives.
#include "framework/resources/pak_writer.hpp"

#include <limits>
#include <set>

#include "platform/files/atomic_file.hpp"

namespace {

// Turns a folder tree into the bytes of one archive and back again. CollectPakFolder walks the
// tree into PakWriterEntry records, BuildPakArchive writes them as a table followed by the data,
// ReadPakArchive restores the records, and ExtractPakEntries writes them out as files. What
// BuildPakArchive emits passes through PutByte, and because XOR with one constant undoes itself,
// reading applies the same kPakScrambleByte again.
void PutByte(std::vector<uint8_t>& out, uint8_t b) { out.push_back(b ^ kPakScrambleByte); }

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first: 0x01020304 goes out as 04, 03, 02, 01, each scrambled by PutByte.
    for (int shift = 0; shift < 32; shift += 8)
        PutByte(out, uint8_t(v >> shift));
}

// Appends to out and calls itself for subfolders, passing the name so far as prefix. The first
// unreadable folder or file ends the whole walk with false, and out keeps what was gathered until
// then.
bool CollectInto(const std::string& folder, const std::string& prefix, std::vector<PakWriterEntry>& out,
                 std::vector<std::string>* skipped)
{
    std::vector<Platform::DirEntry> entries;
    if (!Platform::ListDirectory(folder, "*", entries))
        return false;
    for (const Platform::DirEntry& entry : entries) {
        std::string name = prefix.empty() ? entry.name : prefix + "\\" + entry.name;
        // A backslash inside a file or folder name would read back as a
        // folder separator, and the path resolver would take it for one too.
        if (entry.name.find('\\') != std::string::npos) {
            if (skipped != nullptr)
                skipped->push_back(name);
            continue;
        }
        std::string path = folder + "/" + entry.name;
        if (entry.isDirectory) {
            if (!CollectInto(path, name, out, skipped))
                return false;
            continue;
        }
        PakWriterEntry item;
        item.name = name;
        if (!Platform::ReadWholeFile(path, item.data))
            return false;
        int64_t seconds = 0;
        uint64_t fileTime = 0;
        // A time that cannot be read is no failure: the entry is still added, with its default
        // fileTime.
        if (Platform::GetModifiedTime(path, seconds, fileTime))
            item.fileTime = PakFileTime{uint32_t(fileTime), uint32_t(fileTime >> 32)};
        out.push_back(std::move(item));
    }
    return true;
}

}  // namespace

bool BuildPakArchive(const std::vector<PakWriterEntry>& entries, std::vector<uint8_t>& out)
{
    out.clear();
    PutU32(out, kPakMagic);
    PutU32(out, kPakVersion);
    for (const PakWriterEntry& entry : entries) {
        // The name length is stored in one byte and the data size in four, so larger values would
        // be cut off and the table misread. Earlier entries may already be in out, hence the
        // clear.
        if (entry.name.empty() || entry.name.size() > 255 ||
            entry.data.size() > std::numeric_limits<uint32_t>::max()) {
            out.clear();
            return false;
        }
        // A zero byte opens a table entry; kPakEndOfTable in the same position closes the table.
        PutByte(out, 0);
        PutByte(out, uint8_t(entry.name.size()));
        for (char c : entry.name)
            PutByte(out, uint8_t(c));
        PutU32(out, uint32_t(entry.data.size()));
        PutU32(out, entry.fileTime.low);
        PutU32(out, entry.fileTime.high);
    }
    PutByte(out, kPakEndOfTable);
    // Data follows in table order without gaps. The table holds sizes but no offsets, so another
    // order here would give entries the wrong bytes.
    for (const PakWriterEntry& entry : entries)
        for (uint8_t b : entry.data)
            PutByte(out, b);
    return true;
}

bool CollectPakFolder(std::string_view folder, std::vector<PakWriterEntry>& out, std::vector<std::string>* skipped)
{
    out.clear();
    if (skipped != nullptr)
        skipped->clear();
    return CollectInto(std::string(folder), "", out, skipped);
}

bool ReadPakArchive(const std::vector<uint8_t>& bytes, std::vector<PakWriterEntry>& out)
{
    out.clear();
    std::vector<PakTableEntry> table;
    int64_t dataStart = 0;
    if (!ParsePakTable(bytes.data(), bytes.size(), table, dataStart))
        return false;
    for (const PakTableEntry& entry : table) {
        PakWriterEntry item;
        item.name = entry.name;
        item.fileTime = entry.fileTime;
        // Offsets count from the end of the table, not from the start of the archive. The copy
        // does no bounds check of its own and relies on ParsePakTable for valid sizes and offsets.
        const uint8_t* from = bytes.data() + dataStart + entry.offset;
        item.data.resize(size_t(entry.size));
        for (size_t i = 0; i < item.data.size(); ++i)
            item.data[i] = from[i] ^ kPakScrambleByte;
        out.push_back(std::move(item));
    }
    return true;
}

bool IsSafePakEntryName(std::string_view name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'))
        return false;
    size_t start = 0;
    // The <= gives a name ending in a separator one more, empty part: "a/" yields "a", then "" at
    // start 2, and is refused.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool ExtractPakEntries(const std::vector<PakWriterEntry>& entries, const std::string& folder,
                       std::vector<std::string>& problems)
{
    problems.clear();
    // The path resolver matches names case-insensitively, so two entries
    // whose names differ only in case would land in one file, the second
    // overwriting the first: the second is refused instead.
    std::set<std::string> written;
    for (const PakWriterEntry& entry : entries) {
        if (!IsSafePakEntryName(entry.name)) {
            problems.push_back("skipping unsafe entry name '" + entry.name + "'");
            continue;
        }
        std::string relative = entry.name;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        // The key is taken after the slashes are unified, so "a\b" and "A/B" collide too. It is
        // claimed before the write, so a failed write still blocks later duplicates.
        if (!written.insert(StringToUpper(relative)).second) {
            problems.push_back("skipping '" + entry.name + "': another entry was extracted under the same name");
            continue;
        }
        std::string path = folder + "/" + relative;
        // A slash is always found, because path was joined with one above.
        size_t slash = path.rfind('/');
        Platform::CreateDirectories(path.substr(0, slash));
        if (!Platform::WriteFileAtomically(path, entry.data.data(), entry.data.size()))
            problems.push_back("cannot write " + path);
    }
    return problems.empty();
}
