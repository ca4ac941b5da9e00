// Writing a level into the data set.
#include "tools/datagen/levels/level_files.hpp"

#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/level_edges.hpp"

namespace DataGen {

void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level,
                        const MapWriter::GroundLook& look)
{
    MapWriter::AddLevelEdges(level);
    MapWriter::AddGroundSprites(level, look);
    ctx.files.Add(path + ".map", MapWriter::EncodeMap(level));
    ctx.files.Add(path + ".wrf", MapWriter::EncodeSegments(level));
}

}  // namespace DataGen
