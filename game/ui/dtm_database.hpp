// The UI and resource database "data\resources.dtm": a directory of named
// object trees (one per screen or dialog, plus the configuration tree
// "Quoril"), an image table whose images load on first use or during loading,
// and a text table. One database serves the process; the loading thread and
// the main thread may both use the image table.
//
// File layout (little-endian): a 36-byte header (12 unused bytes, then the
// directory's offset and entry count, the image table's offset and size, the
// text table's offset and size); 32-byte directory entries (char[24] tree
// name, u32 offset, u32 size); object records (char[24] name, u32 kind,
// u32 subtype, u16 property count, u16 child count, the properties as
// u16 name length, u16 value length, name, value, then the child records);
// each table is a record header whose counts give the properties per entry
// and the entry count, followed by the entries' properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/object.hpp"

namespace Orvo {
class Image;
}

// One image of the image table. A field that an entry does not name keeps
// the previous entry's value.
struct DtmImageEntry {
    std::string key;
    std::string path;  // relative to the working folder, with an extension
    bool preload = false;
    int column = 0;  // cel columns
    int row = 0;     // cel rows
    Orvo::Image* image = nullptr;  // owned by the database, null until loaded
    int users = 0;  // GetDtmImage calls not yet given back by ReleaseDtmImage
};

struct DtmTextEntry {
    std::string key;
    std::string text;
};

// What the database needs of the application. The default host loads
// display images through the application (software images before it has a
// display) and shows message boxes on the main thread (elsewhere the text
// goes to the debug output).
class DtmHost {
public:
    virtual ~DtmHost() = default;
    // A new image of the file with that path minus its extension, trying the
    // supported formats; null when none loads.
    virtual std::unique_ptr<Orvo::Image> LoadImage(const std::string& basePath);
    virtual void ShowMessage(const std::string& text, const std::string& caption);
};

// Installs the host the database uses from now on (not owned); null brings
// the default one back.
void SetDtmHost(DtmHost* host);

constexpr const char* kResourceDatabasePath = "data\\resources.dtm";

// Reads the header, the directory and both tables. False, with the reason
// in GetResourceDatabaseError, when the file is missing or any part of it is
// cut short, lies outside the file or is empty; the database is then closed
// and its tables are empty.
bool OpenResourceDatabase(const std::string& path = kResourceDatabasePath);
const std::string& GetResourceDatabaseError();
// Forgets the directory and deletes every loaded image; the tables stay
// readable.
void CloseResourceDatabase();

// Appends the objects of the tree with exactly that name, in pre-order. A
// record of a kind that cannot be made is skipped with its children (and
// logged). False, with the list unchanged, when there is no such tree, it
// cannot be read whole or its root cannot be made.
bool LoadObjectTree(const std::string& name, ObjectList& list);

// Loads every image flagged for preloading that is not loaded yet; a
// missing file is reported and the walk goes on.
void PreloadDtmImages();
// The image of the first entry with exactly that key, loaded on first use
// (its cel grid from the entry); null for an unknown key or a file that
// does not load. Each successful call counts a user of the image until
// ReleaseDtmImage: the caller never deletes it.
Orvo::Image* GetDtmImage(const std::string& key);
// The text of the first entry with exactly that key, or "".
std::string GetDtmText(const std::string& key);
// Gives back one use of the key's image; the last user's release deletes it
// unless the entry is flagged for preloading.
void ReleaseDtmImage(const std::string& key);

// Copies of the tables and the directory's tree names, in file order.
std::vector<DtmImageEntry> GetDtmImageTable();
std::vector<DtmTextEntry> GetDtmTextTable();
std::vector<std::string> GetDtmTreeNames();
