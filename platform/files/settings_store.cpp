/*
 * Keeps named, typed values under backslash-separated keys in one binary file, which several
 * programs may share. Reads load the file afresh and lay the changes still pending in memory over
 * it; writes take the file's lock, load, apply and replace the file atomically. A change that
 * meets a busy lock can wait in the pending list, which is retried later and, at the end, written
 * or moved to a journal beside the file. A later start merges that journal. One mutex guards the
 * state of a store, and the private helpers expect it to be held already.
 */
#include "platform/files/settings_store.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files/atomic_file.hpp"
#include "platform/files/byte_reader.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"
#include "platform/files/user_folders.hpp"

namespace Platform {

namespace {

constexpr char kSignature[8] = {'O', 'R', 'V', 'O', 'S', 'E', 'T', '1'};
constexpr uint8_t kKindKey = 0;
constexpr uint8_t kKindValue = 1;

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Low byte first whatever the machine's own order: 0x1234 is written as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The length goes into 16 bits, so a string may have at most 65535 bytes. Strings that come from
// Parse fit: it reads 16-bit lengths, and canonicalising does not lengthen them.
void PutString(std::vector<uint8_t>& out, const std::string& s)
{
    PutU16(out, uint16_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

bool ValidName(std::string_view name) { return name.size() <= SettingsStore::kMaxNameLength; }

// Adds the key. Its parents are implied by it and are not stored one by
// one: a path of many parts would otherwise cost the sum of all its
// parents' lengths, in memory and in the file.
void AddKey(SettingsContents& contents, const std::string& key)
{
    // The subscript creates an empty set of values for a new key and leaves the values of an
    // existing one alone.
    if (!key.empty())
        contents.keys[key];
}

// True when a key below the given one is stored (the given one is then
// implied as its parent).
bool HasKeyBelow(const SettingsContents& contents, const std::string& key)
{
    // The separator is part of the prefix, so "a\bc" does not count as lying below "a\b". Keys are
    // sorted, so if one starts with the prefix, the first key not less than it does too; one
    // lookup is enough.
    const std::string below = key + '\\';
    auto next = contents.keys.lower_bound(below);
    return next != contents.keys.end() && next->first.compare(0, below.size(), below) == 0;
}

// True when the key is stored, or implied as the parent of one stored.
bool KeyIsKnown(const SettingsContents& contents, const std::string& key)
{
    return !key.empty() && (contents.keys.count(key) != 0 || HasKeyBelow(contents, key));
}

}  // namespace

// An empty path stays empty and means a store without a file: Load then answers Unreadable and
// Update refuses each change.
SettingsStore::SettingsStore(std::string path) : mPath(std::move(path))
{
    // The program may change its working folder after the store is made:
    // the file stays the one named now.
    if (!mPath.empty() && mPath[0] != '/')
        mPath = GetWorkingDirectory() + "/" + mPath;
}

// A non-empty ORVO_SETTINGS_FILE wins over the user's config folder. An empty result means that no
// place was found, with the reason in problem when the caller gave one.
std::string SettingsStore::DefaultPath(std::string* problem)
{
    if (problem != nullptr)
        problem->clear();
    if (const char* file = std::getenv("ORVO_SETTINGS_FILE"); file && *file)
        return file;
    const UserFolder folder = UserConfigFolder("orvo", false);
    if (!folder.passedOver.empty())
        DebugOutput("settings: passed over: " + folder.Problem() + "\n");
    if (folder.path.empty()) {
        if (problem != nullptr)
            *problem = "no folder of the user's can take them (" + folder.Problem() + ")";
        return {};
    }
    return folder.path + "/settings.dat";
}

SettingsStore& SettingsStore::Default()
{
    // The path is read once; tests that change the environment make stores
    // of their own.
    static std::string problem;
    // The string above must be set up before the store, since DefaultPath writes the reason into
    // it while the store is being made.
    static SettingsStore store(DefaultPath(&problem));
    // A static's initialiser runs once, even when several threads call this first, so the reason
    // is copied into the store a single time and before any caller gets the store.
    static const bool told = [] {
        store.mNoFileProblem = problem;
        return true;
    }();
    (void)told;
    return store;
}

// Gives the one spelling under which a key is stored and looked up: "/Foo//Bar/" and "foo\bar"
// both become "foo\bar". Contents are searched by exact comparison, so a path from outside has to
// pass through here first.
std::string SettingsStore::CanonicalKey(std::string_view keyPath)
{
    std::string out;
    std::string part;
    auto flush = [&] {
        // Leading, doubled and trailing separators yield empty parts, which are dropped here.
        if (part.empty())
            return;
        if (!out.empty())
            out += '\\';
        out += LowerAscii(part);
        part.clear();
    };
    for (char c : keyPath) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    // The last part has no separator after it that would have flushed it.
    flush();
    return out;
}

// Reads a record count and then the records: kind, key and, for a value, also name, type, data
// length and data. Everything is gathered in a local object and moved to out at the very end, so a
// failure leaves out as it was.
bool SettingsStore::Parse(const uint8_t* data, size_t size, SettingsContents& out, std::string& error)
{
    ByteReader in(data, size);
    char signature[8];
    if (!in.Bytes(signature, sizeof signature) || std::memcmp(signature, kSignature, sizeof signature) != 0) {
        error = "not a settings file (bad signature)";
        return false;
    }
    uint32_t count = 0;
    if (!in.U32(count)) {
        error = "settings file truncated in its header";
        return false;
    }
    SettingsContents parsed;
    // The count is not used to reserve memory; one that is too high simply runs into the
    // truncation error.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        uint16_t keyLength = 0;
        std::string key;
        if (!in.U8(kind) || !in.U16(keyLength) || !in.String(key, keyLength)) {
            error = "settings file truncated in record " + std::to_string(i);
            return false;
        }
        if (kind != kKindKey && kind != kKindValue) {
            error = "settings file has a record of unknown kind " + std::to_string(kind);
            return false;
        }
        // Canonicalised on reading too, so a key spelled otherwise in the file is still found by
        // the lookups.
        const std::string canonical = CanonicalKey(key);
        if (kind == kKindKey) {
            AddKey(parsed, canonical);
            continue;
        }
        uint16_t nameLength = 0;
        std::string name;
        SettingValue value;
        uint32_t dataLength = 0;
        if (!in.U16(nameLength) || !in.String(name, nameLength) || !in.U32(value.type) || !in.U32(dataLength)) {
            error = "settings file truncated in record " + std::to_string(i);
            return false;
        }
        // Checked before the resize, so a corrupt length cannot ask for a huge buffer. This limit
        // is the format's; the store's own limit is applied further down, and exceeding that one
        // drops the value instead of failing the file.
        if (dataLength > kMaxFormatValueSize) {
            error = "settings file has a value larger than allowed in record " + std::to_string(i);
            return false;
        }
        if (value.type == SettingType::Integer && dataLength != 4) {
            error = "settings file has an integer that is not 4 bytes in record " + std::to_string(i);
            return false;
        }
        value.data.resize(dataLength);
        // The bytes are read even for a value about to be dropped, because the reader must stand
        // at the start of the next record.
        if (!in.Bytes(value.data.data(), dataLength)) {
            error = "settings file truncated in record " + std::to_string(i);
            return false;
        }
        // Done before the size check, so a key whose values are all dropped still exists.
        AddKey(parsed, canonical);
        if (dataLength > kMaxValueSize) {
            // LoadForChange looks at this number and copies the original file before it is written
            // without these values.
            ++parsed.droppedValues;
            continue;
        }
        // When a key and name occur twice, the later record wins.
        parsed.keys[canonical][LowerAscii(name)] = std::move(value);
    }
    // Leftover bytes mean that the count and the records disagree, so the file is treated as
    // damaged.
    if (!in.AtEnd()) {
        error = "settings file has data after its last record";
        return false;
    }
    out = std::move(parsed);
    return true;
}

// Writes the form Parse reads. The count comes before the records, so the keys are walked twice,
// and both walks must use the same test or the file would not load again. With "a" empty and "a\b"
// holding two values, the count is 2 and "a" gets no record.
std::vector<uint8_t> SettingsStore::Serialize(const SettingsContents& contents)
{
    // An empty key gets a record of its own only when no key below it
    // implies it (files of older versions kept a record for every parent).
    auto ownRecord = [&contents](const std::string& key, const auto& values) {
        return !values.empty() || (!key.empty() && !HasKeyBelow(contents, key));
    };
    std::vector<uint8_t> out(kSignature, kSignature + sizeof kSignature);
    uint32_t count = 0;
    for (const auto& [key, values] : contents.keys)
        if (ownRecord(key, values))
            count += values.empty() ? 1u : uint32_t(values.size());
    PutU32(out, count);
    for (const auto& [key, values] : contents.keys) {
        if (!ownRecord(key, values))
            continue;
        if (values.empty()) {
            out.push_back(kKindKey);
            PutString(out, key);
            continue;
        }
        for (const auto& [name, value] : values) {
            out.push_back(kKindValue);
            PutString(out, key);
            PutString(out, name);
            PutU32(out, value.type);
            PutU32(out, uint32_t(value.data.size()));
            out.insert(out.end(), value.data.begin(), value.data.end());
        }
    }
    return out;
}

// Reads the file into out without changing it on disk. A missing file is Good with empty contents,
// as on a first start. The bytes go to kept only when a file was read and parsed. LastError
// reports the text set here.
SettingsStore::Loaded SettingsStore::Load(SettingsContents& out, std::vector<uint8_t>* kept)
{
    mError.clear();
    out = SettingsContents();
    if (mPath.empty()) {
        mError = "no settings file: " + (mNoFileProblem.empty() ? std::string("none named") : mNoFileProblem);
        return Loaded::Unreadable;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    switch (ReadKeptFile(mPath, bytes, why)) {
    case FileRead::Missing:
        return Loaded::Good;
    case FileRead::Unreadable:
        // Nothing is known of what it holds: it is neither overwritten nor
        // set aside.
        mError = "cannot read the settings file " + mPath + ": " + why;
        // Told here, so that plain reads report it as well; a damaged or oversized file is told by
        // LoadForChange, once it has been dealt with.
        Tell(FileProblem::Unreadable, mPath, why);
        return Loaded::Unreadable;
    case FileRead::TooLarge:
        mError = "the settings file " + mPath + " is not read: " + why;
        return Loaded::TooLarge;
    case FileRead::Read:
        break;
    }
    std::string error;
    if (!Parse(bytes.data(), bytes.size(), out, error)) {
        mError = error + " (" + mPath + ")";
        return Loaded::Damaged;
    }
    if (kept != nullptr)
        *kept = std::move(bytes);
    return Loaded::Good;
}

// Loads for a caller that holds the file's lock and means to write the contents back. True means
// the file at mPath may be replaced: whatever could not be taken over has first been copied or
// moved aside. On false the file must not be written.
bool SettingsStore::LoadForChange(SettingsContents& contents)
{
    std::vector<uint8_t> bytes;
    const Loaded loaded = Load(contents, &bytes);
    std::string kept, error;
    switch (loaded) {
    case Loaded::Unreadable:
        return false;
    case Loaded::Good:
        if (contents.droppedValues == 0)
            return true;
        // The values left out are kept in a copy of the file before it is
        // written without them.
        DebugOutput("settings: " + std::to_string(contents.droppedValues) + " values larger than " +
                    std::to_string(kMaxValueSize) + " bytes are left out of " + mPath + "\n");
        if (!WriteDamagedCopy(mPath, bytes, kept, error)) {
            // Names the first copy name and not the settings file, as it is the copy that could
            // not be written.
            Tell(FileProblem::SaveFailed, DamagedCopyName(mPath, 1), error);
            return false;
        }
        Tell(FileProblem::SetAside, mPath, kept);
        return true;
    case Loaded::TooLarge:
    case Loaded::Damaged:
        break;
    }
    // A damaged or oversized file is moved aside, not overwritten, so that
    // whatever it still holds can be recovered by hand; the store starts
    // afresh.
    DebugOutput("settings: " + mError + "\n");
    // If the file cannot be moved, the change is refused, because saving would overwrite what it
    // still holds.
    if (!MoveDamagedFile(mPath, kept, error)) {
        Tell(FileProblem::SaveFailed, mPath, error);
        return false;
    }
    Tell(loaded == Loaded::TooLarge ? FileProblem::TooLarge : FileProblem::SetAside, mPath, kept);
    contents = SettingsContents();
    return true;
}

// Replaces the whole file, so contents must come from a load made under the same lock; otherwise
// another program's changes would be lost.
bool SettingsStore::Save(const SettingsContents& contents)
{
    const std::vector<uint8_t> bytes = Serialize(contents);
    std::string error;
    if (WriteFileAtomically(mPath, bytes.data(), bytes.size(), &error)) {
        // A later failure is a new one, told again.
        ForgetSaveFailures(mPath);
        return true;
    }
    Tell(FileProblem::SaveFailed, mPath, error);
    return false;
}

// While mTelling is Later, failures go to the debug output instead of being reported. News such as
// a file set aside is reported in either case, because it has already happened.
void SettingsStore::Tell(FileProblem::Kind kind, std::string_view path, std::string_view detail)
{
    const bool failure = kind == FileProblem::SaveFailed || kind == FileProblem::Unreadable;
    if (failure && mTelling == Telling::Later) {
        // Nothing is lost yet: the changes stay pending. Said once a cause.
        std::string line = "settings: " + std::string(path) + ": " + std::string(detail) +
                           "; the pending changes are tried again later\n";
        // Retries come again and again with the same cause; comparing with the last line keeps
        // them from filling the output.
        if (line != mLastDeferredLine)
            DebugOutput(line);
        mLastDeferredLine = std::move(line);
        // FinishPending passes this on as the reason why the changes went to the journal.
        mLastDeferredCause = std::string(path) + ": " + std::string(detail);
        return;
    }
    ReportFileProblem(kind, path, detail, failure && mTelling == Telling::Final);
}

// Applies the pending changes and then the given one, if any, to a fresh load, and saves. The
// caller holds both the mutex and the file's lock. True also when the changes were merely kept for
// later, so a caller that needs to know must look at mPending. With nothing pending, a Remove that
// finds no value gives false.
bool SettingsStore::ApplyLocked(const Change* change, bool mayKeep)
{
    // Pending changes that cannot be written now for whatever cause stay
    // pending, the given one with them: tried again later, told only when
    // the end finds them still unwritten.
    const bool keep = mayKeep && !mPending.empty();
    const Telling telling = mTelling;
    if (keep)
        mTelling = Telling::Later;
    SettingsContents contents;
    bool changed = false;
    bool written = LoadForChange(contents);
    if (written) {
        // Apply stands before the ||, since with changed first the remaining changes would be
        // skipped once one had taken effect.
        for (const Change& pending : mPending)
            changed = pending.Apply(contents) || changed;
        if (change != nullptr && change->Apply(contents))
            changed = true;
        // Without a change the file is not rewritten, for example after removing a name that is
        // not there.
        written = !changed || Save(contents);
    }
    // Restored before any return, so that later problems are not silenced.
    mTelling = telling;
    if (!written && keep) {
        // Joins at the end: changes are replayed in the order they were made, so the newest value
        // for a name wins.
        if (change != nullptr)
            mPending.push_back(*change);
        return true;
    }
    const bool pendingBefore = !mPending.empty();
    // Reached after success, or after a failure that may not be deferred; either way nothing is
    // left to retry.
    mPending.clear();
    mLastDeferredCause.clear();
    mLastDeferredLine.clear();
    if (!written)
        return false;
    return changed || (pendingBefore && change == nullptr);
}

// Lets readers see changes that this program has made and not yet written.
void SettingsStore::ApplyPending(SettingsContents& contents) const
{
    for (const Change& pending : mPending)
        pending.Apply(contents);
}

// Tells whether the contents need saving. MakeKey and Set answer true even when they alter
// nothing; Remove does so only when the name was there.
bool SettingsStore::Change::Apply(SettingsContents& contents) const
{
    switch (op) {
    case MakeKey:
        AddKey(contents, key);
        return true;
    case Set:
        contents.keys[key][name] = value;
        return true;
    case Remove: {
        auto found = contents.keys.find(key);
        // The key stays when its last value goes; Serialize then gives it a record of its own
        // unless a key below implies it.
        return found != contents.keys.end() && found->second.erase(name) != 0;
    }
    }
    return false;
}

namespace {

// Differs from the settings file's signature, so neither file can be parsed as the other.
constexpr char kSettingsJournalSignature[8] = {'O', 'R', 'V', 'O', 'S', 'J', 'R', '1'};

}  // namespace

// Writes the changes in list order, which is the order they are replayed in. Every change has a
// key and a name, possibly empty; type and data follow for a Set alone, and ParseChanges relies on
// that.
std::vector<uint8_t> SettingsStore::SerializeChanges(const std::vector<Change>& changes)
{
    std::vector<uint8_t> out(kSettingsJournalSignature, kSettingsJournalSignature + sizeof kSettingsJournalSignature);
    PutU32(out, uint32_t(changes.size()));
    for (const Change& change : changes) {
        out.push_back(uint8_t(change.op));
        PutString(out, change.key);
        PutString(out, change.name);
        if (change.op != Change::Set)
            continue;
        PutU32(out, change.value.type);
        PutU32(out, uint32_t(change.value.data.size()));
        out.insert(out.end(), change.value.data.begin(), change.value.data.end());
    }
    return out;
}

// Stricter than Parse: one oversized value fails the whole journal, where Parse would drop it and
// go on. As there, out is replaced only on success.
bool SettingsStore::ParseChanges(const uint8_t* data, size_t size, std::vector<Change>& out, std::string& error)
{
    ByteReader in(data, size);
    char signature[8];
    if (!in.Bytes(signature, sizeof signature) ||
        std::memcmp(signature, kSettingsJournalSignature, sizeof signature) != 0) {
        error = "not a settings journal (bad signature)";
        return false;
    }
    uint32_t count = 0;
    if (!in.U32(count)) {
        error = "settings journal truncated in its header";
        return false;
    }
    std::vector<Change> parsed;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string where = " in change " + std::to_string(i);
        Change change;
        uint8_t op = 0;
        uint16_t keyLength = 0, nameLength = 0;
        if (!in.U8(op) || !in.U16(keyLength) || !in.String(change.key, keyLength) || !in.U16(nameLength) ||
            !in.String(change.name, nameLength)) {
            error = "settings journal truncated" + where;
            return false;
        }
        // Relies on Remove being the highest operation number; a new operation has to keep this
        // test and the switch in Apply in step.
        if (op > Change::Remove) {
            error = "settings journal has a change of unknown kind " + std::to_string(op) + where;
            return false;
        }
        change.op = Change::Op(op);
        // Apply looks keys and names up as they are, so both must be in their stored form by then.
        change.key = CanonicalKey(change.key);
        change.name = LowerAscii(change.name);
        if (change.key.empty()) {
            error = "settings journal names no key" + where;
            return false;
        }
        if (change.op == Change::Set) {
            uint32_t length = 0;
            if (!in.U32(change.value.type) || !in.U32(length)) {
                error = "settings journal truncated" + where;
                return false;
            }
            if (length > kMaxValueSize || (change.value.type == SettingType::Integer && length != 4)) {
                error = "settings journal has a value of a size the store does not take" + where;
                return false;
            }
            change.value.data.resize(length);
            if (!in.Bytes(change.value.data.data(), length)) {
                error = "settings journal truncated" + where;
                return false;
            }
        }
        parsed.push_back(std::move(change));
    }
    if (!in.AtEnd()) {
        error = "settings journal has data after its last change";
        return false;
    }
    out = std::move(parsed);
    return true;
}

namespace {

// Reads a journal: its changes, none when there is no journal. False, with
// why, when it exists and cannot be read (left as it is) or is damaged
// (damaged set).
bool ReadSettingsJournal(const std::string& path, std::vector<SettingsStore::Change>& changes, bool& damaged,
                 std::string& why)
{
    changes.clear();
    damaged = false;
    std::vector<uint8_t> bytes;
    switch (ReadKeptFile(path, bytes, why)) {
    case FileRead::Missing:
        return true;
    case FileRead::Unreadable:
        return false;
    case FileRead::TooLarge:
        // A journal over the size cap is handled like a damaged one, so the callers move it aside
        // and do not leave it in the way.
        damaged = true;
        return false;
    case FileRead::Read:
        break;
    }
    if (SettingsStore::ParseChanges(bytes.data(), bytes.size(), changes, why))
        return true;
    damaged = true;
    return false;
}

}  // namespace

// Adds the pending changes to the journal and empties the pending list, whether that works or not;
// false means they are lost. The cause is why the settings file itself could not take them.
bool SettingsStore::KeepInJournal(const std::string& cause)
{
    const std::string journal = JournalPath();
    KeptFileLock lock;
    std::string error;
    std::vector<Change> kept;
    bool damaged = false;
    // Two programs sharing the file may both end now: each adds its changes
    // to the journal under the journal's lock, after those kept before. A
    // damaged journal is set aside first.
    if (lock.Lock(journal, error, kJournalLockWaitMs) && !ReadSettingsJournal(journal, kept, damaged, error) && damaged) {
        std::string copy;
        if (MoveDamagedFile(journal, copy, error)) {
            ReportFileProblem(FileProblem::SetAside, journal, copy);
            kept.clear();
            // Still holds the parse error; the test below takes an empty error as leave to write.
            error.clear();
        }
    }
    // Empty only when the lock was gained and the journal was absent, read, or moved aside.
    // Writing in any other case could destroy changes kept earlier.
    if (error.empty()) {
        // Older changes come first: if the journal sets a name to 1 and a pending change sets it
        // to 2, the merge ends with 2.
        kept.insert(kept.end(), mPending.begin(), mPending.end());
        const std::vector<uint8_t> bytes = SerializeChanges(kept);
        if (WriteFileAtomically(journal, bytes.data(), bytes.size(), &error)) {
            DebugOutput("settings: " + std::to_string(mPending.size()) + " changes kept in " + journal + "\n");
            ReportFileProblem(FileProblem::KeptForLater, mPath, cause);
            mKeptInJournal = true;
            mPending.clear();
            mLastDeferredCause.clear();
    mLastDeferredLine.clear();
            return true;
        }
    }
    // Nothing can keep them: told each time.
    ReportFileProblem(FileProblem::SaveFailed, mPath, cause + "; " + journal + ": " + error, true);
    mPending.clear();
    mLastDeferredCause.clear();
    mLastDeferredLine.clear();
    return false;
}

bool SettingsStore::KeptInJournal()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mKeptInJournal;
}

// Brings changes kept by an earlier run into the settings file. True when no journal remains to be
// merged, including when a damaged one was moved aside; on false the journal stays for another
// try.
bool SettingsStore::MergeJournal(int waitMs)
{
    std::lock_guard<std::mutex> guard(mMutex);
    const std::string journal = JournalPath();
    // A look without locks, so that a start with no journal does not wait.
    if (mPath.empty() || !FileExists(journal))
        return true;
    // Made before the locks and so destroyed after them: what is reported below comes out once
    // both are released.
    HeldFileProblems held;
    KeptFileLock lock, journalLock;
    std::string error;
    // Each lock may wait the full time, so a waitMs of 500 can take about 1000. The settings
    // file's lock is taken first; other code that needs both should keep this order.
    if (!lock.Lock(mPath, error, waitMs) || !journalLock.Lock(journal, error, waitMs)) {
        DebugOutput("settings: " + journal + " stays for a later start: " + error + "\n");
        return false;
    }
    std::vector<Change> changes;
    bool damaged = false;
    if (!ReadSettingsJournal(journal, changes, damaged, error)) {
        std::string copy;
        if (damaged && MoveDamagedFile(journal, copy, error)) {
            ReportFileProblem(FileProblem::SetAside, journal, copy);
            return true;
        }
        ReportFileProblem(FileProblem::Unreadable, journal, error);
        return false;
    }
    SettingsContents contents;
    // LoadForChange and Save report their own failures, so nothing is told here.
    if (!LoadForChange(contents))
        return false;
    for (const Change& change : changes)
        change.Apply(contents);
    // Written before the journal goes, and the journal gone before either
    // lock is let go: no change is lost, and none is written twice.
    if (!Save(contents))
        return false;
    if (!RemoveFile(journal)) {
        ReportFileProblem(FileProblem::SaveFailed, journal, std::string("it cannot be removed: ") + strerror(errno));
        return false;
    }
    DebugOutput("settings: the " + std::to_string(changes.size()) + " changes kept in " + journal +
                " are written\n");
    return true;
}

// The one way in for changes. True means written or kept pending; false means refused, failed, or
// nothing to remove.
bool SettingsStore::Update(Change change)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mPath.empty()) {
        // Told once: no change can be kept this run.
        ReportFileProblem(FileProblem::SaveFailed, "The settings",
                          mNoFileProblem.empty() ? std::string("no settings file is named") : mNoFileProblem);
        return false;
    }
    const size_t slash = mPath.find_last_of('/');
    // For "/a/b.dat" this gives "/a"; for "/b.dat" it gives an empty string, and the folder check
    // is skipped.
    const std::string dir = mPath.substr(0, slash == std::string::npos ? 0 : slash);
    std::string why;
    if (!dir.empty() && !DirectoryExists(dir) && !MakeWritableFolder(dir, why)) {
        ReportFileProblem(FileProblem::SaveFailed, mPath, why);
        return false;
    }
    // Problems are told once the lock is let go (a message box can stay
    // open for long).
    HeldFileProblems held;
    KeptFileLock lock;
    std::string error;
    const bool mayDefer = mDeferAfterMs > 0;
    // A change made while others wait for the lock does not wait again: it
    // joins them.
    const int waitMs = !mayDefer ? int(mLockWaitMs) : mPending.empty() ? mDeferAfterMs : 0;
    if (!lock.Lock(mPath, error, waitMs)) {
        // Nothing is lost: the change is kept and written once the lock is
        // free (or with those pending already, whatever keeps them); the
        // program goes on meanwhile.
        if (mayDefer && (lock.HeldElsewhere() || !mPending.empty())) {
            if (mPending.empty()) {
                DebugOutput("settings: " + error + "; the change is written later\n");
                // Set by the first pending change alone; later ones do not push the retry back.
                mPendingDueMs = LockWaitClockMs() + kPendingRetryMs;
            }
            mPending.push_back(std::move(change));
            return true;
        }
        // Changes kept from earlier are lost with this one: told each time.
        ReportFileProblem(FileProblem::SaveFailed, mPath, error, !mPending.empty());
        mPending.clear();
        return false;
    }
    // The lock is held now, so changes pending from before are written together with this one,
    // ahead of their retry time.
    return ApplyLocked(&change, mayDefer);
}

