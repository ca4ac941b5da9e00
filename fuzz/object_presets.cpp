// Fuzzes the readers of the level objects' preset files: the input is one
// INI file, read as a ground warrior's preset (the enemy part, the 18
// animations, "param", "sound", "snd_step", "snd_run") and as the mine's.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "game/objects/mine.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/ini_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/orvo_fuzz_preset_" + std::to_string(getpid()) + ".ini";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    IniReleaseCache();  // the same name would otherwise keep the last input
    cPresetList list;
    GetWarriorPreset("w_fuzz", path, list);
    cMinePreset mine;
    mine.Load(kMinePresetKey, path);
    return 0;
}
