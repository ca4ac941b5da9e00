// Pak archive file system: mounting, lookup, reading and directory search.
#include "framework/resources/pak_interface.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/byte_reader.hpp"

namespace {

// Holds the one interface that the PakFile calls go through. The first PakInterface constructed
// puts itself here and takes itself out when destroyed. A null value sends those calls straight to
// the C runtime. The initial null is a constant, so it is in place before the constructor behind
// gPakInterface runs.
std::atomic<PakInterface*> sSharedInterface{nullptr};

// The cast matters: toupper is undefined for negative values other than EOF, and a plain char
// above 127 may be negative.
char UpperChar(char c) { return char(toupper(static_cast<unsigned char>(c))); }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Compares the whole mode string, so "RB" counts as reading while "r+" does not and goes to the
// disk. Archive entries can't be written, which is why update modes must not reach them.
bool IsReadMode(const char* mode)
{
    if (mode == nullptr)
        return false;
    std::string lower;
    for (const char* p = mode; *p != 0; ++p)
        lower += char(tolower(static_cast<unsigned char>(*p)));
    return lower == "r" || lower == "rb" || lower == "rt";
}

}  // namespace

// Walks the table one record at a time and adds up the sizes, because a record stores no offset of
// its own: data blocks lie one after another in table order. A false result may leave some records
// in out, so callers must drop them.
bool ParsePakTable(const uint8_t* view, size_t size, std::vector<PakTableEntry>& out, int64_t& headerEnd)
{
    out.clear();
    headerEnd = 0;
    // The archive table is read unscrambled straight from the mapped bytes.
    Platform::ByteReader reader(view, size, kPakScrambleByte);
    uint32_t magic = 0, version = 0;
    if (!reader.U32(magic) || magic != kPakMagic)
        return false;
    if (!reader.U32(version) || version != kPakVersion)
        return false;
    int64_t dataOffset = 0;
    for (;;) {
        uint8_t flags = 0;
        if (!reader.U8(flags))
            return false;  // table never ended
        // Only this bit of the flags is looked at. It is tested before the name length is read,
        // since the end mark has no record behind it.
        if (flags & kPakEndOfTable)
            break;
        uint8_t nameLength = 0;
        PakTableEntry entry;
        // The length is one byte, so at most 255 characters arrive and the buffer can't overflow.
        // No terminator is written; the length is passed to assign instead.
        char name[256];
        uint32_t entrySize = 0;
        if (!reader.U8(nameLength) || !reader.Bytes(reinterpret_cast<uint8_t*>(name), nameLength) ||
            !reader.U32(entrySize) || !reader.U32(entry.fileTime.low) || !reader.U32(entry.fileTime.high))
            return false;
        entry.name.assign(name, nameLength);
        entry.offset = dataOffset;
        entry.size = entrySize;
        // Sizes of 100 and 50 give offsets 0 and 100 and leave dataOffset at 150. The sum is
        // 64-bit, so many 32-bit sizes can't wrap it.
        dataOffset += entrySize;
        // No one can ask for a record without a name (the writer refuses
        // them); its data still takes its place in the data area.
        if (nameLength != 0)
            out.push_back(std::move(entry));
    }
    headerEnd = int64_t(reader.Position());
    // Offsets grow without gaps, so checking the end of the last block covers every entry. With
    // one 100-byte entry named "A", the table takes 8 + 15 + 1 = 24 bytes and the file must hold
    // at least 124. Reads from the view rely on this check.
    return headerEnd + dataOffset <= int64_t(size);
}

PakInterface* gPakInterface = new PakInterface();

std::string StringToUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = UpperChar(c);
    return out;
}