// Zero or less turns deferring off for new changes; those already pending stay so.
void SettingsStore::SetDeferAfterMs(int ms)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mDeferAfterMs = ms;
}

int SettingsStore::DeferAfterMs()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mDeferAfterMs;
}

bool SettingsStore::HasPending()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return !mPending.empty();
}

// Meant to be called again and again: it returns at once when nothing is pending or the retry is
// not yet due.
void SettingsStore::RetryPending()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mPending.empty() || LockWaitClockMs() < mPendingDueMs)
        return;
    // Tried again a second later whatever keeps them now (the lock, or a
    // file that cannot be read).
    mPendingDueMs = LockWaitClockMs() + kPendingRetryMs;
    HeldFileProblems held;
    KeptFileLock lock;
    std::string error;
    // One try without waiting, so the caller is not held up.
    if (!lock.Lock(mPath, error, 0)) {
        // A lock held elsewhere is expected and passes silently; another cause, such as an
        // unusable lock file, is noted.
        if (!lock.HeldElsewhere()) {
            mTelling = Telling::Later;
            Tell(FileProblem::SaveFailed, mPath, error);
            mTelling = Telling::Now;
        }
        return;
    }
    // The result is not needed: what could not be written is still pending.
    ApplyLocked(nullptr, true);
}

