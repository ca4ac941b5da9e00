/*
 * Reads the UI database file and hands out its pictures, texts and object trees by name. Opening
 * reads the directory and both tables into memory; a tree is read from the file anew at each
 * request, checked as plain records and only then turned into objects. A picture is loaded at its
 * first use or by the preload, in three steps: copy what the load needs under the lock, load
 * without it, then store the result if the tables are still the same. The image entries own their
 * pictures and count users, but closing deletes the pictures whatever the counts say.
 */
#include "game/ui/dtm_database.hpp"

#include <cstdio>
#include <memory>
#include <mutex>

#include "framework/base/common.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/shared_image_loader.hpp"
#include "game/ui/object_factory.hpp"
#include "game/world/game_services.hpp"
#include "platform/files/byte_reader.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"
#include "platform/system/threads.hpp"

namespace {

// These sizes have to match the reads below: the file header is 12 skipped bytes and six 32-bit
// numbers, a directory entry a 24-byte name and two numbers (32), a record header a name, two
// 32-bit and two 16-bit numbers (36).
constexpr size_t kHeaderSize = 36;
constexpr size_t kDirectoryEntrySize = 32;
constexpr size_t kRecordHeaderSize = 36;
constexpr size_t kNameSize = 24;
// Deeper trees are refused: each level costs the reader stack.
constexpr int kMaxTreeDepth = 64;

// Offset and size are kept as the file gives them; ReadFileRange checks them when the tree is
// loaded.
struct DtmDirectoryEntry {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// One object record of a tree, read and checked before any object is made.
struct DtmRecord {
    std::string name;
    uint32_t kind = 0;
    uint32_t subtype = 0;
    std::vector<ObjectProperty> properties;
    std::vector<DtmRecord> children;
};

// The one state behind all functions of the database. Beyond the image entries, the lock also
// covers replacing and searching the directory and the tables, and changing the host.
struct DtmState {
    std::mutex lock;  // guards the image entries' images and users
    bool open = false;
    std::string path;
    std::string error;
    // Counts opens and closes, so that an image loaded while the database
    // was reopened or closed is not stored into the new tables.
    uint64_t generation = 0;
    std::vector<DtmDirectoryEntry> directory;
    // The entries hold plain pointers to pictures they own, so whatever empties an entry has to
    // take the picture out and delete it.
    std::vector<DtmImageEntry> images;
    std::vector<DtmTextEntry> texts;
    DtmHost defaultHost;
    // Points at the member above until SetDtmHost gives another, and SetDtmHost turns null back
    // into the default, so callers need no null check.
    DtmHost* host = &defaultHost;
};

// A local static is made at the first call, once even when threads race for it, so the state is
// ready however early it is asked for.
DtmState& State()
{
    static DtmState state;
    return state;
}

// Reads size bytes at offset from the file; false with the reason when the
// range does not lie inside the file.
bool ReadFileRange(const std::string& path, uint64_t offset, uint64_t size, std::vector<uint8_t>& out,
                   const char* what, std::string& error)
{
    FILE* file = Platform::OpenFile(path, "rb");
    if (file == nullptr) {
        error = path + ": cannot open the file";
        return false;
    }
    bool ok = fseeko(file, 0, SEEK_END) == 0;
    const off_t fileSize = ok ? ftello(file) : -1;
    // The size is compared with what remains after the offset, since offset + size could wrap
    // around. With a file of 100 bytes and offset 90, a size of 20 is refused because only 10
    // remain. The check comes before the resize, so a damaged size cannot ask for more memory than
    // the file has bytes.
    if (fileSize < 0 || offset > uint64_t(fileSize) || size > uint64_t(fileSize) - offset) {
        error = path + ": the " + what + " lies outside the file";
        fclose(file);
        return false;
    }
    out.resize(size_t(size));
    ok = fseeko(file, off_t(offset), SEEK_SET) == 0 && fread(out.data(), 1, out.size(), file) == out.size();
    fclose(file);
    if (!ok)
        error = path + ": cannot read the " + what;
    return ok;
}

// A char[24] name: up to its first NUL, all 24 bytes when it has none.
bool ReadName(Platform::ByteReader& reader, std::string& out)
{
    char raw[kNameSize];
    if (!reader.Bytes(raw, kNameSize))
        return false;
    size_t length = 0;
    // The reader has already moved past all 24 bytes, so the next field is found wherever the name
    // ends.
    while (length < kNameSize && raw[length] != '\0')
        ++length;
    out.assign(raw, length);
    return true;
}

// A std::string compares its full length, so a stored "key" with a trailing NUL would not equal
// "key". Cutting there lets the field names and keys match.
std::string CutAtNul(std::string text)
{
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

// Each property is two 16-bit lengths followed by the bytes of name and value: key=ok is stored as
// 3, 2 and five characters. On false, out keeps the properties read so far, so callers have to
// drop the result.
bool ReadObjectProperties(Platform::ByteReader& reader, int count, std::vector<ObjectProperty>& out)
{
    for (int i = 0; i < count; ++i) {
        uint16_t nameLength = 0, valueLength = 0;
        ObjectProperty property;
        if (!reader.U16(nameLength) || !reader.U16(valueLength) || !reader.String(property.name, nameLength) ||
            !reader.String(property.value, valueLength))
            return false;
        property.name = CutAtNul(std::move(property.name));
        property.value = CutAtNul(std::move(property.value));
        out.push_back(std::move(property));
    }
    return true;
}

// Reads a record and, by recursion, its children, which follow directly after its properties. The
// root has depth 0. A failure leaves the record partly filled; LoadObjectTree then discards the
// whole tree.
bool ReadObjectRecord(Platform::ByteReader& reader, DtmRecord& record, int depth, std::string& error)
{
    if (depth > kMaxTreeDepth) {
        error = "the tree is nested deeper than " + std::to_string(kMaxTreeDepth) + " levels";
        return false;
    }
    uint16_t propertyCount = 0, childCount = 0;
    if (!ReadName(reader, record.name) || !reader.U32(record.kind) || !reader.U32(record.subtype) ||
        !reader.U16(propertyCount) || !reader.U16(childCount)) {
        error = "a record header is cut short";
        return false;
    }
    if (!ReadObjectProperties(reader, propertyCount, record.properties)) {
        error = "the properties of \"" + record.name + "\" are cut short";
        return false;
    }
    // The configuration tree is read without its children.
    if (depth == 0 && record.kind == OBJECT_KIND_MAIN)
        return true;
    // All children are made before the first is read. The recursion fills only the child's own
    // vectors, so the reference in the loop stays valid.
    record.children.resize(childCount);
    for (DtmRecord& child : record.children) {
        if (!ReadObjectRecord(reader, child, depth + 1, error))
            return false;
    }
    return true;
}

// Walks a table block: the counts of its record header, then the entries,
// each exactly that many properties. The scratch entry carries every field
// an entry does not name over from the entry before.
template <typename Entry, typename Assign>
bool ReadTable(const std::vector<uint8_t>& block, std::vector<Entry>& out, Assign assign)
{
    Platform::ByteReader reader(block.data(), block.size());
    // Takes the place of the name, kind and subtype of the record header (24 + 4 + 4 bytes), which
    // mean nothing to a table; only the two counts after them are used.
    uint8_t unused[32];
    uint16_t propertyCount = 0, entryCount = 0;
    if (!reader.Bytes(unused, sizeof unused) || !reader.U16(propertyCount) || !reader.U16(entryCount))
        return false;
    // Declared outside the loop on purpose: if one entry names column 4 and the next gives only a
    // key and a path, the next gets column 4 as well.
    Entry scratch;
    for (int i = 0; i < entryCount; ++i) {
        std::vector<ObjectProperty> properties;
        if (!ReadObjectProperties(reader, propertyCount, properties))
            return false;
        for (const ObjectProperty& property : properties)
            assign(scratch, property);
        out.push_back(scratch);
    }
    return true;
}

// Sets the one field the property names; unknown names are ignored. For preload, any value but "0"
// counts as yes, an empty one included.
void AssignImageField(DtmImageEntry& entry, const ObjectProperty& property)
{
    if (property.name == "key")
        entry.key = property.value;
    else if (property.name == "path")
        entry.path = property.value;
    else if (property.name == "preload")
        entry.preload = property.value != "0";
    else if (property.name == "column")
        entry.column = PropertyInt(property.value);
    else if (property.name == "row")
        entry.row = PropertyInt(property.value);
}

void AssignTextField(DtmTextEntry& entry, const ObjectProperty& property)
{
    if (property.name == "key")
        entry.key = property.value;
    else if (property.name == "text")
        entry.text = property.value;
}

// Reads one table block of the file; false with the reason.
bool ReadTableBlock(const std::string& path, uint32_t offset, uint32_t size, const char* what,
                    std::vector<uint8_t>& block, std::string& error)
{
    // Refusing a short block here also gives an empty table its own message instead of a general
    // read error.
    if (size < kRecordHeaderSize) {
        error = path + ": the " + what + " is " + (size == 0 ? "empty" : "shorter than its header");
        return false;
    }
    return ReadFileRange(path, offset, size, block, what, error);
}

// The path without its extension (from the last '.' of the file name on);
// a path without one is taken whole.
std::string BasePath(const std::string& path)
{
    // A dot before the last separator belongs to a folder: "ui.old/plate" stays whole, while
    // "ui/plate.png" becomes "ui/plate".
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// What loading an entry's image needs, taken under the lock so that the
// load itself can run without it.
struct PendingLoad {
    DtmHost* host = nullptr;
    // The index below is good only for the tables of this generation; StoreLoadedImage compares
    // the generation before it uses the index.
    uint64_t generation = 0;
    int index = 0;
    std::string key;
    std::string path;
    int column = 0;
    int row = 0;
};

// The caller holds the lock and has checked the index. The strings are copied, because the entry
// may be gone by the time the load runs.
PendingLoad TakePendingLoad(const DtmState& state, int index)
{
    const DtmImageEntry& entry = state.images[size_t(index)];
    return PendingLoad{state.host, state.generation, index, entry.key, entry.path, entry.column, entry.row};
}

// Loads an entry's file; null when it does not load.
std::unique_ptr<Orvo::Image> LoadEntryImage(const PendingLoad& load)
{
    std::unique_ptr<Orvo::Image> image = load.host->LoadImage(BasePath(load.path));
    if (image == nullptr)
        return nullptr;
    // A cel count below 1 would divide the image into no cels.
    image->celRows = std::max(load.row, 1);
    image->celColumns = std::max(load.column, 1);
    // Only pictures held in memory can be palettized; other kinds are returned as loaded.
    if (auto* memory = dynamic_cast<Orvo::MemoryImage*>(image.get()))
        memory->Palettize();
    return image;
}

// The caller holds the lock. The first match wins, so a later entry with the same key cannot be
// reached by it.
int FindImageEntry(const DtmState& state, const std::string& key)
{
    for (size_t i = 0; i < state.images.size(); ++i) {
        if (state.images[i].key == key)
            return int(i);
    }
    return -1;
}

// Stores a freshly loaded image into its entry unless the tables changed or
// another thread stored one first; returns the entry's image (null when the
// tables changed) and deletes the image that lost.
Orvo::Image* StoreLoadedImage(DtmState& state, const PendingLoad& load, std::unique_ptr<Orvo::Image> image,
                              bool countUser)
{
    // If two threads load the same key at once, the first to arrive stores its picture. The second
    // finds the entry filled, gets that same picture and loses its own; with countUser set, both
    // are counted, giving two users. The inner block ends the lock before the parameter is
    // destroyed, so deleting the loser holds nobody up.
    Orvo::Image* stored = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.generation == load.generation) {
            DtmImageEntry& entry = state.images[size_t(load.index)];
            if (entry.image == nullptr)
                entry.image = image.release();
            stored = entry.image;
            if (countUser)
                ++entry.users;
        }
    }
    return stored;  // an image the entry did not take goes here
}

// Builds the objects of a record and its children into out; a record the
// factory cannot make is skipped with its children.
void BuildObjects(const DtmRecord& record, sObject* parent, ObjectList& out, ObjectList* owner)
{
    // Adds the objects to one flat list, each parent before its children. The owner is the list
    // they will finally live in, which differs from out while LoadObjectTree is still collecting
    // them.
    std::unique_ptr<sObject> object = CreateObjectByKind(int(record.kind), int(record.subtype));
    if (object == nullptr) {
        Platform::DebugOutput(Orvo::StrFormat("UI database: skipping \"%s\" of kind %u subtype %u and its children\n",
                                              record.name.c_str(), record.kind, record.subtype));
        return;
    }
    // The plain pointer stays valid after the object is moved into out, since only the owning
    // pointer moves, not the object. The children take it as their parent.
    sObject* made = object.get();
    made->name = record.name;
    made->kind = int(record.kind);
    made->subtype = int(record.subtype);
    // Name, kind, place in the tree and properties are all set before the two calls that apply and
    // read the properties, so those calls find the object complete.
    made->PlaceInTree(parent, owner);
    made->properties = record.properties;
    ApplyObjectProperties(*made);
    made->ReadOwnProperties();
    out.push_back(std::move(object));
    for (const DtmRecord& child : record.children)
        BuildObjects(child, made, out, owner);
}

}  // namespace

std::unique_ptr<Orvo::Image> DtmHost::LoadImage(const std::string& basePath)
{
    // Without game services or a display, pictures come from the shared image loader instead, so
    // the database can be used before the game has its window.
    if (gGameServices != nullptr && gGameServices->Display() != nullptr)
        return gGameServices->LoadImage(basePath);
    return std::unique_ptr<Orvo::Image>(
        Orvo::SharedImageLoader(Orvo::ImageRegistry::Current()).LoadImage(basePath, true));
}

void DtmHost::ShowMessage(const std::string& text, const std::string& caption)
{
    // Message boxes belong to the main thread.
    if (gGameServices != nullptr && Platform::IsMainThread())
        gGameServices->ShowMessage(text, caption);
    else
        Platform::DebugOutput(caption + ": " + text + "\n");
}

// The host stays the caller's. A load in progress keeps its own copy of the pointer, so the old
// host has to live until such loads are over.
void SetDtmHost(DtmHost* host)
{
    DtmState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.host = host != nullptr ? host : &state.defaultHost;
}

// The old database is closed first, so its pictures are gone even when the new file cannot be
// opened. The new file is read into local variables without the lock and moved into the state at
// the end. On failure the tables are left empty and the reason is kept for
// GetResourceDatabaseError.
bool OpenResourceDatabase(const std::string& path)
{
    DtmState& state = State();
    CloseResourceDatabase();
    std::string error;
    std::vector<DtmDirectoryEntry> directory;
    std::vector<DtmImageEntry> images;
    std::vector<DtmTextEntry> texts;

    auto read = [&]() {
        std::vector<uint8_t> bytes;
        if (!ReadFileRange(path, 0, kHeaderSize, bytes, "header", error))
            return false;
        Platform::ByteReader header(bytes.data(), bytes.size());
        uint8_t unused[12];
        uint32_t dirOffset = 0, dirCount = 0, imageOffset = 0, imageSize = 0, textOffset = 0, textSize = 0;
        // The results of these reads need no check: ReadFileRange has delivered exactly 36 bytes,
        // and 12 + 6 * 4 uses them all.
        header.Bytes(unused, sizeof unused);
        header.U32(dirOffset);
        header.U32(dirCount);
        header.U32(imageOffset);
        header.U32(imageSize);
        header.U32(textOffset);
        header.U32(textSize);

        if (dirCount == 0) {
            error = path + ": the directory is empty";
            return false;
        }
        // The product is formed in 64 bits, because 134217728 entries of 32 bytes would wrap to 0
        // in 32 bits and pass as an empty range. Once the range is accepted, the file's size also
        // bounds the resize and the reads below.
        if (!ReadFileRange(path, dirOffset, uint64_t(dirCount) * kDirectoryEntrySize, bytes, "directory", error))
            return false;
        Platform::ByteReader dir(bytes.data(), bytes.size());
        directory.resize(dirCount);
        for (DtmDirectoryEntry& entry : directory) {
            ReadName(dir, entry.name);
            dir.U32(entry.offset);
            dir.U32(entry.size);
        }

        if (!ReadTableBlock(path, imageOffset, imageSize, "image table", bytes, error))
            return false;
        if (!ReadTable(bytes, images, AssignImageField)) {
            error = path + ": the image table is cut short";
            return false;
        }
        if (!ReadTableBlock(path, textOffset, textSize, "text table", bytes, error))
            return false;
        if (!ReadTable(bytes, texts, AssignTextField)) {
            error = path + ": the text table is cut short";
            return false;
        }
        return true;
    };
    const bool ok = read();

    std::lock_guard<std::mutex> guard(state.lock);
    ++state.generation;
    state.error = error;
    state.open = ok;
    state.path = ok ? path : std::string();
    if (ok) {
        state.directory = std::move(directory);
        state.images = std::move(images);
        state.texts = std::move(texts);
    } else {
        state.directory.clear();
        state.images.clear();
        state.texts.clear();
    }
    return ok;
}

const std::string& GetResourceDatabaseError() { return State().error; }

void CloseResourceDatabase()
{
    DtmState& state = State();
    // Declared outside the locked block so that it outlives the lock. The pictures are deleted
    // even if they still have users, so pointers obtained from GetDtmImage must not be used after
    // a close.
    std::vector<std::unique_ptr<Orvo::Image>> loaded;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.generation;
        state.open = false;
        state.directory.clear();
        // The image and text entries themselves stay, so their keys can still be looked up after a
        // close; the emptied directory gives no more trees.
        for (DtmImageEntry& entry : state.images) {
            if (entry.image != nullptr)
                loaded.emplace_back(entry.image);
            entry.image = nullptr;
            // With the count at 0, a late ReleaseDtmImage from a former user returns early instead
            // of counting below zero.
            entry.users = 0;
        }
    }
    // The images go after the lock is released.
}

