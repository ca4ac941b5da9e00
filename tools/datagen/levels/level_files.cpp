// Writing a level into the data set, and reading the editor's maps.
#include "tools/datagen/levels/level_files.hpp"

#include <vector>

#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"
#include "tools/datagen/content/level_dressing.hpp"
#include "tools/datagen/content/stage_scenery.hpp"
#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/blind_drops.hpp"
#include "tools/mapwriter/level_edges.hpp"

namespace DataGen {

namespace {

// Turns levels into the data set's encoded files and moves them to and from editor maps. Levels
// built in code and levels read by AddEditorLevels both go through AddLevelWithGround, which
// records the level as given in ctx.madeLevels before it completes and encodes a copy.
// ExportWorldLevels later reads those records, and the images in ctx.files, to write editor maps,
// so it has to run after the levels and images have been added. IsWorldLevelPath decides both
// which levels get scenery and which are exported.
constexpr const char* kMapsFolder = "data/maps/";
constexpr const char* kEditorExtension = ".tmx";
// The art's tile set beside the maps, and where it finds the images: the
// build's generated data seen from data/levels.
constexpr const char* kArtTileSet = "art.tsx";
constexpr const char* kArtPrefix = "../../build/gamedata/";

}  // namespace

MapWriter::GroundLook LevelLook(int look)
{
    // The meadow look is a default-built GroundLook; any other number is passed on as a stage's
    // look.
    return look == MapWriter::kMeadowLook ? MapWriter::GroundLook{} : StageGroundLook(look);
}

void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level, int look,
                        const std::vector<MapWriter::Decoration>& decorations)
{
    MapWriter::TmxLevel made;
    // Copied before the edges and sprites go in. An exported map therefore holds only the level as
    // given, and reading it back does not add the edges and ground a second time.
    made.map = level;
    made.look = look;
    ctx.madeLevels.push_back({path, std::move(made)});
    MapWriter::AddLevelEdges(level);
    // A level outside the world map still gets the ground of the look it names, but its
    // decorations are not used on this branch.
    if (look == MapWriter::kMeadowLook || !IsWorldLevelPath(path)) {
        MapWriter::AddGroundSprites(level, LevelLook(look));
    } else {
        // A world-map level: its stage's look varied by its name.
        const LevelScenery scenery = LevelSceneryOf(path.substr(path.rfind('/') + 1), look);
        // The scenery depends on the bare level name, so "data/maps/map1-2" is looked up as
        // "map1-2". The same scenery value feeds the ground and the dressing, which keeps the two
        // matched.
        MapWriter::AddGroundSprites(level, LevelGroundLook(scenery));
        DressLevel(level, scenery, decorations);
    }
    // Encoding comes last, so that both files are made from the level with its edges and ground.
    ctx.files.Add(path + ".map", MapWriter::EncodeMap(level));
    ctx.files.Add(path + ".wrf", MapWriter::EncodeSegments(level));
}

bool IsWorldLevelPath(const std::string& path)
{
    // Accepts "data/maps/map", digits, one dash and digits, without an extension.
    // "data/maps/map3-12" leaves "3-12" and passes; "map3-", "map3-1-2" and "map3-1.map" fail
    // because the part after the first dash is empty or holds something other than digits.
    const std::string prefix = std::string(kMapsFolder) + "map";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = path.substr(prefix.size());
    const size_t dash = rest.find('-');
    auto digits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    // The dash test comes first, so a name without a dash never reaches the two substr calls with
    // npos.
    return dash != std::string::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

bool AddEditorLevels(GeneratorContext& ctx)
{
    std::vector<Platform::DirEntry> entries;
    if (!Platform::ListDirectory(ctx.levelsFolder, std::string("*") + kEditorExtension, entries)) {
        ctx.error = "cannot read the levels folder " + ctx.levelsFolder;
        return false;
    }
    for (const Platform::DirEntry& entry : entries) {
        if (entry.isDirectory)
            continue;
        MapWriter::TmxLevel level;
        const std::string path = ctx.levelsFolder + "/" + entry.name;
        // The checks run in order and stop at the first fault, each given ctx.error to fill. One
        // bad map ends the whole import, and levels added before it stay in the context.
        if (!MapWriter::ReadTmx(path, &level, &ctx.error) || !MapWriter::CheckPlayableLevel(level, path, &ctx.error) ||
            !MapWriter::CheckBlindDrops(level, path, &ctx.error))
            return false;
        // Cutting by length relies on the "*.tmx" pattern of the listing: "map1-2.tmx" becomes
        // "map1-2".
        const std::string name = entry.name.substr(0, entry.name.size() - std::string(kEditorExtension).size());
        // Only level.map is moved from; the look and decorations are separate members, so it does
        // not matter in which order the arguments are evaluated.
        AddLevelWithGround(ctx, kMapsFolder + name, std::move(level.map), level.look, level.decorations);
    }
    return true;
}

bool ExportWorldLevels(const GeneratorContext& ctx, const std::string& folder, std::string* error)
{
    if (!Platform::CreateDirectories(folder)) {
        *error = "cannot create " + folder;
        return false;
    }
    // The art: every image of the generated data's "data/images", as the
    // build leaves it in build/gamedata.
    std::vector<MapWriter::ArtImage> art;
    for (const auto& [path, bytes] : ctx.files.Files()) {
        // The size test keeps path.size() - 4 from wrapping round on a short path.
        const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
        // The PNG's header: its signature, then the IHDR chunk's width
        // and height (big-endian).
        if (path.rfind("data/images/", 0) != 0 || !png || bytes.size() < 24)
            continue;
        // A lambda cannot capture a structured binding in every compiler
        // the project builds with (clang 14): it reads a plain reference.
        const auto& data = bytes;
        // Reads four bytes, highest first: 0, 0, 1, 0 gives 256. The width sits at 16 and the
        // height at 20, after the 8-byte signature and the chunk's length and type, so the last
        // byte read is 23, which the 24-byte minimum above covers.
        auto big = [&data](size_t at) {
            return int(uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                       uint32_t(data[at + 3]));
        };
        art.push_back({path, big(16), big(20)});
    }
    const std::string tiles = MapWriter::ArtTileSetXml(art, kArtPrefix);
    if (!Platform::WriteFileAtomically(folder + "/" + kArtTileSet, tiles.data(), tiles.size(), error))
        return false;
    for (const auto& [path, made] : ctx.madeLevels) {
        if (!IsWorldLevelPath(path))
            continue;
        // The context is const, so the tile set's name is put into a copy. It is a bare file name
        // because the tile set lies in the same folder as the maps.
        MapWriter::TmxLevel level = made;
        level.tileSet = kArtTileSet;
        std::string text, why;
        // A failure stops the export here, but the tile set and the maps already written remain in
        // the folder.
        if (!MapWriter::WriteTmx(level, &text, &why)) {
            *error = path + ": " + why;
            return false;
        }
        const std::string file = folder + "/" + path.substr(path.rfind('/') + 1) + kEditorExtension;
        if (!Platform::WriteFileAtomically(file, text.data(), text.size(), error))
            return false;
    }
    return true;
}

}  // namespace DataGen
