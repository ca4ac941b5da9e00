// Pak archive file system: read-only archives mapped into memory whose
// entries are served through stdio-like calls; a name no archive holds (or a
// write mode) goes to the disk through the platform path resolver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.hpp"

// Archive layout constants. Every byte of an archive file is stored XORed with
// kPakScrambleByte; the values below are the unscrambled content.
constexpr uint32_t kPakMagic = 0xBAC04AC0;
constexpr uint32_t kPakVersion = 0;
constexpr uint8_t kPakScrambleByte = 0xF7;
constexpr uint8_t kPakEndOfTable = 0x80;  // flags bit that ends the entry table
// Longest normalised name a lookup accepts (the name buffer held 260
// characters with its terminator).
constexpr size_t kPakMaxPath = 259;

// Directory attribute of a find record.
constexpr uint32_t kPakFindDirectory = 0x10;

// A file time as stored in archives: 100 ns ticks since 1601, low half first.
struct PakFileTime {
    uint32_t low = 0;
    uint32_t high = 0;
};

// One mounted archive: the mapped bytes of the whole file.
struct PakArchive {
    int fd = -1;
    const uint8_t* view = nullptr;
    size_t size = 0;
};

// One entry of a mounted archive.
struct PakEntry {
    PakArchive* collection = nullptr;
    std::string name;  // as stored, in its stored case
    PakFileTime fileTime;
    int64_t start = 0;  // offset of the first byte within the view
    int64_t size = 0;
};

// An open file: a pak entry (record set) or a disk file (file set).
struct PakFileHandle {
    PakEntry* record = nullptr;
    int64_t position = 0;  // read position within the entry; 0 for disk files
    FILE* file = nullptr;
};

// What a directory search reports for one match.
struct PakFindData {
    uint32_t attributes = 0;
    PakFileTime creationTime;
    PakFileTime lastAccessTime;
    PakFileTime lastWriteTime;
    uint32_t fileSizeHigh = 0;
    uint32_t fileSizeLow = 0;
    char fileName[260] = {};
};

// State of one directory search: first the pak records in key order, then
// the matching files of the disk folder.
struct PakSearch {
    bool onDisk = false;
    bool started = false;  // a pak record has been returned
    std::string lastKey;   // key of the last pak record returned
    std::string pattern;  // normalised search pattern
    std::string diskFolder;
    std::vector<Platform::DirEntry> diskEntries;
    size_t diskNext = 0;
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
};

class PakInterface : public PakInterfaceBase {
public:
    // Publishes itself as the process's interface unless one is published.
    PakInterface();
    // Unmaps its archives and withdraws its publication.
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Read modes ("r", "rb", "rt", any case) look in the archives first; any
    // other mode, or a name no archive holds, opens the disk file. Null when
    // nothing could be opened.
    virtual PakFileHandle* Open(std::string_view name, const char* mode);
    // Frees the handle (closing a disk file); 0.
    virtual int Close(PakFileHandle* handle);
    // origin 0 from the start, 1 from the position, 2 from the end (adding
    // the offset, as fseek does). A pak position is clamped to the entry and
    // the result is 0; a disk file gives fseek's result.
    virtual int Seek(PakFileHandle* handle, long offset, int origin);
    virtual long Tell(PakFileHandle* handle);
    // Whole elements read; never reads past the entry.
    virtual size_t Read(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle);
    // Next character 0-255 (carriage returns skipped in pak entries), or -1.
    virtual int GetChar(PakFileHandle* handle);
    // Steps the position back by one; the character itself is not stored.
    virtual int UngetChar(int c, PakFileHandle* handle);
    // fgets-like; carriage returns are dropped in pak entries.
    virtual char* GetLine(char* buffer, int size, PakFileHandle* handle);
    virtual bool AtEnd(PakFileHandle* handle);
    // Directory search over the pak records, then the disk. FindFirst gives
    // null when nothing matches; the search is ended by FindEnd.
    virtual PakSearch* FindFirst(std::string_view pattern, PakFindData* data);
    virtual bool FindNext(PakSearch* search, PakFindData* data);
    virtual bool FindEnd(PakSearch* search);

    // Maps an archive and registers its entries; later entries replace
    // earlier ones of the same name. A damaged archive is rejected as a whole
    // and leaves nothing registered.
    bool MountPakFile(std::string_view path);
    // The pak half of a directory search: the next record after lastKey that
    // matches the pattern.
    bool MatchPakEntry(PakSearch* search, PakFindData* data);

    size_t RecordCount() const { return mRecords.size(); }

private:
    bool NextDiskMatch(PakSearch* search, PakFindData* data);

    std::vector<std::unique_ptr<PakArchive>> mCollections;
    std::map<std::string, PakEntry> mRecords;
};

// One entry of an archive's table, as parsed from the file.
struct PakTableEntry {
    std::string name;
    PakFileTime fileTime;
    int64_t offset = 0;  // from the start of the data area
    int64_t size = 0;
};

// Parses and checks the whole (scrambled) table of an archive: magic,
// version, complete records, the end mark, and every entry's data inside the
// file. Records without a name are left out. dataStart receives the offset
// of the data area, just after the table.
bool ParsePakTable(const uint8_t* view, size_t size, std::vector<PakTableEntry>& out, int64_t& dataStart);

// Every character through toupper.
std::string StringToUpper(std::string_view text);

// Normalises a name for lookup: the working folder prefix of an absolute
// name is dropped, separators become one '\', "x\.." steps back, every other
// character is upper-cased. False (nothing found by it) when the result is
// longer than kPakMaxPath.
bool NormalizePakPath(std::string_view name, std::string* out);

// The interface published for this process, or null.
PakInterface* FindSharedPakInterface();

// The process's interface, created before main and never destroyed.
extern PakInterface* gPakInterface;

// File calls of every reader: through the published interface, or straight to
// the C runtime (through the path resolver) when there is none. Every call
// accepts a null handle and then fails.
PakFileHandle* PakFileOpen(std::string_view name, const char* mode);
int PakFileClose(PakFileHandle* handle);
int PakFileSeek(PakFileHandle* handle, long offset, int origin);
long PakFileTell(PakFileHandle* handle);
size_t PakFileRead(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle);
int PakFileGetC(PakFileHandle* handle);
int PakFileUnGetC(PakFileHandle* handle, int c);
bool PakFileEof(PakFileHandle* handle);
