// mapwriter: writes a generated "MAP_V3.0" level and its ".wrf" file.
//   mapwriter OUT.map [--width=N] [--height=N] [--sprites=N] [--boxes=N]
//                     [--box-type=N] [--segments=N] [--seed=N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mapwriter/sample_level.hpp"

namespace {

bool ReadOption(const char* arg, const char* name, long& value)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    char* end = nullptr;
    value = std::strtol(arg + n + 1, &end, 10);
    return end != arg + n + 1 && *end == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.map [--width=N] [--height=N] [--sprites=N] [--boxes=N] "
                             "[--box-type=N] [--segments=N] [--seed=N]\n", argv[0]);
        return 2;
    }
    MapWriter::SampleLevelOptions options;
    for (int i = 2; i < argc; ++i) {
        long v = 0;
        if (ReadOption(argv[i], "--width", v)) options.width = int32_t(v);
        else if (ReadOption(argv[i], "--height", v)) options.height = int32_t(v);
        else if (ReadOption(argv[i], "--sprites", v)) options.sprites = int32_t(v);
        else if (ReadOption(argv[i], "--boxes", v)) options.boxes = int32_t(v);
        else if (ReadOption(argv[i], "--box-type", v)) options.boxType = int16_t(v);
        else if (ReadOption(argv[i], "--segments", v)) options.segments = int32_t(v);
        else if (ReadOption(argv[i], "--seed", v)) options.seed = uint32_t(v);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.sprites + options.boxes > 65535 || options.sprites < 0 || options.boxes < 0 || options.segments < 0) {
        std::fprintf(stderr, "a map holds at most 65535 objects\n");
        return 2;
    }
    std::string error;
    if (!MapWriter::WriteMap(MapWriter::MakeSampleLevel(options), argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
