// Reading a sound source file through the pak-aware file calls: a source may
// lie in the mounted archive or on the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PakFileHandle;

namespace Orvo {

class SoundFile {
public:
    SoundFile() = default;
    ~SoundFile() { Close(); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens for binary reading. False when there is no such file.
    bool Open(const std::string& path);
    bool IsOpen() const { return mFile != nullptr; }
    void Close();

    // Whole elements read, like fread.
    size_t Read(void* buffer, size_t elementSize, size_t count);
    // Like fseek (origin SEEK_SET, SEEK_CUR or SEEK_END); 0 on success.
    int Seek(int64_t offset, int origin);
    int64_t Tell();
    bool AtEnd();
    // The length of the file in bytes (the position is kept); -1 on failure.
    int64_t Length();

    // Little-endian and big-endian reads; false at the end of the file.
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadU32BigEndian(uint32_t& value);

private:
    PakFileHandle* mFile = nullptr;
};

// Where the RIFF chunk after one whose body starts at |body| and holds |size|
// bytes begins. A chunk of odd size is normally followed by one pad byte, but
// some writers leave it out: the pad is skipped only when a chunk tag follows
// it and none follows the chunk itself. The file position is undefined
// afterwards.
int64_t NextRiffChunk(SoundFile& file, int64_t body, uint32_t size);

// A FILETIME-sized stamp (100 ns ticks since 1601) of a source, taken from
// where SoundFile reads it: a disk file's last-write time; for an archive
// entry its stored time plus its size, so a rebuilt archive with a changed
// entry is noticed even when the archive kept the old time or none. False
// (and 0) when there is no such file.
bool GetFileLastWriteTime(const std::string& path, uint64_t& fileTime);

}  // namespace Orvo