// Builds the key that Open looks up and the pattern that FindFirst searches with. An absolute name
// outside the working folder keeps its full path. With "/game" as working folder,
// "/game/data/x.png" becomes "DATA\X.PNG".
bool NormalizePakPath(std::string_view name, std::string* out)
{
    out->clear();
    // An absolute name inside the working folder is looked up by its relative
    // part, as the archive stores names relative to the working folder.
    bool absolute = (name.size() >= 2 && name[1] == ':') || (!name.empty() && IsSeparator(name[0]));
    if (absolute) {
        std::string prefix = Platform::GetWorkingDirectory();
        // The closing separator makes the prefix match whole folder names only: "/game" must not
        // match "/gamedata/x".
        if (!prefix.empty() && !IsSeparator(prefix.back()))
            prefix += '/';
        bool same = !prefix.empty() && name.size() >= prefix.size();
        for (size_t i = 0; same && i < prefix.size(); ++i) {
            char a = name[i], b = prefix[i];
            same = (IsSeparator(a) && IsSeparator(b)) ||
                   tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
        }
        if (same)
            name.remove_prefix(prefix.size());
    }
    bool lastWasSeparator = false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == 0)
            break;
        if (IsSeparator(c)) {
            if (!lastWasSeparator)
                *out += '\\';
            lastWasSeparator = true;
        } else if (c == '.' && lastWasSeparator && i + 1 < name.size() && name[i + 1] == '.') {
            // Step back over the separator just written and the component
            // before it.
            if (!out->empty())
                out->pop_back();
            size_t slash = out->rfind('\\');
            out->resize(slash == std::string::npos ? 0 : slash + 1);
            ++i;
        } else {
            *out += UpperChar(c);
            lastWasSeparator = false;
        }
    }
    // The limit applies to the finished key, so a long name that shrinks through ".." or a dropped
    // prefix can still pass.
    return out->size() <= kPakMaxPath;
}

PakInterface* FindSharedPakInterface() { return sSharedInterface.load(); }

PakInterface::PakInterface()
{
    PakInterface* none = nullptr;
    // The exchange succeeds only while the pointer is null, so a second interface works on its own
    // but does not replace the published one.
    sSharedInterface.compare_exchange_strong(none, this);
}

// Pak handles point into mRecords, and their data lies in the mapped views, so they must not be
// used once this has run.
PakInterface::~PakInterface()
{
    PakInterface* self = this;
    // Withdraws only this object: if another interface is published, the exchange fails and leaves
    // it in place.
    sSharedInterface.compare_exchange_strong(self, nullptr);
    for (auto& archive : mCollections) {
        munmap(const_cast<uint8_t*>(archive->view), archive->size);
        close(archive->fd);
    }
}

// The table is parsed before anything is stored in the members, so each failure only has to
// release the descriptor and, once mapped, the view.
bool PakInterface::MountPakFile(std::string_view path)
{
    std::string resolved = Platform::ResolvePath(path);
    int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // An empty file is turned away here because mmap refuses a length of zero.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return false;
    }
    size_t size = size_t(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        close(fd);
        return false;
    }
    std::vector<PakTableEntry> table;
    int64_t headerEnd = 0;
    if (!ParsePakTable(static_cast<const uint8_t*>(view), size, table, headerEnd)) {
        munmap(view, size);
        close(fd);
        return false;
    }

    auto archive = std::make_unique<PakArchive>();
    archive->fd = fd;
    archive->view = static_cast<const uint8_t*>(view);
    archive->size = size;
    PakArchive* collection = archive.get();
    // From here the destructor unmaps and closes the archive. Entries keep the raw collection
    // pointer, which stays valid when the vector grows because each archive is a separate heap
    // object.
    mCollections.push_back(std::move(archive));

    // The archive itself is readable (unscrambled) under its own path.
    PakEntry& self = mRecords[StringToUpper(path)];
    self = PakEntry{collection, std::string(path), PakFileTime{}, 0, int64_t(size)};

    for (const PakTableEntry& entry : table) {
        // Stored names are only upper-cased, while lookup names are fully normalised. An entry is
        // therefore found only if its stored name already uses single backslashes.
        PakEntry& record = mRecords[StringToUpper(entry.name)];
        // Table offsets count from the data area, so headerEnd is added to make start an offset
        // into the view. Assigning through the map reference is what lets a later archive override
        // an earlier one.
        record = PakEntry{collection, entry.name, entry.fileTime, headerEnd + entry.offset, entry.size};
    }
    return true;
}

