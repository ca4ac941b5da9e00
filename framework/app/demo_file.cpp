/*
 * Turns a recording into the bytes of a demo file and back, and finds and thins out numbered demo
 * files. EncodeDemoFile and ParseDemoFile handle the fields in the same order, so a change to the
 * layout has to be made in both. SaveDemoFile and LoadDemoFile add the disk access around them,
 * while FindDemoNumbers looks at file names alone and never opens a file.
 */
#include "framework/app/demo_file.hpp"

#include <algorithm>
#include <climits>

#include "framework/app/buffer.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"

namespace Orvo {

namespace {

constexpr char kInvalidDemo[] = "Invalid demo file.";
// The loader takes at most this many bytes of the recorded version string
// into account; a longer string is skipped whole.
constexpr size_t kMaxVersionCompared = 255;

// Shifting the bytes out one at a time gives the same file on every host: 0x42BEEF78 is stored as
// 78 EF BE 42.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    // Only the low 16 bits are kept, so the caller has to limit the value first.
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// A bounds-checked little-endian reader over the file's bytes.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    // Cannot wrap below zero, because mPos only moves after a check that the bytes are there. A
    // failed read leaves the position and the output value as they were.
    size_t Left() const { return mSize - mPos; }
    size_t Pos() const { return mPos; }

