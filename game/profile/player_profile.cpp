#include "game/profile/player_profile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "framework/app/key_names.hpp"
#include "framework/base/debug_printf.hpp"
#include "game/profile/player_files.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"

std::vector<std::unique_ptr<PlayerProfile>> gProfiles;
PlayerProfile* gCurrentProfile = nullptr;
ProfileFileHeader gProfileHeader;
uint8_t gOptionFullScreen = 1;
uint8_t gOptionCustomCursor = 1;

namespace {

void CopyName(char (&to)[kProfileNameSize], const char* from)
{
    const size_t length = strnlen(from, kProfileNameSize - 1);
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from, length);
}

// A volume outside 0..1 (or not a number) is clamped; NaN takes the default.
float ValidVolume(float v, float fallback)
{
    if (std::isnan(v))
        return fallback;
    return std::clamp(v, 0.0f, 1.0f);
}

constexpr int32_t kNewProfileLives = 3;

// Resets the counts and key bindings that no play can produce: lives and
// stars below 0 (a new profile's values take their place) and key codes
// that name no key (the slot's default key). True when something changed.
bool ResetOutOfRangeCounts(PlayerProfile& p)
{
    bool changed = false;
    if (p.lives < 0) {
        p.lives = kNewProfileLives;
        changed = true;
    }
    if (p.stars < 0) {
        p.stars = 0;
        changed = true;
    }
    for (int i = 0; i < kKeyBindingCount; ++i) {
        if (p.keys[i] > 255 || GetKeyNameFromCode(int(p.keys[i])) == "UNKNOWN") {
            p.keys[i] = kDefaultKeys[i];
            changed = true;
        }
    }
    return changed;
}

// Brings a loaded record's fields into the ranges the game indexes with, so
// that a damaged file cannot send a stage or level past the progress table.
void SanitiseProfile(PlayerProfile& p, bool quiet)
{
    p.name[kProfileNameSize - 1] = 0;
    p.musicVolume = ValidVolume(p.musicVolume, 0.5f);
    p.soundVolume = ValidVolume(p.soundVolume, 0.7f);
    bool changed = false;
    auto check = [&changed](uint32_t& value, uint32_t limit) {
        if (value >= limit) {
            value = 0;
            changed = true;
        }
    };
    check(p.currentStage, kStageCount);
    check(p.furthestStage, kStageCount);
    check(p.currentLevel, kLevelsPerStage);
    check(p.furthestLevel, kLevelsPerStage);
    for (int8_t& stage : p.shopItemStages) {
        if (stage < -1 || stage > 4) {
            stage = -1;
            changed = true;
        }
    }
    if (ResetOutOfRangeCounts(p))
        changed = true;
    if (changed && !quiet)
        OutputDebugPrintf("profile \"%s\": progress values out of range were reset\n", p.name);
}

// Takes the header (when the image holds one) and the whole records of a
// profile file image, at most limit of them, each brought into range; the
// header's count becomes the number taken. declared receives the count the
// header gave (0 when there is no usable header).
void ReadProfileImage(const uint8_t* data, size_t size, ProfileFileHeader& header, std::vector<PlayerProfile>& records,
                      bool quiet, uint32_t& declared, size_t limit = kMaxProfiles)
{
    records.clear();
    declared = 0;
    if (size < sizeof(ProfileFileHeader)) {
        if (size > 0 && !quiet)
            OutputDebugPrintf("%s: too short for its header\n", kProfileFileName);
        return;
    }
    std::memcpy(&header, data, sizeof header);
    header.currentName[kProfileNameSize - 1] = 0;
    if (header.recordSize != kProfileRecordSize) {
        if (!quiet)
            OutputDebugPrintf("%s: record size %u is not %u\n", kProfileFileName, header.recordSize,
                              kProfileRecordSize);
        header.count = 0;
        return;
    }
    declared = header.count;
    const size_t whole = (size - sizeof header) / kProfileRecordSize;
    const uint32_t count = uint32_t(std::min<size_t>({header.count, whole, limit}));
    if (count != header.count && !quiet)
        OutputDebugPrintf("%s: %u of %u profiles taken\n", kProfileFileName, count, header.count);
    header.count = count;
    records.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(&records[i], data + sizeof header + size_t(i) * kProfileRecordSize, kProfileRecordSize);
        SanitiseProfile(records[i], quiet);
    }
}

