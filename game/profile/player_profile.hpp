// The player profiles: the fixed 1760-byte record of one player, the list of
// all players with the current one, and the file "profile.dat" that keeps
// them (a 28-byte header, then the records in list order).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/profile/player_files.hpp"

static_assert(std::endian::native == std::endian::little, "the player files are little-endian images of records");

constexpr const char* kProfileFileName = "profile.dat";
constexpr uint32_t kProfileRecordSize = 1760;
constexpr int kProfileNameSize = 20;  // with its terminating NUL
constexpr int kStageCount = 10;
constexpr int kLevelsPerStage = 20;
constexpr int kShopItemCount = 4;  // "home", "land", "ship", "veran"
constexpr int kKeyBindingCount = 7;
// The most players a load takes and the most the game lets the player
// create. A file that names more is copied aside as damaged when loaded; a
// save still keeps every record it finds in the file.
constexpr uint32_t kMaxProfiles = 256;

// One level of the progress table.
struct LevelProgress {
    uint32_t starMask = 0;  // bit i: lucky star i (0-29) taken
    uint8_t bought = 0;     // 1 once the bonus level was bought with stars
    uint8_t padding[3] = {};
};
static_assert(sizeof(LevelProgress) == 8);

struct PlayerProfile {
    char name[kProfileNameSize] = {};
    uint8_t fullScreen = 0;
    uint8_t customCursor = 0;
    uint8_t padding0[2] = {};
    float musicVolume = 0;
    float soundVolume = 0;
    uint32_t currentStage = 0;
    uint32_t furthestStage = 0;
    uint32_t currentLevel = 0;
    uint32_t score = 0;
    int32_t lives = 0;
    uint32_t furthestLevel = 0;
    int32_t stars = 0;
    int8_t shopItemStages[kShopItemCount] = {};  // -1 none bought, else 0-4
    LevelProgress levels[kStageCount][kLevelsPerStage] = {};
    uint8_t shopOfferState = 0;
    uint8_t shopTutorialShown = 0;
    uint8_t newGame = 0;
    uint8_t padding1 = 0;
    uint32_t keys[kKeyBindingCount] = {};  // left, right, up, down, jump, slink, walk
    uint8_t reserved[64] = {};
};
static_assert(sizeof(PlayerProfile) == kProfileRecordSize);
static_assert(offsetof(PlayerProfile, musicVolume) == 24 && offsetof(PlayerProfile, score) == 44);
static_assert(offsetof(PlayerProfile, shopItemStages) == 60 && offsetof(PlayerProfile, levels) == 64);
static_assert(offsetof(PlayerProfile, shopOfferState) == 1664 && offsetof(PlayerProfile, keys) == 1668);
static_assert(offsetof(PlayerProfile, reserved) == 1696);

struct ProfileFileHeader {
    uint32_t count = 0;
    char currentName[kProfileNameSize] = {};
    uint32_t recordSize = kProfileRecordSize;
};
static_assert(sizeof(ProfileFileHeader) == 28);

// The key codes a new profile starts with (Windows virtual keys).
constexpr uint32_t kDefaultKeys[kKeyBindingCount] = {37, 39, 38, 40, 32, 17, 16};

// The list owns its records; gCurrentProfile points into it or is null.
extern std::vector<std::unique_ptr<PlayerProfile>> gProfiles;
extern PlayerProfile* gCurrentProfile;
extern ProfileFileHeader gProfileHeader;
// The current options a new profile takes (1 full screen / image cursor).
extern uint8_t gOptionFullScreen;
extern uint8_t gOptionCustomCursor;

// Takes the records of a profile file image into gProfiles (after
// ClearProfiles) and chooses the current profile. Only whole records are
// taken, at most kMaxProfiles; each record's name is cut to 19 bytes and its
// fields are brought into range (stages below 10, levels below 20, volumes
// 0..1, shop item stages -1..4). A current name that matches no record
// selects the first one. False when no profile was taken.
bool ParseProfiles(const uint8_t* data, size_t size);
// Reads the file (ParseProfiles); false when it is missing, empty,
// unreadable or holds no profile. A file that exists but cannot be read is
// told to the player and never saved over; one that was not read whole
// (fewer records than its header declares, bytes left over, more than
// kMaxProfiles records) is copied aside (path + ".damaged") first, and the
// player told.
bool LoadProfiles(const std::string& path = PlayerFilePath(kProfileFileName));
// Writes the header and the records atomically: a failed or interrupted
// write leaves the old file whole. What another process wrote since this
// one read the file is merged first; a file found damaged then (fewer
// records than its header declares, a record cut short) is copied aside,
// told, and deletes no player. False when the file could not be written
// (told to the player) or was found unreadable (left as it is).
bool SaveProfiles(const std::string& path = PlayerFilePath(kProfileFileName));
// Frees every record and forgets the current one (it pointed into the
// list); the header is left alone.
void ClearProfiles();
// The first profile whose name equals the given one byte for byte; position
// is untouched when there is none.
bool FindProfile(const char* name, PlayerProfile*& position);
// True when the list holds kMaxProfiles players: no more can be created.
bool ProfileListFull();
// A new profile with the defaults, the name cut to 19 bytes, appended and
// made current, and the list saved to the path; false with nothing changed
// when the name exists or the list is full (ProfileListFull).
bool AddProfile(const char* name, const std::string& path = PlayerFilePath(kProfileFileName));
// Removes the named profile; its neighbour (the one before it, else the one
// after it) becomes current, none when it was the only one; then the list is
// saved to the path. Nothing happens for a name that is not in the list.
void DeleteProfile(const char* name, const std::string& path = PlayerFilePath(kProfileFileName));
