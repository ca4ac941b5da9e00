// Fuzzes the readers of the level objects' preset files: the input is one
// INI file, read as a ground warrior's preset (the enemy part, the 18
// animations, "param", "sound", "snd_step", "snd_run") and as the mine's.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "game/objects/mine.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/ini_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "preset.ini");
    if (path.empty())
        return 0;

    IniReleaseCache();  // the same name would otherwise keep the last input
    cPresetList list;
    GetWarriorPreset("w_fuzz", path, list);
    cMinePreset mine;
    mine.Load(kMinePresetKey, path);
    return 0;
}
