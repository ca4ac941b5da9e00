// The files of a generated data set, held in memory until they are written
// out as a folder and as a pak archive, and the little-endian byte helpers
// the file writers share.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace DataGen {

using Bytes = std::vector<uint8_t>;

inline void PutU8(Bytes& out, uint32_t v) { out.push_back(uint8_t(v)); }
inline void PutU16LE(Bytes& out, uint32_t v)
{
    PutU8(out, v);
    PutU8(out, v >> 8);
}
inline void PutU32LE(Bytes& out, uint32_t v)
{
    PutU16LE(out, v);
    PutU16LE(out, v >> 16);
}
inline void PutU32BE(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        PutU8(out, v >> shift);
}
inline void PutText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

class DataSet {
public:
    // Adds or replaces a file; the path is relative, with '/' between
    // folders (for example "data/data.xml").
    void Add(const std::string& path, Bytes bytes) { mFiles[path] = std::move(bytes); }
    void Add(const std::string& path, std::string_view text) { Add(path, Bytes(text.begin(), text.end())); }
    const std::map<std::string, Bytes>& Files() const { return mFiles; }
    const Bytes* Find(const std::string& path) const;

    // Writes every file below the folder (each one atomically). False with a
    // message when a file cannot be written.
    bool WriteFolder(const std::string& folder, std::string* error) const;
    // The pak archive holding every file, named as the game looks them up
    // ('\' between folders), with a fixed file time so that the archive is
    // the same on every run.
    bool BuildPak(Bytes& out) const;

private:
    std::map<std::string, Bytes> mFiles;
};

}  // namespace DataGen
