/*
 * Serialises the trees, images and texts into one buffer: header, directory, tree records, image
 * table, text table. Space for the header and directory is reserved first and filled in once the
 * offsets are known. The helpers append to the buffer and return false with a message on failure,
 * which may leave a part of a record behind. Write therefore works on a local buffer and replaces
 * the caller's only on success.
 */
#include "tools/datagen/formats/dtm_writer.hpp"

namespace DataGen {

namespace {

constexpr size_t kHeaderSize = 36;
// A name field of 24 bytes, then the tree's offset and size of 4 bytes each.
constexpr size_t kDirectoryEntrySize = 32;
constexpr size_t kNameSize = 24;

// Bytes 0-11 of the header, which the reader does not look at.
constexpr char kMagic[12] = {'O', 'R', 'V', 'O', ' ', 'U', 'I', ' ', 'D', 'T', 'M', '1'};

// Overwrites four existing bytes, low byte first; the buffer must already reach at + 4.
void PutU32At(Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

bool PutName(Bytes& out, const std::string& name, std::string* error)
{
    // A name of 24 characters is refused too, so that at least one zero byte ends the field.
    if (name.size() >= kNameSize) {
        *error = "the name \"" + name + "\" is longer than 23 characters";
        return false;
    }
    PutText(out, name);
    out.insert(out.end(), kNameSize - name.size(), 0);
    return true;
}

bool PutProperties(Bytes& out, const DtmProperties& properties, std::string* error)
{
    for (const auto& [name, value] : properties) {
        // Both lengths are stored in 16 bits, and a longer one would be cut to its low bits.
        if (name.size() > 0xFFFF || value.size() > 0xFFFF) {
            *error = "the property \"" + name + "\" is too long";
            return false;
        }
        PutU16LE(out, uint32_t(name.size()));
        PutU16LE(out, uint32_t(value.size()));
        PutText(out, name);
        PutText(out, value);
    }
    return true;
}

bool PutRecordHeader(Bytes& out, const std::string& name, uint32_t kind, uint32_t subtype, size_t propertyCount,
                     size_t childCount, std::string* error)
{
    if (propertyCount > 0xFFFF || childCount > 0xFFFF) {
        *error = "the record \"" + name + "\" has more than 65535 properties or children";
        return false;
    }
    if (!PutName(out, name, error))
        return false;
    PutU32LE(out, kind);
    PutU32LE(out, subtype);
    PutU16LE(out, uint32_t(propertyCount));
    PutU16LE(out, uint32_t(childCount));
    return true;
}

// Writes depth first, each child straight after its parent's properties. Only the counts in the
// header tell where properties and children end.
bool PutRecord(Bytes& out, const DtmNode& node, std::string* error)
{
    if (!PutRecordHeader(out, node.name, node.kind, node.subtype, node.properties.size(), node.children.size(),
                         error) ||
        !PutProperties(out, node.properties, error))
        return false;
    for (const DtmNode& child : node.children) {
        if (!PutRecord(out, child, error))
            return false;
    }
    return true;
}

// Entries have no header of their own, so the table's one property count must fit them all. Three
// entries of two properties give the counts 2 and 3, then six properties in a row.
bool PutTable(Bytes& out, const char* name, const std::vector<DtmProperties>& entries, std::string* error)
{
    const size_t perEntry = entries.empty() ? 0 : entries[0].size();
    for (const DtmProperties& entry : entries) {
        if (entry.size() != perEntry) {
            *error = std::string("the entries of the ") + name + " table differ in their property counts";
            return false;
        }
    }
    if (!PutRecordHeader(out, name, 0, 0, perEntry, entries.size(), error))
        return false;
    for (const DtmProperties& entry : entries) {
        if (!PutProperties(out, entry, error))
            return false;
    }
    return true;
}

}  // namespace

bool DtmWriter::Write(Bytes& out, std::string* error) const
{
    if (mTrees.empty()) {
        *error = "a UI database needs at least one tree";
        return false;
    }
    // With two trees this reserves 36 + 64 = 100 bytes, so the first record starts at offset 100.
    Bytes file(kHeaderSize + kDirectoryEntrySize * mTrees.size(), 0);
    std::copy(std::begin(kMagic), std::end(kMagic), file.begin());
    PutU32At(file, 12, uint32_t(kHeaderSize));
    PutU32At(file, 16, uint32_t(mTrees.size()));

    Bytes directory;
    for (const DtmNode& tree : mTrees) {
        const size_t start = file.size();
        if (!PutRecord(file, tree, error))
            return false;
        if (!PutName(directory, tree.name, error))
            return false;
        PutU32LE(directory, uint32_t(start));
        PutU32LE(directory, uint32_t(file.size() - start));
    }
    std::copy(directory.begin(), directory.end(), file.begin() + kHeaderSize);

    const size_t imageStart = file.size();
    if (!PutTable(file, "images", mImages, error))
        return false;
    const size_t textStart = file.size();
    if (!PutTable(file, "texts", mTexts, error))
        return false;
    // Checked before anything reaches the caller, so offsets cut to 32 bits above are never handed
    // out.
    if (file.size() > 0xFFFFFFFFu) {
        *error = "the UI database is larger than 4 GB";
        return false;
    }
    PutU32At(file, 20, uint32_t(imageStart));
    PutU32At(file, 24, uint32_t(textStart - imageStart));
    PutU32At(file, 28, uint32_t(textStart));
    PutU32At(file, 32, uint32_t(file.size() - textStart));
    out = std::move(file);
    return true;
}

}  // namespace DataGen
