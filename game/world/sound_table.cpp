// Reading the game sound table and playing its entries.
#include "game/world/sound_table.hpp"

#include <cmath>
#include <cstdio>

#include "framework/sound/sound_manager.hpp"
#include "game/world/context.hpp"
#include "game/world/game_services.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/instance.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/world.hpp"

// Turns sections of the sound INI file into entries and plays them through the sound manager. A
// play finds the entry by name, picks a variant if it is a group, works out volume and pan from
// the offset to the view centre, and then asks for an instance. Loops keep their instance in a
// SoundLoop so that later calls can move or stop it, while one-shots are started and let go. Sound
// resources must be extracted before the table is loaded, because entries copy the sound ids.
// Without a table or a sound manager, plays are silent.
std::unique_ptr<SoundTable> gGameSoundTable;

namespace {

Orvo::SoundManager* TheSoundManager()
{
    return gGameServices != nullptr ? gGameServices->Sounds() : nullptr;
}

// A float key, 0 when missing.
float ReadFloat(const std::string& section, const char* key)
{
    // The reader leaves its result in the shared gIniFloat, which has to be read before the next
    // INI call.
    return IniGetFloat(kSoundTablePath, section, key) ? gIniFloat : 0.0f;
}

// The sound id held by the resource global "SOUND_<name>", -1 when there is
// no such global.
int32_t SoundIdOfName(const std::string& name)
{
    char resourceName[257];
    std::snprintf(resourceName, sizeof resourceName, "SOUND_%s", name.c_str());
    // An unknown name gives RESOURCE_ID_MAX, whose slot is null. The id is copied at this moment,
    // so a sound not yet extracted would stay at -1 in the entry.
    void* slot = gResourceSlots[GetResourceIdByName(resourceName)];
    return slot != nullptr ? *static_cast<int*>(slot) : -1;
}

// The variant of a named entry that a play would sound, or null. A group
// picked as the variant of another group has no sound of its own.
SoundEntry* PlayableVariant(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // For a group this advances gRandomState, even if the caller then finds the sound too far away
    // to play.
    SoundEntry* variant = PickSoundVariant(FindSound(gGameSoundTable.get(), name));
    if (variant == nullptr || !variant->links.empty())
        return nullptr;
    return variant;
}

// A new instance of the entry's sound; none for a missing sound (id -1) or
// without a sound manager or a free channel.
std::shared_ptr<Orvo::SoundInstance> NewInstance(const SoundEntry& entry)
{
    Orvo::SoundManager* manager = TheSoundManager();
    if (manager == nullptr || entry.soundId < 0)
        return nullptr;
    return manager->CreateInstance(entry.soundId);
}

// Needs an object with a world; the callers check both first.
vec2 OffsetFromView(cInstance* object)
{
    const vec2 centre = object->GetCenter();
    return vec2{centre.x - object->GetWorld()->GetViewCenterX(), centre.y - object->GetWorld()->GetViewCenterY()};
}

bool AmbientDue(const AmbientSound& ambient, uint32_t now)
{
    // The offset counts in each interval, not just the first. With period 5000 and offset 1000, a
    // sound last played at 0 is due at 6000, and if played then, again at 12000.
    return now >= ambient.last + uint32_t(ambient.period) + uint32_t(ambient.offset);
}

}  // namespace

void InitSoundTable()
{
    // The global is set before loading; calling this again replaces the table and ends the life of
    // entries that loops may still point to.
    gGameSoundTable = std::make_unique<SoundTable>();
    LoadSoundTable(*gGameSoundTable);
}

void DestroySoundTable() { gGameSoundTable.reset(); }

void LoadSoundTable(SoundTable& table)
{
    std::vector<char> names;
    IniListSections(kSoundTablePath, names);
    // The section names lie back to back, each ended by a null character, and an empty name ends
    // the list.
    for (size_t at = 0; at < names.size() && names[at] != '\0';) {
        const std::string section(&names[at]);
        at += section.size() + 1;
        auto entry = std::make_unique<SoundEntry>();
        entry->name = section;
        // The reference outlives the move below, because moving the unique_ptr leaves the entry at
        // its address.
        SoundEntry& added = *entry;
        table.entries.push_back(std::move(entry));
        ReadSoundLinks(added, section, table);
    }
}

