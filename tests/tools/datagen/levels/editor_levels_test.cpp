#include "tools/datagen/levels/level_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/levels/composed_levels.hpp"
#include "tools/datagen/levels/stage_end_levels.hpp"
#include "tools/mapwriter/map_vocabulary.hpp"

namespace {

// The world-map levels the generator's code makes.
DataGen::GeneratorContext LevelsByCode()
{
    DataGen::GeneratorContext ctx;
    EXPECT_TRUE(DataGen::AddComposedLevels(ctx));
    return ctx;
}

// Every level the composer makes, those designed in their editor maps too
// (the data set leaves them out): the round trip covers all of its pieces
// however few levels the data set still takes from it.
DataGen::GeneratorContext EveryComposedLevel()
{
    DataGen::GeneratorContext ctx;
    for (int stage = 1; stage < DataGen::kStageCount; ++stage)
        for (int level = stage == 1 ? 1 : 0; level < DataGen::kStageLevelCounts[stage]; ++level)
            DataGen::AddLevelWithGround(
                ctx, "data/maps/map" + std::to_string(stage + 1) + "-" + std::to_string(level + 1),
                DataGen::ComposeLevel(stage, level), stage);
    return ctx;
}

}  // namespace

TEST(DataGenEditorLevels, EveryLevelTheCodeMakesComesBackFromItsEditorMapByteForByte)
{
    const DataGen::GeneratorContext made = EveryComposedLevel();
    TestSupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(DataGen::ExportWorldLevels(made, dir.Path(), &error)) << error;
    DataGen::GeneratorContext read;
    read.levelsFolder = dir.Path();
    ASSERT_TRUE(DataGen::AddEditorLevels(read)) << read.error;
    EXPECT_EQ(read.files.Files(), made.files.Files());
    // The composer's levels of the last four stages, two files a level.
    EXPECT_GE(made.files.Files().size(), 2u * 30u);
}

TEST(DataGenEditorLevels, TheKeptMapsAreTheLevelsTheCodeMadeAndTheirObjectTypesAreCurrent)
{
    const DataGen::GeneratorContext made = LevelsByCode();
    DataGen::GeneratorContext kept;
    kept.levelsFolder = TestSupport::LevelsDir();
    ASSERT_TRUE(DataGen::AddEditorLevels(kept)) << kept.error;
    // Each kept map that the code also makes converts to the same files.
    for (const auto& [path, bytes] : kept.files.Files()) {
        EXPECT_TRUE(DataGen::IsWorldLevelPath(path.substr(0, path.size() - 4))) << path;
        auto it = made.files.Files().find(path);
        if (it != made.files.Files().end()) {
            EXPECT_EQ(bytes, it->second) << path;
        }
    }
    // Each composed level is either still the code's or designed in its
    // kept map alone: none is left out of the world.
    for (int stage = 1; stage < DataGen::kStageCount; ++stage)
        for (int level = stage == 1 ? 1 : 0; level < DataGen::kStageLevelCounts[stage]; ++level) {
            const std::string path =
                "data/maps/map" + std::to_string(stage + 1) + "-" + std::to_string(level + 1) + ".map";
            const bool byCode = made.files.Files().count(path) != 0;
            EXPECT_NE(byCode, DataGen::IsDesignedInEditor(stage, level)) << path;
            if (!byCode) {
                EXPECT_EQ(kept.files.Files().count(path), 1u) << path;
            }
        }
    // The editor's object types file kept beside the maps is the one the
    // vocabulary makes.
    std::ifstream file(std::string(TestSupport::LevelsDir()) + "/objecttypes.xml", std::ios::binary);
    const std::string types((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(types, MapWriter::ObjectTypesXml());
}

TEST(DataGenEditorLevels, AFaultyMapStopsTheDataBuildWithItsName)
{
    TestSupport::TempDir dir;
    dir.Write("map9-1.tmx", "<map orientation=\"orthogonal\"><properties/></map>");
    DataGen::GeneratorContext ctx;
    ctx.levelsFolder = dir.Path();
    EXPECT_FALSE(DataGen::AddEditorLevels(ctx));
    EXPECT_EQ(ctx.error.rfind("map9-1.tmx: ", 0), 0u) << ctx.error;
    EXPECT_TRUE(ctx.files.Files().empty());
}
