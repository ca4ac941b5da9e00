#include "tools/datagen/content/world_map_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cmath>
#include <string>
#include <vector>
#include <typeinfo>
#include <utility>

#include "game/ui/dtm_database.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object.hpp"
#include "game/ui/sprite.hpp"
#include "game/ui/text.hpp"
#include "game/world/map_types.hpp"
#include "game/world/property_ids.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/datagen/datagen_test_support.hpp"
#include "tools/datagen/content/story_data.hpp"
#include "tools/datagen/levels/level_files.hpp"

namespace {

TEST(DataGenWorldMap, TheTokenIniIsExact)
{
    EXPECT_EQ(DataGen::BuildMapHeroIni(),
              "[idle]\r\nname=data\\objects\\map_hero\\idle\r\nframes=2\r\ntime=800\r\nsprx=-20\r\nspry=-44\r\n"
              "bbx=-20\r\nbby=-44\r\nbbxs=40\r\nbbys=48\r\n"
              "[move]\r\nname=data\\objects\\map_hero\\move\r\nframes=4\r\ntime=400\r\nsprx=-20\r\nspry=-44\r\n"
              "bbx=-20\r\nbby=-44\r\nbbxs=40\r\nbbys=48\r\n");
}

TEST(DataGenWorldMap, ThePointsLieOnTheLandLeftToRightInPlayOrder)
{
    const MapWriter::Map map = DataGen::MakeWorldMap();
    const float half = float(map.width) / 2.0f;
    for (int i = 0; i < DataGen::kSampleMapPoints; ++i) {
        const DataGen::MapPointSpec& p = DataGen::kSampleMapPointSpecs[i];
        EXPECT_GT(p.x, -half + 60.0f) << i;
        EXPECT_LT(p.x, half - 60.0f) << i;
        EXPECT_GT(p.y, -float(map.height) / 2.0f + 100.0f) << i;
        EXPECT_LT(p.y, float(map.height) / 2.0f - 100.0f) << i;
        if (i > 0) {
            const DataGen::MapPointSpec& q = DataGen::kSampleMapPointSpecs[i - 1];
            EXPECT_LT(q.stage * 100 + q.level, p.stage * 100 + p.level) << i;
            EXPECT_GE(p.x - q.x, 100.0f) << i;
        }
    }
    // The last point is the fifth stage's seventh level.
    EXPECT_EQ(DataGen::kSampleMapPointSpecs[DataGen::kSampleMapPoints - 1].stage, 4);
    EXPECT_EQ(DataGen::kSampleMapPointSpecs[DataGen::kSampleMapPoints - 1].level, 6);
}

// The trail the map draws runs through every point and covers the whole
// straight way between neighbours (the token's way), with the opaque middle
// of its patches: no point stands beside it and no stretch has a gap.
TEST(DataGenWorldMap, EveryPointSitsOnTheTrailThatLeadsToTheNext)
{
    const std::vector<DataGen::TrailPatch> trail = DataGen::WorldMapTrail();
    const float opaque = DataGen::kTrailPatch / 2.0f * 0.75f;
    auto covered = [&](float x, float y) {
        return std::any_of(trail.begin(), trail.end(), [&](const DataGen::TrailPatch& p) {
            return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) < opaque * opaque;
        });
    };
    for (int i = 0; i < DataGen::kSampleMapPoints; ++i) {
        const DataGen::MapPointSpec& p = DataGen::kSampleMapPointSpecs[i];
        EXPECT_TRUE(covered(p.x, p.y)) << "point " << i;
        if (i + 1 == DataGen::kSampleMapPoints)
            break;
        const DataGen::MapPointSpec& q = DataGen::kSampleMapPointSpecs[i + 1];
        const float length = std::hypot(q.x - p.x, q.y - p.y);
        for (float t = 0; t <= length; t += 1.0f)
            ASSERT_TRUE(covered(p.x + (q.x - p.x) * t / length, p.y + (q.y - p.y) * t / length))
                << "between points " << i << " and " << i + 1 << " at " << t;
    }
    // The map holds exactly these patches.
    const MapWriter::Map map = DataGen::MakeWorldMap();
    size_t patches = 0;
    for (const MapWriter::Object& object : map.objects) {
        for (const MapWriter::Property& property : map.protos[object.proto].properties) {
            const std::string value(property.value.begin(), property.value.end());
            patches += value.find("world_trail.png") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_EQ(patches, trail.size());
}

// The level loading screen shows the tip its point names: every one of
// them, and the first level's of a new game, has a text and a picture.
TEST(DataGenWorldMap, EveryTipAPointNamesHasItsTextAndPicture)
{
    TestSupport::TempDir dir;
    DataGen::GeneratorContext ctx;
    ctx.workFolder = dir.Path();
    DataGen::DtmWriter writer;
    ASSERT_TRUE(DataGen::AddStoryData(ctx, writer)) << ctx.error;
    ASSERT_TRUE(DataGenTest::OpenWrittenDatabase(writer, dir));
    std::vector<std::string> tips = {"tu_jump"};
    for (const DataGen::MapPointSpec& spec : DataGen::kSampleMapPointSpecs)
        tips.push_back(spec.tip);
    for (const std::string& tip : tips) {
        EXPECT_GT(GetDtmText(tip).size(), 20u) << tip;
        EXPECT_NE(ctx.files.Find("data/tutorial/" + tip + ".jpg"), nullptr) << tip;
    }
    // No tip promises a higher jump for a longer press: a jump is as high
    // however long the key is held.
    for (const std::string& tip : DataGen::TipKeys())
        EXPECT_EQ(GetDtmText(tip).find("longer"), std::string::npos) << tip;
    CloseResourceDatabase();
}

TEST(DataGenWorldMap, TheMapKeepsItsPointsInOneSortingFolder)
{
    const MapWriter::Map map = DataGen::MakeWorldMap();
    ASSERT_EQ(map.layers.size(), 3u);
    EXPECT_EQ(map.layers[0].name, "land");
    EXPECT_EQ(map.layers[2].name, "player");
    // A layer draws its objects grouped by image, in the order the images
    // come into view: the land's tiles, each its own picture, lie in a
    // layer of their own under the trail's, or a tile coming into view
    // would be drawn over the trail.
    std::set<std::string> tiles;
    for (const MapWriter::Object& object : map.objects) {
        const MapWriter::Proto& proto = map.protos[object.proto];
        if (proto.type != kTypePlain)
            continue;
        std::string image;
        for (const MapWriter::Property& property : proto.properties)
            if (property.id == PROP_IMAGE)
                image.assign(property.value.begin(), property.value.end());
        const bool land = image.find("world_land") != std::string::npos;
        EXPECT_EQ(object.layer, land ? 0 : 1) << image;
        if (land)
            tiles.insert(image);
    }
    // 27 columns of three tiles cover the map, each drawn for its place.
    EXPECT_EQ(tiles.size(), 81u);
    int points = 0;
    int16_t folder = 0;
    for (const MapWriter::Object& object : map.objects) {
        if (map.protos[object.proto].type != kTypeMapPoint)
            continue;
        ++points;
        EXPECT_EQ(object.layer, 2);
        EXPECT_NE(object.header.parent, 0);
        folder = object.header.parent;
    }
    EXPECT_EQ(points, DataGen::kSampleMapPoints);
    ASSERT_GT(folder, 0);
    const MapWriter::Object& holder = map.objects[size_t(folder - 1)];
    EXPECT_EQ(map.protos[holder.proto].type, kTypeFolder);
    const auto sortMode = std::find_if(holder.properties.begin(), holder.properties.end(),
                                       [](const MapWriter::Property& p) { return p.id == PROP_FOLDER_SORT; });
    ASSERT_NE(sortMode, holder.properties.end());
    EXPECT_EQ(sortMode->value, MapWriter::Bytes{3});
    // The bonus points, each priced (and only they): one in the first stage
    // for 5 stars and one in each of the last three, dearer stage by stage.
    std::vector<std::pair<int, int>> bonus;  // stage, cost
    for (const DataGen::MapPointSpec& spec : DataGen::kSampleMapPointSpecs) {
        EXPECT_EQ(spec.bonus, spec.starCost > 0) << spec.stage + 1 << "-" << spec.level + 1;
        if (spec.bonus)
            bonus.emplace_back(spec.stage, spec.starCost);
    }
    const std::vector<std::pair<int, int>> expected = {{0, 5}, {2, 15}, {3, 25}, {4, 35}};
    EXPECT_EQ(bonus, expected);
}

TEST(DataGenWorldMap, TreesHoldTheObjectsTheMapAndTheResultsLookFor)
{
    TestSupport::TempDir dir;
    DataGen::GeneratorContext ctx;
    ctx.workFolder = dir.Path();
    DataGen::DtmWriter writer;
    ASSERT_TRUE(DataGen::AddWorldMapData(ctx, writer)) << ctx.error;
    // The world's levels from their kept editor maps: the map's first bonus
    // point leads to one of them.
    ctx.levelsFolder = TestSupport::LevelsDir();
    ASSERT_TRUE(DataGen::AddEditorLevels(ctx)) << ctx.error;
    ASSERT_TRUE(DataGenTest::OpenWrittenDatabase(writer, dir));
    const char* const resultLines[] = {"txtScoresVal", "txtStarsVal", "txtMonstersVal", "txtSecretsVal", "txtTimeVal"};
    const std::pair<const char*, std::vector<DataGenTest::ExpectedObject>> trees[] = {
        {"mnMapMenu",
         {{"txtLevel0", &typeid(sText)},
          {"txtLevel1", &typeid(sText)},
          {"txt_scores", &typeid(sText)},
          {"txt_stars", &typeid(sText)},
          {"txtTips", &typeid(sText)},
          {"sprTips", &typeid(sSprite)},
          {"shopGlow0", &typeid(sSprite)},
          {"shopGlow1", &typeid(sSprite)},
          {"btnPlay", &typeid(sObjButton)},
          {"btnMenu", &typeid(sObjButton)},
          {"btnTrophy", &typeid(sObjButton)}}},
        {"dlgNotStar", {{"btnOk", &typeid(sObjButton)}}},
    };
    for (const auto& [tree, expects] : trees)
        DataGenTest::ExpectTreeObjects(tree, expects);
    std::vector<DataGenTest::ExpectedObject> results;
    for (const char* name : resultLines)
        results.push_back({name, &typeid(sText)});
    for (const char* name : {"btnReplay", "btnMenu", "btnNextLevel"})
        results.push_back({name, &typeid(sObjButton)});
    for (const char* tree : {"dlgLevelUp", "dlgBonusComplete"})
        DataGenTest::ExpectTreeObjects(tree, results, &typeid(sDialog));
    for (const char* key : {"map_stage", "map_level", "map_click_for_play", "map_not_available", "map_bonus_level",
                            "map_bonus_cost1", "map_bonus_cost2", "map_not_enought", "map1-1"})
        EXPECT_FALSE(GetDtmText(key).empty()) << key;
    // Every picture the map's protos name is in the set.
    const MapWriter::Map map = DataGen::MakeWorldMap();
    for (const MapWriter::Proto& proto : map.protos)
        for (const MapWriter::Property& property : proto.properties)
            if (property.id == PROP_IMAGE) {
                std::string path(property.value.begin(), property.value.end());
                path = path.substr(0, path.find('\0'));
                EXPECT_NE(ctx.files.Find(path), nullptr) << path;
            }
    for (const char* file : {"data/maps/map.map", "data/maps/map1-4.map", "data/objects/map_point/map_point.ini",
                             "data/objects/map_hero/map_hero.ini", "data/objects/map_point/full_star.png",
                             "data/objects/map_hero/move.png", "data/ui/stats_star.png"})
        EXPECT_NE(ctx.files.Find(file), nullptr) << file;
    CloseResourceDatabase();
}

}  // namespace
