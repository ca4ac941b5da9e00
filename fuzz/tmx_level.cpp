// Fuzzes the map converter: the input is an editor map (".tmx"), read as
// the data build reads the levels, beside the levels' own tile set
// ("art.tsx", copied once into the scratch folder). A map that fails says
// why; one that reads is encoded into its map and collision files. The seeds are the sample
// maps (data/levels, which scripts/fuzz.sh adds) and small maps of
// fuzz/corpus/tmx_level.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/fuzz_support.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tools/mapwriter/tmx_level.hpp"

namespace {

// The scratch folder with the tile set in it; empty when it cannot be made.
const std::string& LevelFolder()
{
    static const std::string folder = [] {
        const std::string made = OrvoFuzz::ScratchSubfolder("levels");
        std::error_code error;
        if (made.empty() || !std::filesystem::copy_file(std::string(ORVO_FUZZ_LEVELS_DIR) + "/art.tsx",
                                                        made + "/art.tsx", error))
            return std::string();
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (LevelFolder().empty())
        return 0;
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "levels/level.tmx");
    if (path.empty())
        return 0;
    MapWriter::TmxLevel level;
    std::string error;
    if (!MapWriter::ReadTmx(path, &level, &error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const MapWriter::Bytes map = MapWriter::EncodeMap(level.map);
    if (map.size() < 8 || std::memcmp(map.data(), "MAP_V3.0", 8) != 0)
        __builtin_trap();
    const MapWriter::Bytes segments = MapWriter::EncodeSegments(level.map);
    volatile size_t sink = segments.size();
    (void)sink;
    return 0;
}