// A key that is too long or not found falls through to the disk, which gets the name as the caller
// wrote it, not the upper-cased key.
PakFileHandle* PakInterface::Open(std::string_view name, const char* mode)
{
    if (IsReadMode(mode)) {
        std::string key;
        if (NormalizePakPath(name, &key)) {
            auto it = mRecords.find(key);
            // The handle borrows the record. Map nodes don't move when more archives are mounted,
            // so the pointer stays valid.
            if (it != mRecords.end())
                return new PakFileHandle{&it->second, 0, nullptr};
        }
    }
    FILE* file = Platform::OpenFile(name, mode);
    if (file == nullptr)
        return nullptr;
    return new PakFileHandle{nullptr, 0, file};
}

int PakInterface::Close(PakFileHandle* handle)
{
    if (handle == nullptr)
        return -1;
    if (handle->file != nullptr)
        fclose(handle->file);
    delete handle;
    return 0;
}

// In an entry of 100 bytes, SEEK_END with -10 gives 90, and SEEK_SET with 500 stops at 100 and
// still returns 0. An unknown origin leaves the position as it was.
int PakInterface::Seek(PakFileHandle* handle, long offset, int origin)
{
    if (handle == nullptr)
        return -1;
    if (handle->record == nullptr)
        return fseek(handle->file, offset, origin);
    int64_t size = handle->record->size;
    int64_t position = handle->position;
    switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position += offset; break;
    case SEEK_END: position = size + offset; break;
    default: break;
    }
    // Read subtracts the position from the size as an unsigned count, so the position must stay
    // within 0 and size.
    handle->position = std::clamp<int64_t>(position, 0, size);
    return 0;
}

long PakInterface::Tell(PakFileHandle* handle)
{
    if (handle == nullptr)
        return -1;
    if (handle->record == nullptr)
        return ftell(handle->file);
    return long(handle->position);
}

// Bytes are unscrambled while being copied, as the mapping itself is read-only and stays
// scrambled.
size_t PakInterface::Read(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle)
{
    if (handle == nullptr)
        return 0;
    if (handle->record == nullptr)
        return fread(buffer, elementSize, count, handle->file);
    if (elementSize == 0 || count == 0)
        return 0;
    size_t remaining = size_t(handle->record->size - handle->position);
    // elementSize * count may not fit: compare by division instead.
    size_t bytes = count > remaining / elementSize ? remaining : elementSize * count;
    const uint8_t* source = handle->record->collection->view + handle->record->start + handle->position;
    uint8_t* dest = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < bytes; ++i)
        dest[i] = source[i] ^ kPakScrambleByte;
    handle->position += int64_t(bytes);
    // A partial last element is copied but not counted. With 10 bytes left, three elements of 4
    // copy all 10 bytes, move to the end and return 2.
    return bytes / elementSize;
}

// Carriage returns are passed over before a character is returned, so the position ends just after
// that character. UngetChar relies on this when it steps back a single byte.
int PakInterface::GetChar(PakFileHandle* handle)
{
    if (handle == nullptr)
        return -1;
    if (handle->record == nullptr)
        return fgetc(handle->file);
    const PakEntry& record = *handle->record;
    for (;;) {
        if (handle->position >= record.size)
            return -1;
        uint8_t c = record.collection->view[record.start + handle->position] ^ kPakScrambleByte;
        ++handle->position;
        if (c != '\r')
            return c;
    }
}

int PakInterface::UngetChar(int c, PakFileHandle* handle)
{
    if (handle == nullptr)
        return -1;
    if (handle->record == nullptr)
        return ungetc(c, handle->file);
    // The next read gives the byte stored in the entry, whatever c was. At the start of the entry
    // the position stays at 0.
    handle->position = std::max<int64_t>(handle->position - 1, 0);
    return c;
}