// Settles the pending changes for good, and none is pending afterwards. True when they are in the
// settings file or in the journal, false when neither could take them.
bool SettingsStore::FinishPending(int waitMs)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mPending.empty())
        return true;
    HeldFileProblems held;
    KeptFileLock lock;
    std::string error;
    if (!lock.Lock(mPath, error, waitMs))
        return KeepInJournal(error);
    // What keeps them from the file now is told once, as they are kept.
    mLastDeferredCause.clear();
    mLastDeferredLine.clear();
    mTelling = Telling::Later;
    ApplyLocked(nullptr, true);
    mTelling = Telling::Now;
    // Let go first, since KeepInJournal may wait for the journal's lock and needs nothing from the
    // settings file.
    lock.Unlock();
    // The list is checked because ApplyLocked answers true for kept changes too.
    if (mPending.empty())
        return true;
    return KeepInJournal(mLastDeferredCause);
}

bool SettingsStore::SetValue(std::string_view keyPath, std::string_view name, uint32_t type, const void* data,
                             size_t size)
{
    const std::string key = CanonicalKey(keyPath);
    if (key.empty() || key.size() > kMaxNameLength || !ValidName(name) || size > kMaxValueSize)
        return false;
    if (type == SettingType::Integer && size != 4)
        return false;
    // No data with size 0 is allowed and stores an empty value.
    if (size != 0 && data == nullptr)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    SettingValue value;
    value.type = type;
    // Copied, because the change may stay pending long after the caller's buffer is gone.
    value.data.assign(bytes, bytes + size);
    return Update(Change{Change::Set, key, LowerAscii(name), std::move(value)});
}