// True when the image held exactly the header and as many records as the
// header declares, and all of them were taken: nothing of it was left
// unread. A file cut at a record boundary holds fewer records than its
// header declares and is not whole.
bool WholeImage(size_t size, uint32_t declared, size_t taken)
{
    return size >= sizeof(ProfileFileHeader) && declared == taken &&
           size == sizeof(ProfileFileHeader) + size_t(declared) * kProfileRecordSize;
}

// Players are the records of the merge between processes, each known by its
// name (and, for a name the file repeats, by its place among the records of
// that name).
using RecordKey = std::string;

std::vector<RecordKey> KeysOf(const std::vector<const PlayerProfile*>& records)
{
    std::map<std::string, int> seen;
    std::vector<RecordKey> keys;
    keys.reserve(records.size());
    for (const PlayerProfile* p : records) {
        std::string name(p->name, strnlen(p->name, kProfileNameSize));
        const int n = seen[name]++;
        keys.push_back(name + '/' + std::to_string(n));
    }
    return keys;
}

std::vector<const PlayerProfile*> InMemory()
{
    std::vector<const PlayerProfile*> out;
    for (const auto& p : gProfiles)
        out.push_back(p.get());
    return out;
}

bool SameRecord(const PlayerProfile& a, const PlayerProfile& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string CurrentName(const ProfileFileHeader& header)
{
    return std::string(header.currentName, strnlen(header.currentName, kProfileNameSize));
}

// What this process last read from the profile file or wrote to it: each
// record by its key, and the current name. A save tells this process's
// changes from another process's by it.
struct ProfileBase {
    std::map<RecordKey, PlayerProfile> records;
    std::string currentName;
};
ProfileBase gBase;

// Makes these records and the header's current name the base.
void SetBase(const std::vector<const PlayerProfile*>& records, const ProfileFileHeader& header)
{
    gBase = ProfileBase();
    const std::vector<RecordKey> keys = KeysOf(records);
    for (size_t i = 0; i < records.size(); ++i)
        gBase.records.emplace(keys[i], *records[i]);
    gBase.currentName = CurrentName(header);
}

void RememberBase()
{
    SetBase(InMemory(), gProfileHeader);
}

std::vector<const PlayerProfile*> PointersTo(const std::vector<PlayerProfile>& records)
{
    std::vector<const PlayerProfile*> pointers;
    for (const PlayerProfile& p : records)
        pointers.push_back(&p);
    return pointers;
}

// Merges what the file holds now (written by another process since this one
// read it) into the list in memory, record by record:
// - a record this process created or changed since it read the file is its
//   own, whatever the file holds (and so is a deletion made here);
// - a record unchanged here takes the file's version when the file's
//   differs;
// - a record another process created is added at the end of the list;
// - a record unchanged here that another process deleted goes, unless it is
//   this process's current player. A damaged file (trusted false) deletes
//   nothing.
// The current name is a value of its own: this process's when it chose
// another player since it read the file, else the file's.
void MergeFileRecords(const ProfileFileHeader& fileHeader, const std::vector<PlayerProfile>& fileRecords, bool trusted)
{
    std::vector<const PlayerProfile*> inFile;
    for (const PlayerProfile& p : fileRecords)
        inFile.push_back(&p);
    const std::vector<RecordKey> fileKeys = KeysOf(inFile);
    std::map<RecordKey, const PlayerProfile*> fileByKey;
    for (size_t i = 0; i < inFile.size(); ++i)
        fileByKey.emplace(fileKeys[i], inFile[i]);

    const std::vector<RecordKey> memoryKeys = KeysOf(InMemory());
    std::set<RecordKey> inMemory(memoryKeys.begin(), memoryKeys.end());
    std::vector<std::unique_ptr<PlayerProfile>> merged;
    for (size_t i = 0; i < gProfiles.size(); ++i) {
        PlayerProfile& mine = *gProfiles[i];
        const auto base = gBase.records.find(memoryKeys[i]);
        const bool changedHere = base == gBase.records.end() || !SameRecord(base->second, mine);
        const auto file = fileByKey.find(memoryKeys[i]);
        if (!changedHere && file == fileByKey.end() && trusted && &mine != gCurrentProfile)
            continue;  // deleted by another process
        if (!changedHere && file != fileByKey.end())
            mine = *file->second;
        merged.push_back(std::move(gProfiles[i]));
    }
    for (size_t i = 0; i < inFile.size(); ++i) {
        if (inMemory.count(fileKeys[i]) == 0 && gBase.records.count(fileKeys[i]) == 0)
            merged.push_back(std::make_unique<PlayerProfile>(*inFile[i]));
    }
    gProfiles = std::move(merged);

    PlayerProfile* named = nullptr;
    if (trusted && CurrentName(gProfileHeader) == gBase.currentName &&
        FindProfile(fileHeader.currentName, named))
        CopyName(gProfileHeader.currentName, fileHeader.currentName);
}

// A profile file image: the header (with the count) and the records.
std::vector<uint8_t> ProfileImage(ProfileFileHeader header, const std::vector<const PlayerProfile*>& records)
{
    header.count = uint32_t(records.size());
    header.recordSize = kProfileRecordSize;
    std::vector<uint8_t> image(sizeof header + records.size() * kProfileRecordSize);
    std::memcpy(image.data(), &header, sizeof header);
    for (size_t i = 0; i < records.size(); ++i)
        std::memcpy(image.data() + sizeof header + i * kProfileRecordSize, records[i], kProfileRecordSize);
    return image;
}

// The journal of the changes a save at the end could not write: "ORVOPJR1",
// then two profile file images, each after its u32 length: the file as this
// process last read or wrote it, and the list as it would have been written.
// The next load merges the second over the file as the save would have.
constexpr char kProfileJournalSignature[8] = {'O', 'R', 'V', 'O', 'P', 'J', 'R', '1'};

void PutImage(std::vector<uint8_t>& out, const std::vector<uint8_t>& image)
{
    const uint32_t size = uint32_t(image.size());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&size);
    out.insert(out.end(), bytes, bytes + sizeof size);
    out.insert(out.end(), image.begin(), image.end());
}