// Reading "a\r\nb" gives "a\n" and then "b". The newline is kept, and a line longer than the
// buffer continues in the next call.
char* PakInterface::GetLine(char* buffer, int size, PakFileHandle* handle)
{
    if (handle == nullptr || buffer == nullptr || size <= 0)
        return nullptr;
    if (handle->record == nullptr)
        return fgets(buffer, size, handle->file);
    const PakEntry& record = *handle->record;
    int stored = 0;
    // One place is kept for the terminator. With size 1 nothing is read and the result is an empty
    // string, or null at the end of the entry.
    while (stored < size - 1) {
        if (handle->position >= record.size)
            break;
        char c = char(record.collection->view[record.start + handle->position] ^ kPakScrambleByte);
        ++handle->position;
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = 0;
    // Null means no text was left. An entry whose remaining bytes are all carriage returns also
    // ends here.
    if (stored == 0 && handle->position >= record.size)
        return nullptr;
    return buffer;
}

// A pak entry is at its end as soon as the last byte is consumed, and an empty one from the start;
// feof on a disk file turns true only after a read has failed.
bool PakInterface::AtEnd(PakFileHandle* handle)
{
    if (handle == nullptr)
        return true;
    if (handle->record == nullptr)
        return feof(handle->file) != 0;
    return handle->position >= handle->record->size;
}

// Splits the pattern at its first '*' and compares the text before and after it with each key. A
// pattern without '*' matches no record, so the search moves on to the disk. The '*' also spans
// backslashes, so "IMAGES\*" finds entries in subfolders.
bool PakInterface::MatchPakEntry(PakSearch* search, PakFindData* data)
{
    const std::string& pattern = search->pattern;
    size_t star = pattern.find('*');
    if (star == std::string::npos)
        return false;
    std::string head = pattern.substr(0, star);
    std::string tail = pattern.substr(star + 1);
    // Resuming by key instead of by a stored iterator continues just after the last match, even if
    // an archive was mounted in between.
    auto it = search->started ? mRecords.upper_bound(search->lastKey) : mRecords.begin();
    for (; it != mRecords.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, head.size(), head) != 0 || key.size() < head.size())
            continue;
        // A tail of ".*" accepts every key, so "*.*" also finds names without a dot.
        bool tailMatches = tail.empty() || tail == ".*" ||
                           (key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0);
        if (!tailMatches)
            continue;
        const PakEntry& record = it->second;
        *data = PakFindData{};
        // Flagged as a folder when the part of the key the text after the
        // '*' stands for holds a backslash.
        size_t s = std::min(tail.size(), key.size());
        if (key.find('\\', key.size() - s) != std::string::npos)
            data->attributes |= kPakFindDirectory;
        data->creationTime = data->lastAccessTime = data->lastWriteTime = record.fileTime;
        data->fileSizeLow = uint32_t(record.size);
        size_t slash = record.name.rfind('\\');
        std::string leaf = slash == std::string::npos ? record.name : record.name.substr(slash + 1);
        // Copies at most 259 characters. The record was zeroed above, so the name stays terminated
        // even when cut.
        size_t n = std::min(leaf.size(), sizeof(data->fileName) - 1);
        memcpy(data->fileName, leaf.data(), n);
        search->lastKey = key;
        search->started = true;
        return true;
    }
    return false;
}

// Hands out the list that StartDiskSearch filled, one entry a call. If the time or size can't be
// read, the entry is still reported with those fields at zero.
bool PakInterface::NextDiskMatch(PakSearch* search, PakFindData* data)
{
    if (search->diskNext >= search->diskEntries.size())
        return false;
    const Platform::DirEntry& entry = search->diskEntries[search->diskNext++];
    *data = PakFindData{};
    std::string full = search->diskFolder.empty() ? entry.name : search->diskFolder + "/" + entry.name;
    if (entry.isDirectory)
        data->attributes |= kPakFindDirectory;
    int64_t seconds = 0;
    uint64_t fileTime = 0;
    if (Platform::GetModifiedTime(full, seconds, fileTime)) {
        PakFileTime t{uint32_t(fileTime), uint32_t(fileTime >> 32)};
        data->creationTime = data->lastAccessTime = data->lastWriteTime = t;
    }
    struct stat st;
    if (!entry.isDirectory && stat(Platform::ResolvePath(full).c_str(), &st) == 0) {
        // The size is split into halves: a file of 5 GiB gives high 1 and low 1073741824.
        data->fileSizeLow = uint32_t(uint64_t(st.st_size));
        data->fileSizeHigh = uint32_t(uint64_t(st.st_size) >> 32);
    }
    size_t n = std::min(entry.name.size(), sizeof(data->fileName) - 1);
    memcpy(data->fileName, entry.name.data(), n);
    return true;
}