// Reads without the file's lock, since writers replace the file atomically. A damaged file gives
// false and is left in place; moving it aside is left to the next change. On false, out is
// untouched.
bool SettingsStore::GetValue(std::string_view keyPath, std::string_view name, SettingValue& out)
{
    std::lock_guard<std::mutex> guard(mMutex);
    SettingsContents contents;
    if (Load(contents) != Loaded::Good)
        return false;
    ApplyPending(contents);
    auto key = contents.keys.find(CanonicalKey(keyPath));
    if (key == contents.keys.end())
        return false;
    auto value = key->second.find(LowerAscii(name));
    if (value == key->second.end())
        return false;
    out = value->second;
    return true;
}

// A deferred removal answers true without knowing whether the value exists.
bool SettingsStore::DeleteValue(std::string_view keyPath, std::string_view name)
{
    return Update(Change{Change::Remove, CanonicalKey(keyPath), LowerAscii(name), {}});
}

bool SettingsStore::KeyExists(std::string_view keyPath)
{
    std::lock_guard<std::mutex> guard(mMutex);
    SettingsContents contents;
    if (Load(contents) != Loaded::Good)
        return false;
    ApplyPending(contents);
    return KeyIsKnown(contents, CanonicalKey(keyPath));
}

bool SettingsStore::CreateKey(std::string_view keyPath)
{
    const std::string key = CanonicalKey(keyPath);
    if (key.empty() || key.size() > kMaxNameLength)
        return false;
    {
        // A key that exists already needs no write.
        std::lock_guard<std::mutex> guard(mMutex);
        SettingsContents contents;
        if (Load(contents) == Loaded::Good) {
            ApplyPending(contents);
            if (KeyIsKnown(contents, key))
                return true;
        }
    }
    return Update(Change{Change::MakeKey, key, {}, {}});
}

// Describes the latest load, as each Load clears the text first; a failed save does not show here.
std::string SettingsStore::LastError()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mError;
}

}  // namespace Platform