    bool U32(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = uint32_t(mData[mPos]) | uint32_t(mData[mPos + 1]) << 8 | uint32_t(mData[mPos + 2]) << 16 |
                uint32_t(mData[mPos + 3]) << 24;
        mPos += 4;
        return true;
    }
    bool U16(uint32_t& value)
    {
        if (Left() < 2)
            return false;
        value = uint32_t(mData[mPos]) | uint32_t(mData[mPos + 1]) << 8;
        mPos += 2;
        return true;
    }
    // Hands out a pointer into the caller's bytes, not a copy, so it is good only as long as they
    // are. A count of 0 succeeds even at the end of the data.
    bool Bytes(size_t count, const uint8_t*& start)
    {
        // Comparing with what is left, instead of adding count to the position, avoids an overflow
        // for huge counts.
        if (Left() < count)
            return false;
        start = mData + mPos;
        mPos += count;
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// The jump-point table: a count, then name and update count per point.
// Every point must lie wholly inside the table.
bool ParseJumpTable(const uint8_t* data, size_t size, std::vector<DemoJumpPoint>& points)
{
    // A table of no bytes holds no jump points.
    if (size == 0)
        return true;
    ByteReader reader(data, size);
    uint32_t count = 0;
    // A count with the top bit set would be negative as a signed number and is refused.
    if (!reader.U32(count) || int32_t(count) < 0)
        return false;
    // No space is reserved from the count. Each point takes at least 6 bytes, so an exaggerated
    // count runs out of data and fails instead of claiming memory.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0;
        const uint8_t* name = nullptr;
        uint32_t tick = 0;
        // The order of the reads is the file's order, and the name can only be fetched once its
        // length is known. A point named "Boss" takes 2 + 4 + 4 = 10 bytes.
        if (!reader.U16(nameLength) || !reader.Bytes(nameLength, name) || !reader.U32(tick))
            return false;
        points.push_back({std::string(reinterpret_cast<const char*>(name), nameLength), int32_t(tick)});
    }
    return true;
}

// Accepts exactly base, one or more digits and ".dmo", with case mattering, and sets number only
// on success. Leading zeros are allowed, so "orvo007.dmo" with the base "orvo" gives 7.
bool ParseNumberedName(const std::string& name, const std::string& base, int& number)
{
    static constexpr char kSuffix[] = ".dmo";
    const size_t suffixLength = sizeof(kSuffix) - 1;
    // The length test comes first because the subtraction after it needs a name longer than the
    // suffix. It also demands at least one character in between: "orvo.dmo" has 8 characters, no
    // more than 4 + 4, and is refused.
    if (name.size() <= base.size() + suffixLength || name.compare(0, base.size(), base) != 0 ||
        name.compare(name.size() - suffixLength, suffixLength, kSuffix) != 0)
        return false;
    int64_t value = 0;
    for (size_t i = base.size(); i < name.size() - suffixLength; ++i) {
        char c = name[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Tested after every digit, so the 64-bit value stays far from overflowing however many
        // digits follow.
        if (value > INT_MAX)
            return false;
    }
    number = int(value);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeDemoFile(int32_t randomSeed, const std::string& productVersion,
                                    const std::vector<DemoJumpPoint>& jumpPoints, int32_t endTick,
                                    const Buffer& stream)
{
    std::vector<uint8_t> out;
    PutU32(out, kDemoMagic);
    PutU32(out, uint32_t(kDemoFileVersion));
    PutU32(out, uint32_t(randomSeed));
    // The length field has 16 bits; a longer version string is cut there.
    const size_t versionLength = std::min<size_t>(productVersion.size(), 0xFFFF);
    PutU16(out, uint32_t(versionLength));
    out.insert(out.end(), productVersion.begin(), productVersion.begin() + versionLength);

    // The table is built in a buffer of its own because its byte size has to be written ahead of
    // it. Without jump points it still holds the count of 0; a single point named "Boss" makes it
    // 4 + 10 = 14 bytes.
    Buffer table;
    table.WriteLong(int(jumpPoints.size()));
    for (const DemoJumpPoint& point : jumpPoints) {
        table.WriteString(point.name);
        table.WriteLong(point.updateCount);
    }
    PutU32(out, uint32_t(table.GetDataLength()));
    if (table.GetDataLength() > 0)
        out.insert(out.end(), table.GetData(), table.GetData() + table.GetDataLength());

    PutU32(out, uint32_t(endTick));
    // The stream is last and has no length field, so nothing may be written after it.
    if (stream.GetDataLength() > 0)
        out.insert(out.end(), stream.GetData(), stream.GetData() + stream.GetDataLength());
    return out;
}

bool SaveDemoFile(const std::string& path, int32_t randomSeed, const std::string& productVersion,
                  const std::vector<DemoJumpPoint>& jumpPoints, int32_t endTick, const Buffer& stream)
{
    std::vector<uint8_t> bytes = EncodeDemoFile(randomSeed, productVersion, jumpPoints, endTick, stream);
    return Platform::WriteFileAtomically(path, bytes.data(), bytes.size());
}

bool ParseDemoFile(const uint8_t* data, size_t size, const std::string& expectedVersion, DemoFileData& out,
                   std::string& error)
{
    // Clears what an earlier load left in out, so that a version 1 file, which has no table, ends
    // up without jump points.
    out = DemoFileData();
    ByteReader reader(data, size);
    uint32_t magic = 0, version = 0, seed = 0, versionLength = 0;
    // The magic is tested before anything else is read, so a file of another kind is turned away
    // at once.
    if (!reader.U32(magic) || magic != kDemoMagic) {
        error = kInvalidDemo;
        return false;
    }
    if (!reader.U32(version) || !reader.U32(seed) || !reader.U16(versionLength)) {
        error = kInvalidDemo;
        return false;
    }
    out.version = int32_t(version);
    out.randomSeed = int32_t(seed);

    // The recorded version string is read for at most kMaxVersionCompared
    // bytes and taken up to its first NUL; the fields after it are read
    // from there, so a longer string leaves the rest of the file unreadable.
    const uint8_t* text = nullptr;
    const size_t textRead = std::min<size_t>(versionLength, kMaxVersionCompared);
    if (!reader.Bytes(textRead, text)) {
        error = kInvalidDemo;
        return false;
    }
    const size_t textLength = size_t(std::find(text, text + textRead, uint8_t(0)) - text);
    out.productVersion.assign(reinterpret_cast<const char*>(text), textLength);
    // The match must be exact. It is tested before the table is read, so a demo of another program
    // version gets the message that names its version.
    if (out.productVersion != expectedVersion) {
        error = "This demo file appears to be for '" + out.productVersion + "'";
        return false;
    }

    // Version 1 goes straight from the version string to the end tick.
    if (out.version > 1) {
        uint32_t tableSize = 0;
        const uint8_t* table = nullptr;
        // The table must leave room for the end tick and at least one
        // stream byte after it.
        if (!reader.U32(tableSize) || tableSize >= reader.Left() || !reader.Bytes(tableSize, table) ||
            !ParseJumpTable(table, tableSize, out.jumpPoints)) {
            error = kInvalidDemo;
            return false;
        }
    }

    uint32_t endTick = 0;
    // The table check only guarantees one byte behind the table; this one asks for the 4 bytes of
    // the end tick and at least one of stream. A table of 14 bytes therefore needs 19 bytes after
    // its size field.
    if (!reader.U32(endTick) || reader.Left() == 0) {
        error = kInvalidDemo;
        return false;
    }
    out.endTick = int32_t(endTick);
    const uint8_t* stream = nullptr;
    // Everything that remains is the stream. The read below asks for exactly what is left, so it
    // cannot fail.
    const size_t streamSize = reader.Left();
    reader.Bytes(streamSize, stream);
    // Copied, so out stays usable after the caller's bytes are gone.
    out.stream.assign(stream, stream + streamSize);
    return true;
}

bool LoadDemoFile(const std::string& path, const std::string& expectedVersion, DemoFileData& out,
                  std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!Platform::ReadWholeFile(path, bytes)) {
        error = "Demo file not found: " + path;
        return false;
    }
    // An empty file fails at the magic, before any byte is touched, and is reported as invalid
    // rather than as not found.
    return ParseDemoFile(bytes.data(), bytes.size(), expectedVersion, out, error);
}

int FindDemoNumbers(const std::string& prefix, int keep, bool prune)
{
    // Either kind of slash splits the prefix: "rec/orvo" gives the folder "rec/", slash included,
    // and the base "orvo".
    const size_t slash = prefix.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? std::string(".") : prefix.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);

    std::vector<Platform::DirEntry> entries;
    // The pattern also matches names such as "orvoX1.dmo", which ParseNumberedName sorts out
    // below. A folder that cannot be listed counts as having no demos.
    if (!Platform::ListDirectory(dir, base + "*.dmo", entries))
        return 0;
    // (number, file name) of every name that is exactly base + digits + ".dmo".
    std::vector<std::pair<int, std::string>> found;
    for (const Platform::DirEntry& entry : entries) {
        int number = 0;
        if (!entry.isDirectory && ParseNumberedName(entry.name, base, number))
            found.emplace_back(number, entry.name);
    }
    if (found.empty())
        return 0;
    // Pairs compare by number first, so 9 comes before 10, which sorting by name would reverse.
    std::sort(found.begin(), found.end());
    // At most one file goes per call. With keep at 3 and files 3, 4 and 5, number 3 is deleted,
    // which leaves room for one new recording, and 5 is returned.
    if (prune && int(found.size()) >= keep) {
        const std::string oldest = slash == std::string::npos ? found.front().second : dir + found.front().second;
        Platform::RemoveFile(oldest);
    }
    return found.back().first;
}

}  // namespace Orvo