// Reads link0, link1 and so on up to the first missing or empty key, so link0 and link2 without
// link1 give a single variant. The links come first because ReadSoundEntry needs to know whether
// the entry is a group.
void ReadSoundLinks(SoundEntry& entry, const std::string& section, const SoundTable& table)
{
    for (int i = 0;; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "link%d", i);
        if (!IniGetString(kSoundTablePath, section, key, gIniText, 512) || gIniText[0] == '\0')
            break;
        // Only the sections read so far can be found; a later one is a
        // silent variant.
        entry.links.push_back(FindSound(&table, gIniText));
    }
    ReadSoundEntry(entry, section, !entry.links.empty());
}

// A missing key and a key of 0 look alike here, so vol, rad_vol and rad_pan cannot be set to 0:
// they become 1, 400 and 400. The two radii are later used as divisors.
void ReadSoundEntry(SoundEntry& entry, const std::string& section, bool hasLinks)
{
    entry.name = section;
    entry.pan = ReadFloat(section, "pan");
    entry.vol = ReadFloat(section, "vol");
    if (entry.vol == 0.0f)
        entry.vol = 1.0f;
    // Stored as a difference to be scaled by distance: vol 1 and min_vol 0.2 give -0.8.
    entry.minVolDelta = ReadFloat(section, "min_vol") - entry.vol;
    float radius = ReadFloat(section, "rad_vol");
    if (radius == 0.0f)
        radius = 400.0f;
    entry.radVolSquared = radius * radius;
    entry.yParam = ReadFloat(section, "y_param");
    entry.radPan = ReadFloat(section, "rad_pan");
    if (entry.radPan == 0.0f)
        entry.radPan = 400.0f;
    // NewInstance does not refuse the 0 of a group, so a group has to be resolved to a variant
    // before it is played, as PlayableVariant does. The same holds for the entry put into a
    // SoundLoop.
    entry.soundId = hasLinks ? 0 : SoundIdOfName(section);
}

SoundEntry* FindSound(const SoundTable* table, const std::string& name)
{
    if (table == nullptr)
        return nullptr;
    for (const auto& entry : table->entries)
        if (entry->name == name)
            return entry.get();
    return nullptr;
}

// Returns null for a null entry and for a null link, and the callers treat both as silence.
SoundEntry* PickSoundVariant(SoundEntry* entry)
{
    if (entry == nullptr || entry->links.empty())
        return entry;
    // The arithmetic is unsigned because the product is meant to wrap, which would be undefined
    // for a signed int.
    gRandomState = int32_t(uint32_t(gRandomState) * 214013u + 2531011u);
    const int64_t n = int64_t(entry->links.size());
    // Scales a 15-bit number to an index below n: with 3 links and 20000, 60000 / 32768 gives
    // index 1. The highest number, 32767, still gives 2.
    const int64_t index = n * ((gRandomState >> 16) & 0x7FFF) / 32768;
    return entry->links[size_t(index)];
}

SoundPlacement PlaceSound(const SoundEntry& entry, const vec2& offset, float volumeFactor)
{
    SoundPlacement p;
    // A yParam of 0.25 makes a vertical offset of 100 count as 75; a yParam of 1 ignores height.
    const float dy = (1.0f - entry.yParam) * offset.y;
    p.squaredDistance = offset.x * offset.x + dy * dy;
    // Volume follows the squared distance, so it changes slowly near the centre. With vol 1,
    // min_vol 0.2 and radius 400, a distance of 200 gives 1 - 0.8 * 0.25 = 0.8, and 400 gives 0.2.
    p.volume = (entry.minVolDelta * p.squaredDistance / entry.radVolSquared + entry.vol) * volumeFactor;
    // Beyond radPan the pan stays at its full value. An x offset of 200 with radPan 400 and pan 10
    // gives 0.5 * 10 * 100 = 500.
    float direction = offset.x / entry.radPan;
    if (direction < -1.0f)
        direction = -1.0f;
    else if (direction > 1.0f)
        direction = 1.0f;
    const float scaled = direction * entry.pan;
    const float devicePan = scaled * 100.0f;
    p.pan = int32_t(std::lrint(devicePan));
    return p;
}

void PlaySoundByName(const std::string& name)
{
    SoundEntry* variant = PlayableVariant(name);
    if (variant == nullptr)
        return;
    std::shared_ptr<Orvo::SoundInstance> instance = NewInstance(*variant);
    if (instance == nullptr)
        return;
    instance->SetVolume(variant->vol);
    const float devicePan = variant->pan * 100.0f;
    instance->SetPan(int32_t(std::lrint(devicePan)));
    instance->Play(false, true);
}