// Switches a search to the disk folder named by its pattern.
static bool StartDiskSearch(PakSearch* search)
{
    // Set before the listing is tried, so after a failure FindNext does not return to the pak
    // records.
    search->onDisk = true;
    std::string folder;
    std::string filePattern = search->pattern;
    size_t slash = search->pattern.rfind('\\');
    // "IMAGES\*.PNG" splits into the folder "IMAGES" and the file pattern "*.PNG". Without a
    // backslash the folder stays empty and the current one is listed.
    if (slash != std::string::npos) {
        folder = search->pattern.substr(0, slash);
        filePattern = search->pattern.substr(slash + 1);
        if (folder.empty())
            folder = "/";
    }
    search->diskFolder = folder;
    search->diskNext = 0;
    return Platform::ListDirectory(folder.empty() ? "." : folder, filePattern, search->diskEntries);
}

// The caller owns the returned search and must pass it to FindEnd. On failure it is freed here.
// data is written without a check, so it must not be null.
PakSearch* PakInterface::FindFirst(std::string_view pattern, PakFindData* data)
{
    auto search = std::make_unique<PakSearch>();
    if (!NormalizePakPath(pattern, &search->pattern))
        return nullptr;
    if (MatchPakEntry(search.get(), data))
        return search.release();
    if (!StartDiskSearch(search.get()) || !NextDiskMatch(search.get(), data))
        return nullptr;
    return search.release();
}

// When the pak records run out, the same call goes on to the first disk match. The two halves are
// not compared, so a name present in both is reported twice.
bool PakInterface::FindNext(PakSearch* search, PakFindData* data)
{
    if (search == nullptr)
        return false;
    if (!search->onDisk) {
        if (MatchPakEntry(search, data))
            return true;
        if (!StartDiskSearch(search))
            return false;
    }
    return NextDiskMatch(search, data);
}

bool PakInterface::FindEnd(PakSearch* search)
{
    delete search;
    return true;
}

// The wrappers: the published interface, or the C runtime on a handle of the
// same shape.

PakFileHandle* PakFileOpen(std::string_view name, const char* mode)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->Open(name, mode);
    FILE* file = Platform::OpenFile(name, mode);
    return file == nullptr ? nullptr : new PakFileHandle{nullptr, 0, file};
}

int PakFileClose(PakFileHandle* handle)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->Close(handle);
    if (handle == nullptr)
        return -1;
    int result = handle->file != nullptr ? fclose(handle->file) : 0;
    delete handle;
    return result;
}

// The fallbacks test handle->file because a handle from an archive has none. Once no interface is
// published, such a handle fails here instead of passing null to the C runtime.
int PakFileSeek(PakFileHandle* handle, long offset, int origin)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->Seek(handle, offset, origin);
    return handle != nullptr && handle->file != nullptr ? fseek(handle->file, offset, origin) : -1;
}

long PakFileTell(PakFileHandle* handle)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->Tell(handle);
    return handle != nullptr && handle->file != nullptr ? ftell(handle->file) : -1;
}

size_t PakFileRead(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->Read(buffer, elementSize, count, handle);
    return handle != nullptr && handle->file != nullptr ? fread(buffer, elementSize, count, handle->file) : 0;
}

int PakFileGetC(PakFileHandle* handle)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->GetChar(handle);
    return handle != nullptr && handle->file != nullptr ? fgetc(handle->file) : -1;
}

int PakFileUnGetC(PakFileHandle* handle, int c)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->UngetChar(c, handle);
    return handle != nullptr && handle->file != nullptr ? ungetc(c, handle->file) : -1;
}

// A missing handle or file counts as the end, so a loop that reads until the end stops.
bool PakFileEof(PakFileHandle* handle)
{
    if (PakInterface* pak = FindSharedPakInterface())
        return pak->AtEnd(handle);
    return handle == nullptr || handle->file == nullptr || feof(handle->file) != 0;
}