// Objects are appended to the list only at the very end, after the tree has been read whole and
// its root has been made; before that, a failure returns false without adding anything.
bool LoadObjectTree(const std::string& name, ObjectList& list)
{
    DtmState& state = State();
    std::string path;
    DtmDirectoryEntry found;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.open)
            return false;
        path = state.path;
        bool any = false;
        for (const DtmDirectoryEntry& entry : state.directory) {
            if (entry.name == name) {
                // A copy, since the directory may be cleared as soon as the lock is released. The
                // first entry of the name is taken.
                found = entry;
                any = true;
                break;
            }
        }
        if (!any)
            return false;
    }

    std::string error;
    std::vector<uint8_t> bytes;
    DtmRecord root;
    bool ok = ReadFileRange(path, found.offset, found.size, bytes, "tree", error);
    if (ok) {
        Platform::ByteReader reader(bytes.data(), bytes.size());
        ok = ReadObjectRecord(reader, root, 0, error);
    }
    if (!ok) {
        Platform::DebugOutput("UI database: tree \"" + name + "\" cannot be read: " + error + "\n");
        return false;
    }

    ObjectList made;
    if (root.kind == OBJECT_KIND_MAIN) {
        // The configuration tree gives one object; its name, subtype and
        // children are not taken over.
        auto main = std::make_unique<sMain>();
        main->properties = root.properties;
        main->PlaceInTree(nullptr, &list);
        ApplyObjectProperties(*main);
        made.push_back(std::move(main));
    } else {
        // The objects are collected in made, but are told that list is their owner, because that
        // is where they end up.
        BuildObjects(root, nullptr, made, &list);
        // An unknown kind further down costs only its own branch; made stays empty only when the
        // root itself cannot be made.
        if (made.empty()) {
            Platform::DebugOutput("UI database: the root of tree \"" + name + "\" has no known kind\n");
            return false;
        }
    }
    for (auto& object : made)
        list.push_back(std::move(object));
    return true;
}