void PlaySoundAt(const std::string& name, const vec2& offset, float volumeFactor)
{
    SoundEntry* variant = PlayableVariant(name);
    if (variant == nullptr)
        return;
    const SoundPlacement p = PlaceSound(*variant, offset, volumeFactor);
    // Compares squares, which saves a root, and returns before an instance is requested for a
    // sound out of range.
    if (p.squaredDistance > variant->radVolSquared)
        return;
    std::shared_ptr<Orvo::SoundInstance> instance = NewInstance(*variant);
    if (instance == nullptr)
        return;
    instance->SetVolume(p.volume);
    instance->SetPan(p.pan);
    instance->Play(false, true);
}

// Starts the loop without setting volume or pan; ApplyLoopSoundOffset can place it afterwards. A
// loop that already has an instance is left running.
void StartLoopSound(SoundLoop& loop)
{
    if (loop.entry == nullptr || loop.instance != nullptr)
        return;
    loop.instance = NewInstance(*loop.entry);
    if (loop.instance != nullptr)
        loop.instance->Play(true, false);
}

// Can be called repeatedly: the first call that gets an instance starts the loop, and later ones
// just move it. If no instance was available, the next call tries again.
void UpdateLoopSound(const vec2& offset, SoundLoop& loop, float volumeFactor)
{
    if (loop.entry == nullptr)
        return;
    if (loop.instance != nullptr) {
        ApplyLoopSoundOffset(loop, offset, volumeFactor);
        return;
    }
    // No cut-off for loops: far away they fade out through the volume curve.
    loop.instance = NewInstance(*loop.entry);
    if (loop.instance == nullptr)
        return;
    const SoundPlacement p = PlaceSound(*loop.entry, offset, volumeFactor);
    // Placed before Play, so the loop does not start at an unadjusted volume.
    loop.instance->SetVolume(p.volume);
    loop.instance->SetPan(p.pan);
    loop.instance->Play(true, false);
}

void ApplyLoopSoundOffset(SoundLoop& loop, const vec2& offset, float volumeFactor)
{
    if (loop.entry == nullptr || loop.instance == nullptr)
        return;
    const SoundPlacement p = PlaceSound(*loop.entry, offset, volumeFactor);
    loop.instance->SetVolume(p.volume);
    loop.instance->SetPan(p.pan);
}

void StopLoopSound(SoundLoop& loop)
{
    if (loop.instance == nullptr)
        return;
    loop.instance->Release();
    // Clearing the pointer marks the loop as stopped, so it can be started again.
    loop.instance = nullptr;
}

void LoadAmbientSound(AmbientSound& ambient, const std::string& section, const std::string& iniPath)
{
    char name[513];
    IniGetString(iniPath, section, "name", name, 512);
    ambient.name = name;
    ambient.period = IniGetInt(iniPath, section, "period") ? gIniInt : 0;
    ambient.offset = IniGetInt(iniPath, section, "offset") ? gIniInt : 0;
    // Counting starts from play time 0, so the first play waits a full period plus offset.
    ambient.last = 0;
}

void UpdateAmbientSound(AmbientSound& ambient)
{
    if (gPlayScreen == nullptr || ambient.name.empty())
        return;
    const uint32_t now = gPlayScreen->GetPlayTimeMs();
    if (!AmbientDue(ambient, now))
        return;
    PlaySoundByName(ambient.name);
    // Counted from the actual play, not the due time, so a late update shifts the following plays.
    // It is set even if no sound came out.
    ambient.last = now;
}

void UpdateObjectAmbientSound(AmbientSound& ambient, cInstance* object)
{
    if (gPlayScreen == nullptr || ambient.name.empty() || object == nullptr || object->GetWorld() == nullptr)
        return;
    const uint32_t now = gPlayScreen->GetPlayTimeMs();
    if (!AmbientDue(ambient, now))
        return;
    PlaySoundAt(ambient.name, OffsetFromView(object), 1.0f);
    ambient.last = now;
}

void PlayObjectSound(cInstance* object, const std::string& name, float volumeFactor)
{
    if (object == nullptr || object->GetWorld() == nullptr)
        return;
    PlaySoundAt(name, OffsetFromView(object), volumeFactor);
}

void PlayObjectLoopSound(cInstance* object, SoundLoop& loop, float volumeFactor)
{
    if (object == nullptr || object->GetWorld() == nullptr)
        return;
    UpdateLoopSound(OffsetFromView(object), loop, volumeFactor);
}

// Moves a loop that is already sounding but never starts one, unlike PlayObjectLoopSound.
void UpdateObjectLoopSound(cInstance* object, SoundLoop& loop, float volumeFactor)
{
    if (object == nullptr || object->GetWorld() == nullptr)
        return;
    ApplyLoopSoundOffset(loop, OffsetFromView(object), volumeFactor);
}
