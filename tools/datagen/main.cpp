// datagen: writes the sample data set (a "data" folder and "main.pak") into
// the given folder, its world-map levels converted from the editor maps of
// the levels folder when one is given.
//   datagen <output folder> [<levels folder>]
//   datagen --export-levels <folder>
//   datagen --convert-level <map.tmx> <out.map>
//   datagen --object-types <objecttypes.xml>
//   datagen --object-anchors
//   datagen --help
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files/atomic_file.hpp"
#include "game/world/collision_grid.hpp"
#include "platform/files/files.hpp"
#include "tools/datagen/levels/level_files.hpp"
#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/blind_drops.hpp"
#include "tools/mapwriter/map_vocabulary.hpp"

namespace {

// main prints this text to stdout for --help and to stderr, with exit code 2, for a command line
// it refuses. The modes listed here are the ones main tests for one by one, so a new mode has to
// be added in both places.
constexpr const char* kUsage =
    "usage: datagen <output folder> [<levels folder>]\n"
    "       datagen --export-levels <folder>\n"
    "       datagen --convert-level <map.tmx> <out.map>\n"
    "       datagen --object-types <objecttypes.xml>\n"
    "       datagen --object-anchors\n"
    "Writes the sample data set; the world map's levels come from the editor maps\n"
    "(<name>.tmx) of the levels folder when one is given, else from the generator's\n"
    "own code. --export-levels writes the generator's own world-map levels as\n"
    "editor maps into the folder, with the editor's object types (objecttypes.xml).\n"
    "--convert-level converts one editor map into a level (<out.map> and its .wrf)\n"
    "as the data build does; a map named as a world-map level (map3-9.tmx) shows\n"
    "that level's own scenery. --object-types writes the editor's object types, made\n"
    "from the kinds' table (data/levels/objecttypes.xml is that file).\n"
    "--object-anchors prints each kind's name, where its place lies on its\n"
    "rectangle (corner, centre or feet) and the size an object placed by its type\n"
    "alone takes, for tools/mapwriter/editor_corners.py.\n";

// An empty argument counts as a switch too, so an empty string is refused wherever a folder or
// file name is expected; testing for it first also keeps argument[0] from reading past an empty
// view.
bool IsSwitch(std::string_view argument) { return argument.empty() || argument[0] == '-'; }

// Generates the sample data in a fresh work folder under the output
// folder, removed again afterwards; false with the error when either fails.
bool GenerateInWorkFolder(DataGen::GeneratorContext& ctx, const std::string& folder, std::string* error)
{
    // The font writer needs real files on disk, so this folder must exist before
    // GenerateSampleData runs. It is cleared first so that nothing left over from an interrupted
    // run is mixed in.
    ctx.workFolder = folder + "/work";
    Platform::RemoveTree(ctx.workFolder);
    if (!Platform::CreateDirectories(ctx.workFolder)) {
        *error = "cannot create " + ctx.workFolder;
        return false;
    }
    // The result is kept rather than returned at once, because the work folder has to go after a
    // failure as well. What the fonts wrote there has been read into ctx.files by then.
    const bool ok = DataGen::GenerateSampleData(ctx);
    Platform::RemoveTree(ctx.workFolder);
    *error = ctx.error;
    return ok;
}

// Runs the whole generation with ctx.levelsFolder left empty, so the world-map levels are the ones
// made by code, and then writes those out. Each later step runs only while ok holds, so the error
// printed is that of the first step that failed.
int Export(const std::string& folder)
{
    DataGen::GeneratorContext ctx;
    std::string error;
    bool ok = GenerateInWorkFolder(ctx, folder, &error);
    if (ok)
        ok = DataGen::ExportWorldLevels(ctx, folder, &error);
    const std::string types = MapWriter::ObjectTypesXml();
    if (ok)
        ok = Platform::WriteFileAtomically(folder + "/objecttypes.xml", types.data(), types.size(), &error);
    if (!ok) {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    printf("datagen: the world-map levels written to %s\n", folder.c_str());
    return 0;
}

int WriteObjectTypes(const std::string& target)
{
    const std::string types = MapWriter::ObjectTypesXml();
    std::string error;
    if (!Platform::WriteFileAtomically(target, types.data(), types.size(), &error)) {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Prints one line per kind; an anchor that is neither centre nor feet prints as "corner". %g drops
// trailing zeros, so a corner kind of 64 by 32 ends its line with "corner 64 32".
int PrintObjectAnchors()
{
    for (const MapWriter::ObjectKind& kind : MapWriter::ObjectKinds())
        printf("%s %s %g %g\n", kind.name,
               kind.anchor == ANCHOR_CENTRE ? "centre" : kind.anchor == ANCHOR_FEET ? "feet" : "corner",
               double(kind.width), double(kind.height));
    return 0;
}

// Builds the level in memory under its data set name, then writes the two resulting files to the
// target's path. Returns 1 when reading, checking or writing fails and 2 when the target's name is
// unusable.
int Convert(const std::string& source, const std::string& target)
{
    MapWriter::TmxLevel level;
    std::string error;
    // The order matters: both checks look at a level that has been read successfully, and the
    // first failure stops the chain with its own message in error.
    if (!MapWriter::ReadTmx(source, &level, &error) || !MapWriter::CheckPlayableLevel(level, source, &error) ||
        !MapWriter::CheckBlindDrops(level, source, &error)) {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    // The level is named after its map ("map3-9.tmx" is "map3-9"), so that
    // a world-map level's converted copy shows that level's own scenery.
    std::string name = source.substr(source.find_last_of("/\\") == std::string::npos ? 0 : source.find_last_of("/\\") + 1);
    // For "maps/map3-9.tmx" the name is "map3-9.tmx" here, and cutting four of its ten characters
    // leaves "map3-9". The size test keeps a file called just ".tmx" from ending up with an empty
    // name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmx") == 0)
        name.resize(name.size() - 4);
    // This path is only the key of the level inside ctx.files; the files on disk go to target.
    const std::string path = "data/maps/" + name;
    DataGen::GeneratorContext ctx;
    DataGen::AddLevelWithGround(ctx, path, std::move(level.map), level.look, level.decorations);
    // The .wrf path is derived from the target before either file is written, so a target with a
    // wrong ending leaves nothing behind.
    const auto wrf = MakeCollisionFilePath(target);
    if (!wrf) {
        fprintf(stderr, "datagen: the level's path must end in .map: %s\n", target.c_str());
        return 2;
    }
    const auto& files = ctx.files.Files();
    // The two keys must match the names AddLevelWithGround stores its files under.
    const auto& map = files.at(path + ".map");
    const auto& segments = files.at(path + ".wrf");
    if (!Platform::WriteFileAtomically(target, map.data(), map.size(), &error) ||
        !Platform::WriteFileAtomically(*wrf, segments.data(), segments.size(), &error)) {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 when the work itself fails, 2 for a wrong command line. Each
// special mode needs its exact number of arguments; "--export-levels" without a folder matches no
// mode, falls through to the switch test below and gets the usage text.
int main(int argc, char** argv)
{
    const std::string_view argument = argc >= 2 ? argv[1] : "";
    if (argument == "--help" || argument == "-h") {
        printf("%s", kUsage);
        return 0;
    }
    if (argument == "--export-levels" && argc == 3 && !IsSwitch(argv[2]))
        return Export(argv[2]);
    if (argument == "--object-types" && argc == 3 && !IsSwitch(argv[2]))
        return WriteObjectTypes(argv[2]);
    if (argument == "--object-anchors" && argc == 2)
        return PrintObjectAnchors();
    if (argument == "--convert-level" && argc == 4 && !IsSwitch(argv[2]) && !IsSwitch(argv[3]))
        return Convert(argv[2], argv[3]);
    // Anything that looks like a switch is refused rather than taken as
    // a folder.
    if (argc < 2 || argc > 3 || IsSwitch(argument) || (argc == 3 && IsSwitch(argv[2]))) {
        fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // Tested before the generation, so that a mistyped folder is reported at once.
    if (argc == 3 && !Platform::DirectoryExists(argv[2])) {
        fprintf(stderr, "datagen: no levels folder %s\n%s", argv[2], kUsage);
        return 2;
    }
    const std::string folder = argv[1];
    DataGen::GeneratorContext ctx;
    // A non-empty levelsFolder makes GenerateSampleData read the editor maps instead of composing
    // the levels by code.
    if (argc == 3)
        ctx.levelsFolder = argv[2];
    std::string error;
    // The set is collected in ctx.files first, and WriteSampleData runs only once all of it has
    // been generated.
    bool ok = GenerateInWorkFolder(ctx, folder, &error);
    if (ok)
        ok = DataGen::WriteSampleData(ctx, folder, &error);
    if (!ok) {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    // The count covers the loose files; main.pak is built from them and is not one of them.
    printf("datagen: %zu files and main.pak written to %s\n", ctx.files.Files().size(), folder.c_str());
    return 0;
}