void PreloadDtmImages()
{
    DtmState& state = State();
    // The size is checked again under the lock in every round, because the table may be replaced
    // while a picture loads.
    for (size_t i = 0;; ++i) {
        PendingLoad load;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            if (i >= state.images.size())
                return;
            const DtmImageEntry& entry = state.images[i];
            if (entry.image != nullptr || !entry.preload || entry.path.empty())
                continue;
            load = TakePendingLoad(state, int(i));
        }
        std::unique_ptr<Orvo::Image> image = LoadEntryImage(load);
        if (image == nullptr) {
            std::string text = Orvo::StrFormat("%s - resource\n %s - not found", load.key.c_str(), load.path.c_str());
            // The text is cut to 255 characters. One missing picture does not stop the preload;
            // the loop goes on with the next entry.
            load.host->ShowMessage(text.substr(0, 255), "Error");
            continue;
        }
        // Preloading counts no user. ReleaseDtmImage therefore spares preloaded pictures when
        // their count falls to 0.
        StoreLoadedImage(state, load, std::move(image), false);
    }
}

// Each picture returned counts one user, to be given back by one ReleaseDtmImage with the same
// key. Null means an unknown key, a file that did not load, or tables that changed during the
// load; none of these counts a user.
Orvo::Image* GetDtmImage(const std::string& key)
{
    DtmState& state = State();
    PendingLoad load;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        const int index = FindImageEntry(state, key);
        if (index < 0)
            return nullptr;
        DtmImageEntry& entry = state.images[size_t(index)];
        if (entry.image != nullptr) {
            ++entry.users;
            return entry.image;
        }
        load = TakePendingLoad(state, index);
    }
    // Loaded without the lock, so that the other thread is not held up; when
    // both load the same entry at once, the first stored image wins.
    std::unique_ptr<Orvo::Image> image = LoadEntryImage(load);
    if (image == nullptr) {
        // Shown after the lock is released: the mutex is not recursive, so a host that called back
        // into the database from here would otherwise block itself.
        load.host->ShowMessage("Not Found Item!", load.path);
        return nullptr;
    }
    return StoreLoadedImage(state, load, std::move(image), true);
}