std::vector<uint8_t> ProfileJournal()
{
    std::vector<uint8_t> out(kProfileJournalSignature, kProfileJournalSignature + sizeof kProfileJournalSignature);
    ProfileFileHeader baseHeader;
    CopyName(baseHeader.currentName, gBase.currentName.c_str());
    std::vector<const PlayerProfile*> base;
    for (const auto& [key, record] : gBase.records)
        base.push_back(&record);
    PutImage(out, ProfileImage(baseHeader, base));
    PutImage(out, ProfileImage(gProfileHeader, InMemory()));
    return out;
}

// Splits a journal into its two images; false when it is not one.
bool SplitJournal(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& base, std::vector<uint8_t>& mine)
{
    size_t at = sizeof kProfileJournalSignature;
    if (bytes.size() < at || std::memcmp(bytes.data(), kProfileJournalSignature, at) != 0)
        return false;
    for (std::vector<uint8_t>* image : {&base, &mine}) {
        uint32_t size = 0;
        if (bytes.size() - at < sizeof size)
            return false;
        std::memcpy(&size, bytes.data() + at, sizeof size);
        at += sizeof size;
        if (bytes.size() - at < size)
            return false;
        image->assign(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + size));
        at += size;
    }
    return at == bytes.size();
}

// Takes the journal an earlier run's end left beside the file: its changes
// are merged over what the file holds now (the list just loaded from it),
// as that run's save would have merged them, and count as this run's own
// changes until a save writes them. False when there was none to take.
bool TakeProfileJournal(const std::string& path, bool fileWhole)
{
    std::vector<uint8_t> bytes, baseImage, mineImage;
    if (!ReadPlayerJournal(path, bytes))
        return false;
    ProfileFileHeader baseHeader, mineHeader;
    std::vector<PlayerProfile> baseRecords, mineRecords;
    uint32_t baseDeclared = 0, mineDeclared = 0;
    if (SplitJournal(bytes, baseImage, mineImage)) {
        ReadProfileImage(baseImage.data(), baseImage.size(), baseHeader, baseRecords, true, baseDeclared, SIZE_MAX);
        ReadProfileImage(mineImage.data(), mineImage.size(), mineHeader, mineRecords, true, mineDeclared, SIZE_MAX);
    }
    if (!WholeImage(baseImage.size(), baseDeclared, baseRecords.size()) ||
        !WholeImage(mineImage.size(), mineDeclared, mineRecords.size())) {
        SetAsideDamagedJournal(path);
        return false;
    }
    // What the file holds now.
    const ProfileFileHeader fileHeader = gProfiles.empty() ? ProfileFileHeader() : gProfileHeader;
    std::vector<PlayerProfile> fileRecords;
    for (const auto& p : gProfiles)
        fileRecords.push_back(*p);
    // The journal's run, as it was at its end, merges the file.
    gProfiles.clear();
    for (const PlayerProfile& p : mineRecords)
        gProfiles.push_back(std::make_unique<PlayerProfile>(p));
    gProfileHeader = mineHeader;
    SetBase(PointersTo(baseRecords), baseHeader);
    MergeFileRecords(fileHeader, fileRecords, fileWhole);
    // From now on the file as read is the base: the journal's changes are
    // this run's to save.
    SetBase(PointersTo(fileRecords), fileHeader);
    gCurrentProfile = nullptr;
    if (!gProfiles.empty() && !FindProfile(gProfileHeader.currentName, gCurrentProfile)) {
        gCurrentProfile = gProfiles.front().get();
        CopyName(gProfileHeader.currentName, gCurrentProfile->name);
    }
    gProfileHeader.count = uint32_t(gProfiles.size());
    gProfileHeader.recordSize = kProfileRecordSize;
    PlayerJournalTaken(path);
    return true;
}

}  // namespace

