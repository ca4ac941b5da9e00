#include "game/profile/player_profile.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/app/key_names.hpp"
#include "framework/base/debug_printf.hpp"
#include "game/profile/player_files.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"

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
void SanitiseProfile(PlayerProfile& p)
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
    if (changed)
        OutputDebugPrintf("profile \"%s\": progress values out of range were reset\n", p.name);
}

}  // namespace

void ClearProfiles()
{
    gProfiles.clear();
    // It pointed into the list.
    gCurrentProfile = nullptr;
}

bool ParseProfiles(const uint8_t* data, size_t size)
{
    ClearProfiles();
    if (size < sizeof(ProfileFileHeader)) {
        if (size > 0)
            OutputDebugPrintf("%s: too short for its header\n", kProfileFileName);
        return false;
    }
    std::memcpy(&gProfileHeader, data, sizeof gProfileHeader);
    gProfileHeader.currentName[kProfileNameSize - 1] = 0;
    if (gProfileHeader.recordSize != kProfileRecordSize) {
        OutputDebugPrintf("%s: record size %u is not %u\n", kProfileFileName, gProfileHeader.recordSize,
                          kProfileRecordSize);
        gProfileHeader.count = 0;
        return false;
    }
    const size_t whole = (size - sizeof gProfileHeader) / kProfileRecordSize;
    const uint32_t count = uint32_t(std::min<size_t>({gProfileHeader.count, whole, kMaxProfiles}));
    if (count != gProfileHeader.count)
        OutputDebugPrintf("%s: %u of %u profiles taken\n", kProfileFileName, count, gProfileHeader.count);
    gProfileHeader.count = count;
    if (count == 0)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto profile = std::make_unique<PlayerProfile>();
        std::memcpy(profile.get(), data + sizeof gProfileHeader + size_t(i) * kProfileRecordSize, kProfileRecordSize);
        SanitiseProfile(*profile);
        gProfiles.push_back(std::move(profile));
    }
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
    if (!ReadPlayerFile(path, bytes) || bytes.empty())
        return false;
    const bool loaded = ParseProfiles(bytes.data(), bytes.size());
    // The file is replaced by the profiles read from it at the next save: a
    // damaged one is kept beside it first, so that what could not be read is
    // not lost.
    const size_t read = bytes.size() < sizeof(ProfileFileHeader)
                            ? 0
                            : sizeof(ProfileFileHeader) + size_t(gProfileHeader.count) * kProfileRecordSize;
    if (read != bytes.size())
        SetAsideDamagedFile(path, bytes);
    return loaded;
}

bool SaveProfiles(const std::string& path)
{
    gProfileHeader.recordSize = kProfileRecordSize;
    gProfileHeader.count = uint32_t(gProfiles.size());
    if (!MayReplacePlayerFile(path))
        return false;
    Platform::AtomicFileWriter writer;
    bool ok = writer.Open(path) && writer.Write(&gProfileHeader, sizeof gProfileHeader);
    for (size_t i = 0; ok && i < gProfiles.size(); ++i)
        ok = writer.Write(gProfiles[i].get(), kProfileRecordSize);
    ok = ok && writer.Commit();
    if (!ok)
        ReportFailedSave(path, writer.ErrorText());
    return ok;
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

bool AddProfile(const char* name, const std::string& path)
{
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
