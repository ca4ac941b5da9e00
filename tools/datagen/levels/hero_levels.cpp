// The hero's test levels.
#include "tools/datagen/levels/hero_levels.hpp"

#include "tools/datagen/levels/level_files.hpp"
#include "tools/mapwriter/hero_level.hpp"
#include "tools/mapwriter/stair_chain.hpp"

namespace DataGen {

bool AddHeroLevels(GeneratorContext& ctx)
{
    // The test level keeps its own tiles: no drawn ground.
    const MapWriter::Map level = MapWriter::MakeHeroTestLevel();
    ctx.files.Add("data/maps/hero_test.map", MapWriter::EncodeMap(level));
    ctx.files.Add("data/maps/hero_test.wrf", MapWriter::EncodeSegments(level));
    AddLevelWithGround(ctx, "data/maps/hero_paths", MapWriter::MakeHeroPathsLevel());
    return true;
}

}  // namespace DataGen
