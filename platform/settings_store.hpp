// The settings store of the platform layer: typed values (integer, string,
// binary) under nested keys, kept in one file of the user's configuration
// folder. Key paths and value names are compared without regard to ASCII
// case, as the program's settings names were written against such a store.
// Every change is written at once, atomically (a crash never leaves a
// half-written file); each call reads the file afresh, so two runs of the
// program see each other's settings.
//
// File layout (all numbers little-endian):
//   "ORVOSET1"                       8-byte signature
//   u32 record count
//   records, each:
//     u8  kind                       0 key, 1 value
//     u16 key path length, bytes     backslash-separated, no leading or trailing one
//     kind 1 only:
//       u16 value name length, bytes
//       u32 type                     1 string, 3 binary, 4 integer
//       u32 data length, bytes       at most kMaxValueSize
// A value record implies its key and all the key's parents.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Value types (the public registry numbers).
namespace SettingType {
constexpr uint32_t String = 1;
constexpr uint32_t Binary = 3;
constexpr uint32_t Integer = 4;
}  // namespace SettingType

struct SettingValue {
    uint32_t type = SettingType::Binary;
    std::vector<uint8_t> data;
};

// The parsed contents of a settings file: key path -> values by name. Keys
// are stored in their canonical (lower-cased) form.
struct SettingsContents {
    std::map<std::string, std::map<std::string, SettingValue>> keys;
};

class SettingsStore {
public:
    static constexpr uint32_t kMaxValueSize = 1 << 20;
    static constexpr size_t kMaxNameLength = 0xFFFF;

    // A store on the given file (through the path resolver).
    explicit SettingsStore(std::string path);

    // The file the program uses: $ORVO_SETTINGS_FILE when set (tests), else
    // "orvo/settings.dat" in $XDG_CONFIG_HOME, else in $HOME/.config.
    // Empty when none of them is set.
    static std::string DefaultPath();
    // The store on DefaultPath(), made on first use.
    static SettingsStore& Default();

    const std::string& Path() const { return mPath; }

    // Writes one value, creating the key and its parents. False when the
    // names are unusable, the data is too large or the file cannot be
    // written (the old file then stays as it was).
    bool SetValue(std::string_view keyPath, std::string_view name, uint32_t type, const void* data, size_t size);
    // Reads one value; false when the key or the value is missing (or the
    // file is unreadable).
    bool GetValue(std::string_view keyPath, std::string_view name, SettingValue& out);
    // Removes one value; false when it did not exist or the file could not
    // be written.
    bool DeleteValue(std::string_view keyPath, std::string_view name);
    bool KeyExists(std::string_view keyPath);
    // Creates an empty key (and its parents); true when it exists afterwards.
    bool CreateKey(std::string_view keyPath);

    // The last load's error text (empty after a good or a missing file).
    std::string LastError();

    // File format, exposed for tests and the fuzz target. Parse returns
    // false with an error text for anything malformed and leaves out
    // untouched then.
    static bool Parse(const uint8_t* data, size_t size, SettingsContents& out, std::string& error);
    static std::vector<uint8_t> Serialize(const SettingsContents& contents);
    // The canonical form of a key path: '/' read as '\', repeated and
    // surrounding separators dropped, ASCII lower case. Empty components
    // make no key.
    static std::string CanonicalKey(std::string_view keyPath);

private:
    // Loads the file; a missing file is an empty store. False (with
    // mError) when the file exists but is unreadable (mUnreadable, reported
    // to the player) or malformed.
    bool Load(SettingsContents& out);
    bool Save(const SettingsContents& contents);

    std::string mPath;
    std::mutex mMutex;
    std::string mError;
    bool mUnreadable = false;  // the last load found the file but could not read it
};

}  // namespace Platform
