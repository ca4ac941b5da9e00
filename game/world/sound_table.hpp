// The game sound table: named entries read from the sound INI file, each
// naming a sound id with its volume and pan fall-off over the distance from
// the view centre, or a random group of other entries; played once, once at
// an offset, as a loop that follows an object, or as a timed ambient sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/math_helpers.hpp"

namespace Orvo {
class SoundInstance;
}
class cInstance;

constexpr const char* kSoundTablePath = "data\\sound\\sound.ini";

// One section of the file.
struct SoundEntry {
    std::string name;
    float pan = 0.0f;           // pan scale; the device pan is pan x 100
    float vol = 0.0f;           // volume at distance 0
    float minVolDelta = 0.0f;   // min_vol - vol: the change out to the radius
    float radVolSquared = 0.0f;
    float radPan = 0.0f;        // horizontal distance of the full pan
    float yParam = 0.0f;        // share of the vertical distance ignored
    int32_t soundId = 0;        // 0 for a group; -1 when the sound is missing
    std::vector<SoundEntry*> links;  // the group's variants; null: silent pick
};

// The entries in file order. Entries never move, so pointers to them stay
// valid for the table's life; links point into the same table.
struct SoundTable {
    std::vector<std::unique_ptr<SoundEntry>> entries;
};

// Made on the loading thread, deleted when the application ends.
extern std::unique_ptr<SoundTable> gGameSoundTable;

// A looping sound owned by the object that sounds.
struct SoundLoop {
    SoundEntry* entry = nullptr;  // picked once; null plays nothing
    std::shared_ptr<Orvo::SoundInstance> instance;  // set while sounding
};

// A sound repeated on the level's play time.
struct AmbientSound {
    std::string name;
    int32_t period = 0;  // ms
    uint32_t last = 0;   // play time of the last play
    int32_t offset = 0;  // ms
};

// A new table in gGameSoundTable, filled from the sound INI file.
void InitSoundTable();
// Frees gGameSoundTable.
void DestroySoundTable();
// One entry per section of the file, in file order.
void LoadSoundTable(SoundTable& table);
void ReadSoundLinks(SoundEntry& entry, const std::string& section, const SoundTable& table);
void ReadSoundEntry(SoundEntry& entry, const std::string& section, bool hasLinks);

// The first entry named exactly so, or null.
SoundEntry* FindSound(const SoundTable* table, const std::string& name);
// The entry itself, or one of its links chosen by gRandomState.
SoundEntry* PickSoundVariant(SoundEntry* entry);

// Volume and device pan of an entry heard at an offset from the view centre.
struct SoundPlacement {
    float squaredDistance = 0.0f;
    float volume = 0.0f;
    int32_t pan = 0;
};
SoundPlacement PlaceSound(const SoundEntry& entry, const vec2& offset, float volumeFactor);

void PlaySoundByName(const std::string& name);
// Once, attenuated and panned by the offset; silent beyond the radius.
void PlaySoundAt(const std::string& name, const vec2& offset, float volumeFactor);
void StartLoopSound(SoundLoop& loop);
void UpdateLoopSound(const vec2& offset, SoundLoop& loop, float volumeFactor);
void ApplyLoopSoundOffset(SoundLoop& loop, const vec2& offset, float volumeFactor);
void StopLoopSound(SoundLoop& loop);

void LoadAmbientSound(AmbientSound& ambient, const std::string& section, const std::string& iniPath);
// Plays the ambient sound when its time has come on the play screen's clock.
void UpdateAmbientSound(AmbientSound& ambient);
void UpdateObjectAmbientSound(AmbientSound& ambient, cInstance* object);

// Object sounds, placed by the object's centre relative to its world's view
// centre; an object without a world plays nothing.
void PlayObjectSound(cInstance* object, const std::string& name, float volumeFactor);
void PlayObjectLoopSound(cInstance* object, SoundLoop& loop, float volumeFactor);
void UpdateObjectLoopSound(cInstance* object, SoundLoop& loop, float volumeFactor);
