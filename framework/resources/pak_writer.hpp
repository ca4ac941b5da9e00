// Building pak archives: the tools and the sample-data generator write
// archives that PakInterface mounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/resources/pak_interface.hpp"

struct PakWriterEntry {
    std::string name;  // as it will be looked up: relative, '\' between folders
    std::vector<uint8_t> data;
    PakFileTime fileTime;
};

// The scrambled archive bytes for the entries, in the given order. False
// (out emptied) when a name is empty or longer than 255 bytes, or an entry
// does not fit the format's 32-bit size.
bool BuildPakArchive(const std::vector<PakWriterEntry>& entries, std::vector<uint8_t>& out);

// Every file below a folder, named relative to it with backslashes, in sorted
// order (folders walked depth first), with its modification time. A file or
// folder whose own name holds a backslash cannot be stored: it is left out
// and its name added to skipped. False when the folder or a file in it cannot
// be read.
bool CollectPakFolder(std::string_view folder, std::vector<PakWriterEntry>& out,
                      std::vector<std::string>* skipped = nullptr);

// Reads all entries of archive bytes. False when the archive is damaged.
bool ReadPakArchive(const std::vector<uint8_t>& bytes, std::vector<PakWriterEntry>& out);

// True when an entry name is safe to write below an extraction folder: not
// empty, not absolute, no drive letter and no "." or ".." component.
bool IsSafePakEntryName(std::string_view name);

// Writes every entry below folder ('\\' becoming '/'). Unsafe names, names
// that only differ in case from one already written, and failed writes are
// skipped, each with a line in problems. True when every entry was written.
bool ExtractPakEntries(const std::vector<PakWriterEntry>& entries, const std::string& folder,
                       std::vector<std::string>& problems);
