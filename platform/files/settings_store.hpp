// The settings store of the platform layer: typed values (integer, string,
// binary) under nested keys, kept in one file of the user's configuration
// folder. Key paths and value names are compared without regard to ASCII
// case, as the program's settings names were written against such a store.
// Every change is written at once, atomically (a crash never leaves a
// half-written file); each call reads the file afresh, so two runs of the
// program see each other's settings. A change holds the file's lock between
// processes (platform/files/files.hpp) from its read to its write, so that a value
// another process wrote meanwhile is kept: only the value changed is
// replaced.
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
//       u32 data length, bytes       at most 1 MiB
// A record implies its key's parents: an empty key has a record of its own
// only when no other record lies below it (files that also list every
// parent read the same). The store takes
// values of at most kMaxValueSize bytes: a larger one in a file is left out
// when it is read (the file is copied aside before it is next written).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"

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
// are stored in their canonical (lower-cased) form; a key's parents are
// implied by it, not stored.
struct SettingsContents {
    std::map<std::string, std::map<std::string, SettingValue>> keys;
    // Values the file held that were larger than kMaxValueSize, left out.
    int droppedValues = 0;
};

class SettingsStore {
public:
    // Far above any value the program stores (numbers and short texts), and
    // small enough that a file of many values stays quick to rewrite.
    static constexpr uint32_t kMaxValueSize = 64 << 10;
    // The largest data length the file format allows.
    static constexpr uint32_t kMaxFormatValueSize = 1 << 20;
    static constexpr size_t kMaxNameLength = 0xFFFF;

    // A store on the given file (through the path resolver); a relative
    // path is taken from the working folder of the moment.
    explicit SettingsStore(std::string path);

    // The file the program uses: $ORVO_SETTINGS_FILE when set (tests), else
    // "orvo/settings.dat" in the user's configuration home
    // (platform/files/user_folders.hpp: $XDG_CONFIG_HOME when it is an
    // absolute path the program can write, else $HOME/.config, else the
    // user entry's home's). Empty, with the problem of each candidate, when
    // none can be written; every change then fails, told once.
    static std::string DefaultPath(std::string* problem = nullptr);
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

    // How long a change waits for the file's lock (KeptFileLock's default
    // unless set): the program's last changes, at its end, wait longer, as
    // nothing can write them later.
    void SetLockWaitMs(int ms) { mLockWaitMs = ms; }
    int LockWaitMs() const { return mLockWaitMs; }

    // While the program runs (ms > 0), a change waits at most ms for a lock
    // another program holds and is then kept pending instead of failing:
    // reads see it, RetryPending writes it once the lock is free and
    // FinishPending at the end. Changes made while some are pending join
    // them. 0 (the default): a change waits LockWaitMs.
    void SetDeferAfterMs(int ms);
    int DeferAfterMs();
    // Writes the pending changes when they are due (at most once every
    // kPendingRetryMs of the lock wait clock) without waiting for the lock;
    // called on every update of the program. Whatever keeps them from the
    // file (the lock, a file that cannot be read or written), they stay
    // pending for the next try and nothing is told yet.
    void RetryPending();
    // Writes the pending changes, waiting up to waitMs for the lock. What
    // cannot be written then (the lock held by another program, a file that
    // cannot be read or written) is kept in the journal beside the file
    // (JournalPath) and told once as kept; MergeJournal writes it at the
    // next start. False when the changes are neither written nor kept
    // (told each time, whatever was told before).
    bool FinishPending(int waitMs);
    // The journal of changes an earlier run could not write: the file's name
    // plus ".journal".
    std::string JournalPath() const { return mPath + ".journal"; }
    // This store kept changes in the journal (the end found the file
    // locked): later changes at the end need not wait for the lock again.
    bool KeptInJournal();
    // Writes the changes of the journal into the file, then removes it, both
    // under the file's lock and the journal's (waiting up to waitMs for
    // each); a journal that cannot be written now stays for a later start.
    // A damaged journal is set aside (told). True when no journal is left.
    bool MergeJournal(int waitMs);
    bool HasPending();
    static constexpr int kPendingRetryMs = 1000;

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
    enum class Loaded { Good, Unreadable, TooLarge, Damaged };
    // Loads the file; a missing file is an empty store. Anything but Good
    // sets mError; an unreadable file is reported to the player. bytes (when
    // given) receives the file's bytes.
    Loaded Load(SettingsContents& out, std::vector<uint8_t>* bytes = nullptr);
public:
    // One change of the file, kept as data so that changes that wait can
    // be kept in the journal: a key made, a value set or a value removed.
    struct Change {
        enum Op : uint8_t { MakeKey = 0, Set = 1, Remove = 2 };
        Op op = Set;
        std::string key;     // canonical
        std::string name;    // lower case; empty for MakeKey
        SettingValue value;  // Set only
        // False when it changes nothing.
        bool Apply(SettingsContents& contents) const;
    };
    // The journal's format: "ORVOSJR1", u32 count, then each change as u8
    // op, u16 key length, key, u16 name length, name and, for Set, u32 type,
    // u32 data length, data (within the store's value limits).
    static std::vector<uint8_t> SerializeChanges(const std::vector<Change>& changes);
    static bool ParseChanges(const uint8_t* data, size_t size, std::vector<Change>& out, std::string& error);
    // How long the end of a run waits for the journal's lock.
    static constexpr int kJournalLockWaitMs = 1000;

private:
    // Reads the file for a change, under the file's lock: a damaged or too
    // large file is moved aside (and a file with values left out copied
    // aside) and the store goes on with what could be read. False when
    // the file may not be written (unreadable, or not set aside).
    bool LoadForChange(SettingsContents& out);
    // One change as a locked read, change and write.
    bool Update(Change change);
    // Under the file's lock: reads the file, applies the pending changes
    // and the given one (may be null) and writes the result. With mayKeep,
    // pending changes that cannot be written stay pending, the given one
    // with them (true then).
    bool ApplyLocked(const Change* change, bool mayKeep);
    // Keeps the pending changes in the journal (after those it holds), under
    // the journal's own lock; true when they are kept there (and no longer
    // pending). cause says why they were not written.
    bool KeepInJournal(const std::string& cause);
    // The pending changes applied to contents read from the file.
    void ApplyPending(SettingsContents& contents) const;
    bool Save(const SettingsContents& contents);
    // How a failure to read or write the file is told: to the player now;
    // later (only a debug line, as the pending changes stay for another
    // try); or as final at the end, told even when its cause was before.
    enum class Telling { Now, Later, Final };
    void Tell(FileProblem::Kind kind, std::string_view path, std::string_view detail);

    std::string mPath;
    std::string mNoFileProblem;  // why no file is named (an empty path)
    bool mKeptInJournal = false;
    std::atomic<int> mLockWaitMs{KeptFileLock::kDefaultWaitMs};
    std::mutex mMutex;
    std::string mError;
    // Changes made while another program held the lock, in their order.
    std::vector<Change> mPending;
    int64_t mPendingDueMs = 0;
    int mDeferAfterMs = 0;
    Telling mTelling = Telling::Now;
    std::string mLastDeferredLine;   // the debug line of the last failed retry
    std::string mLastDeferredCause;  // its file and cause
};

}  // namespace Platform
