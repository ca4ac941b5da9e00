// Fuzzes the readers of the game's own tables: the input is written as the
// sound table "data\sound\sound.ini" and as the bonus kinds
// "data\objects\bonus\bonus.ini" of a private working folder, and both are
// read and used the way the game does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "game/world/bonus_type.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/sound_table.hpp"

namespace {

bool WriteFile(const char* path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
        return false;
    fwrite(data, 1, size, file);
    fclose(file);
    return true;
}

bool EnterFolder()
{
    const std::string root = OrvoFuzz::ScratchSubfolder("tables");
    if (root.empty() || OrvoFuzz::ScratchSubfolder("tables/data/sound").empty() ||
        OrvoFuzz::ScratchSubfolder("tables/data/objects/bonus").empty())
        return false;
    return chdir(root.c_str()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = EnterFolder();
    if (!ready || !WriteFile("data/sound/sound.ini", data, size) ||
        !WriteFile("data/objects/bonus/bonus.ini", data, size))
        return 0;

    IniReleaseCache();
    InitSoundTable();
    for (const auto& entry : gGameSoundTable->entries) {
        SoundEntry* variant = PickSoundVariant(entry.get());
        if (variant != nullptr)
            PlaceSound(*variant, vec2{123, -45}, 1.0f);
        PlaySoundAt(entry->name, vec2{10, 10}, 1.0f);
    }
    DestroySoundTable();

    IniReleaseCache();
    cBonusType kinds[kBonusKindCount];
    for (int i = 0; i < kBonusKindCount; ++i)
        LoadBonusType(uint8_t(i), kBonusKindSections[i], kinds[i]);
    return 0;
}
