/*
 * Writes the in-memory files out as a folder tree or packs them into one archive. Both walk the
 * same path-sorted map, so the order of files does not depend on the order in which they were
 * added.
 */
#include "tools/datagen/formats/data_set.hpp"

#include <algorithm>

#include "framework/resources/pak_writer.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"

namespace DataGen {

const Bytes* DataSet::Find(const std::string& path) const
{
    auto it = mFiles.find(path);
    return it == mFiles.end() ? nullptr : &it->second;
}

bool DataSet::WriteFolder(const std::string& folder, std::string* error) const
{
    for (const auto& [path, bytes] : mFiles) {
        std::string full = folder + "/" + path;
        // The '/' joined in above means rfind finds one even for a file without folders:
        // "data/ui/a.png" below "out" gives "out/data/ui".
        std::string dir = full.substr(0, full.rfind('/'));
        if (!Platform::CreateDirectories(dir) || !Platform::WriteFileAtomically(full, bytes.data(), bytes.size())) {
            *error = "cannot write " + full;
            // Stops at the first failure; files already written stay on disk.
            return false;
        }
    }
    return true;
}

bool DataSet::BuildPak(Bytes& out) const
{
    // 2026-01-01 00:00 UTC in 100 ns ticks since 1601.
    constexpr uint64_t kFileTime = 134116992000000000ull;
    std::vector<PakWriterEntry> entries;
    for (const auto& [path, bytes] : mFiles) {
        PakWriterEntry entry;
        entry.name = path;
        std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
        entry.data = bytes;
        // The 64-bit time is stored as two 32-bit halves.
        entry.fileTime.low = uint32_t(kFileTime);
        entry.fileTime.high = uint32_t(kFileTime >> 32);
        entries.push_back(std::move(entry));
    }
    return BuildPakArchive(entries, out);
}

}  // namespace DataGen
