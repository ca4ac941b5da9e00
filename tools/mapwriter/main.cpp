// mapwriter: writes a generated "MAP_V3.0" level and its ".wrf" file.
//   mapwriter OUT.map [--width=N] [--height=N] [--sprites=N] [--boxes=N]
//                     [--box-type=N] [--segments=N] [--seed=N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/app/command_line.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace {

// Turns the command line into sample level options, then has the level built and written as its
// two files. Arguments are matched against the option names one after another, and the first match
// takes the number. A malformed number fails every match, so it ends in the same "unknown option"
// exit as a misspelt name. The exit code is 2 for a bad command line and 1 when writing fails.
bool ReadOption(const char* arg, const char* name, long& value)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    char* end = nullptr;
    value = std::strtol(arg + n + 1, &end, 10);
    // At least one digit must be read and nothing may follow it: "--width=" and "--width=12x" both
    // return false, though the latter has already set value to 12.
    return end != arg + n + 1 && *end == 0;
}

const char kUsage[] =
    "usage: mapwriter OUT.map [--width=N] [--height=N] [--sprites=N] [--boxes=N]\n"
    "                 [--box-type=N] [--segments=N] [--seed=N]\n"
    "Writes a generated level OUT.map and its collision file OUT.wrf: a level of the given\n"
    "width and height in pixels (4000 x 2000) with a floor, static sprites (100), updated\n"
    "objects of a type id (0 of type 300), terrain steps above the floor (0), placed by the\n"
    "seed (1). --help, -h: show this text.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Asked before the argument count is tested, since a lone --help would otherwise be taken for
    // the output path.
    if (Orvo::AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) {
        std::fputs(kUsage, stderr);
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
    // Sprites and boxes share one limit: 40000 of one and 30000 of the other make 70000 and are
    // refused.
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