void ClearProfiles()
{
    gProfiles.clear();
    // It pointed into the list.
    gCurrentProfile = nullptr;
    // Nothing of the file is known now: a save keeps every record it finds.
    gBase = ProfileBase();
}

bool ParseProfiles(const uint8_t* data, size_t size)
{
    ClearProfiles();
    std::vector<PlayerProfile> records;
    uint32_t declared = 0;
    ReadProfileImage(data, size, gProfileHeader, records, false, declared);
    if (records.empty())
        return false;
    for (const PlayerProfile& record : records)
        gProfiles.push_back(std::make_unique<PlayerProfile>(record));
    if (!FindProfile(gProfileHeader.currentName, gCurrentProfile)) {
        gCurrentProfile = gProfiles.front().get();
        CopyName(gProfileHeader.currentName, gCurrentProfile->name);
    }
    return true;
}

bool LoadProfiles(const std::string& path)
{
    ClearProfiles();
    std::vector<uint8_t> bytes;
    const bool read = ReadPlayerFile(path, bytes);
    // A file that exists and could not be read is neither replaced nor
    // merged: its journal stays with it.
    if (!read && Platform::FileExists(path))
        return false;
    bool loaded = false;
    bool whole = true;
    if (!bytes.empty()) {
        loaded = ParseProfiles(bytes.data(), bytes.size());
        // The file is replaced by the profiles read from it at the next save:
        // a damaged one is kept beside it first, so that what could not be
        // read is not lost.
        ProfileFileHeader header;
        std::vector<PlayerProfile> records;
        uint32_t declared = 0;
        ReadProfileImage(bytes.data(), bytes.size(), header, records, true, declared);
        whole = WholeImage(bytes.size(), declared, records.size());
        if (!whole)
            SetAsideDamagedFile(path, bytes);
    }
    RememberBase();
    // Changes an earlier run's end could not save are saved now.
    if (TakeProfileJournal(path, whole)) {
        loaded = !gProfiles.empty();
        SaveProfiles(path);
    }
    return loaded;
}

