/*
 * Gives sound readers stdio-like access to a file opened through the Pak calls, and finds chunk
 * borders and source times for them. SoundFile owns one handle and releases it on Close, on
 * destruction and before another Open. Without a handle, reads return 0, seeks fail and the
 * position is -1, so callers can test the results alone. All reads share one file position, which
 * NextRiffChunk moves.
 */
#include "framework/sound/sound_file.hpp"

#include <cstdio>

#include "framework/resources/pak_interface.hpp"
#include "platform/files/files.hpp"

namespace Orvo {

bool SoundFile::Open(const std::string& path)
{
    Close();
    mFile = PakFileOpen(path, "rb");
    // A handle without a record came from the disk, where some platforms let a folder be opened
    // for reading.
    if (mFile && !mFile->record && Platform::DirectoryExists(path))
        Close();  // a folder is no sound
    return mFile != nullptr;
}

void SoundFile::Close()
{
    if (mFile) {
        PakFileClose(mFile);
        mFile = nullptr;
    }
}

size_t SoundFile::Read(void* buffer, size_t elementSize, size_t count)
{
    if (!mFile || elementSize == 0)
        return 0;
    return PakFileRead(buffer, elementSize, count, mFile);
}

int SoundFile::Seek(int64_t offset, int origin)
{
    return mFile ? PakFileSeek(mFile, long(offset), origin) : -1;
}

namespace {

// Four printable characters, as every chunk tag is.
bool TagAt(SoundFile& file, int64_t at)
{
    char tag[4];
    if (file.Seek(at, SEEK_SET) != 0 || file.Read(tag, 1, 4) != 4)
        return false;
    for (char c : tag)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

}  // namespace

int64_t NextRiffChunk(SoundFile& file, int64_t body, uint32_t size)
{
    const int64_t next = body + int64_t(size);
    // With body 44 and size 5 the chunk ends at 49. A tag at 49 means no pad, so 49 is returned;
    // if only 50 holds a tag, 50 is returned. With no tag at either place, as after the last
    // chunk, the answer is 49.
    if (size % 2 == 1 && !TagAt(file, next) && TagAt(file, next + 1))
        return next + 1;
    return next;
}

int64_t SoundFile::Tell() { return mFile ? int64_t(PakFileTell(mFile)) : -1; }

bool SoundFile::AtEnd() { return !mFile || PakFileEof(mFile); }

int64_t SoundFile::Length()
{
    int64_t here = Tell();
    if (here < 0 || Seek(0, SEEK_END) != 0)
        return -1;
    int64_t length = Tell();
    // Failing to return to the old position counts as a failure, because the caller's next read
    // would start at the wrong place.
    if (Seek(here, SEEK_SET) != 0)
        return -1;
    return length;
}

bool SoundFile::ReadU16(uint16_t& value)
{
    uint8_t b[2];
    if (Read(b, 1, 2) != 2)
        return false;
    value = uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool SoundFile::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (Read(b, 1, 4) != 4)
        return false;
    value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool SoundFile::ReadU32BigEndian(uint32_t& value)
{
    uint8_t b[4];
    if (Read(b, 1, 4) != 4)
        return false;
    value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool GetFileLastWriteTime(const std::string& path, uint64_t& fileTime)
{
    fileTime = 0;
    PakFileHandle* handle = PakFileOpen(path, "rb");
    if (!handle)
        return false;
    const PakEntry* entry = handle->record;
    bool found = true;
    if (entry) {
        uint64_t stored = uint64_t(entry->fileTime.low) | (uint64_t(entry->fileTime.high) << 32);
        fileTime = stored + uint64_t(entry->size);
    } else {
        int64_t seconds = 0;
        // The folder test matches SoundFile::Open, so a folder has no time here either.
        found = !Platform::DirectoryExists(path) && Platform::GetModifiedTime(path, seconds, fileTime);
    }
    PakFileClose(handle);
    return found;
}

}  // namespace Orvo
