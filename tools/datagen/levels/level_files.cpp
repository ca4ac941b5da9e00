// Writing a level into the data set.
#include "tools/datagen/levels/level_files.hpp"

#include "tools/mapwriter/ground_sprites.hpp"

namespace DataGen {

void AddLevelWithGround(GeneratorContext& ctx, const std::string& path, MapWriter::Map level)
{
    MapWriter::AddGroundSprites(level);
    ctx.files.Add(path + ".map", MapWriter::EncodeMap(level));
    ctx.files.Add(path + ".wrf", MapWriter::EncodeSegments(level));
}

}  // namespace DataGen