bool SaveProfiles(const std::string& path)
{
    gProfileHeader.recordSize = kProfileRecordSize;
    gProfileHeader.count = uint32_t(gProfiles.size());
    // The file's lock is held from the read of what it holds now to the
    // write, so that no other process writes between them.
    Platform::HeldFileProblems held;  // told once the lock is let go
    Platform::KeptFileLock lock;
    std::vector<uint8_t> bytes;
    if (!LockAndReadPlayerFile(path, lock, bytes, [path] { return SaveProfiles(path); }, ProfileJournal))
        return false;
    if (!bytes.empty()) {
        // Every record the file holds takes part in the merge, also beyond
        // what a load takes (two processes may each have added the last
        // player allowed): a record is never dropped for the count.
        ProfileFileHeader fileHeader;
        std::vector<PlayerProfile> fileRecords;
        uint32_t declared = 0;
        ReadProfileImage(bytes.data(), bytes.size(), fileHeader, fileRecords, true, declared, SIZE_MAX);
        // A file that holds fewer records than its header declares (cut at a
        // record boundary, or a record short) is damaged: kept beside it and
        // told, and it deletes nothing in the merge.
        const bool whole = WholeImage(bytes.size(), declared, fileRecords.size());
        if (!whole)
            SetAsideDamagedFile(path, bytes);
        if (!MayReplacePlayerFile(path))
            return false;
        MergeFileRecords(fileHeader, fileRecords, whole);
    }
    gProfileHeader.recordSize = kProfileRecordSize;
    gProfileHeader.count = uint32_t(gProfiles.size());

    Platform::AtomicFileWriter writer;
    bool ok = writer.Open(path) && writer.Write(&gProfileHeader, sizeof gProfileHeader);
    for (size_t i = 0; ok && i < gProfiles.size(); ++i)
        ok = writer.Write(gProfiles[i].get(), kProfileRecordSize);
    ok = ok && writer.Commit();
    if (!ok) {
        ReportFailedSave(path, writer.ErrorText());
        return false;
    }
    RememberBase();
    PlayerFileSaved(path);
    return true;
}

bool FindProfile(const char* name, PlayerProfile*& position)
{
    for (const auto& profile : gProfiles) {
        if (std::strncmp(profile->name, name, kProfileNameSize) == 0) {
            position = profile.get();
            return true;
        }
    }
    return false;
}

bool ProfileListFull() { return gProfiles.size() >= kMaxProfiles; }

bool AddProfile(const char* name, const std::string& path)
{
    // A player past what a load takes would be dropped at the next start.
    if (ProfileListFull())
        return false;
    auto profile = std::make_unique<PlayerProfile>();
    CopyName(profile->name, name);
    PlayerProfile* existing = nullptr;
    if (FindProfile(profile->name, existing))
        return false;
    profile->fullScreen = gOptionFullScreen;
    profile->customCursor = gOptionCustomCursor;
    profile->musicVolume = 0.5f;
    profile->soundVolume = 0.7f;
    profile->lives = kNewProfileLives;
    std::fill(std::begin(profile->shopItemStages), std::end(profile->shopItemStages), int8_t(-1));
    profile->newGame = 1;
    std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), profile->keys);
    gCurrentProfile = profile.get();
    CopyName(gProfileHeader.currentName, profile->name);
    gProfiles.push_back(std::move(profile));
    gProfileHeader.count = uint32_t(gProfiles.size());
    SaveProfiles(path);
    return true;
}

void DeleteProfile(const char* name, const std::string& path)
{
    auto it = std::find_if(gProfiles.begin(), gProfiles.end(),
                           [name](const auto& p) { return std::strncmp(p->name, name, kProfileNameSize) == 0; });
    if (it == gProfiles.end())
        return;
    if (it != gProfiles.begin())
        gCurrentProfile = std::prev(it)->get();
    else if (gProfiles.size() >= 2)
        gCurrentProfile = std::next(it)->get();
    else
        gCurrentProfile = nullptr;
    if (gCurrentProfile != nullptr)
        CopyName(gProfileHeader.currentName, gCurrentProfile->name);
    gProfiles.erase(it);
    gProfileHeader.count = uint32_t(gProfiles.size());
    SaveProfiles(path);
}