// An unknown key gives the same empty string as a key with an empty text, so callers cannot tell
// the two apart.
std::string GetDtmText(const std::string& key)
{
    DtmState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    for (const DtmTextEntry& entry : state.texts) {
        if (entry.key == key)
            return entry.text;
    }
    return std::string();
}

void ReleaseDtmImage(const std::string& key)
{
    DtmState& state = State();
    std::unique_ptr<Orvo::Image> unused;  // deleted after the lock is released
    {
        std::lock_guard<std::mutex> guard(state.lock);
        int index = FindImageEntry(state, key);
        if (index < 0)
            return;
        DtmImageEntry& entry = state.images[size_t(index)];
        // A release without a matching user is ignored, which keeps the count from dropping below
        // zero.
        if (entry.image == nullptr || entry.users == 0)
            return;
        // With two users, the first release leaves the picture in place and the second deletes it,
        // unless it is preloaded; the next GetDtmImage then loads it again.
        if (--entry.users == 0 && !entry.preload) {
            unused.reset(entry.image);
            entry.image = nullptr;
        }
    }
}

// A copy of the table as it is now. The picture pointers in it still belong to the database and
// count no user, so a later release or close can leave them dangling.
std::vector<DtmImageEntry> GetDtmImageTable()
{
    DtmState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.images;
}

std::vector<DtmTextEntry> GetDtmTextTable()
{
    DtmState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.texts;
}

// Names come in directory order, duplicates included, though LoadObjectTree reaches only the first
// of equal names.
std::vector<std::string> GetDtmTreeNames()
{
    DtmState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<std::string> names;
    for (const DtmDirectoryEntry& entry : state.directory)
        names.push_back(entry.name);
    return names;
}
