// The sample data of the world map and the level results: the map
// "data/maps/map.map" with a folder of the level points of five stages (a
// bonus level for 5 stars in the first, and one in each of the last three
// for 15, 25 and 35) and a layer "player", the points' and the token's INI files
// and images, the trees "mnMapMenu", "dlgLevelUp", "dlgBonusComplete" and
// "dlgNotStar" with their texts and the star image "stats-star".
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

// One level point of the sample map.
struct MapPointSpec {
    int stage, level;  // from 0
    float x, y;
    int starCost;
    bool bonus;
    const char* tip;
};
constexpr int kSampleMapPoints = 39;
extern const MapPointSpec kSampleMapPointSpecs[kSampleMapPoints];

// The trail between the points: round patches of kTrailPatch x kTrailPatch
// centred on these places, at most kTrailSpacing apart along the straight
// line from each point to the next (the token's way), the first and last on
// the points themselves.
struct TrailPatch {
    float x, y;
};
constexpr int kTrailPatch = 28;
constexpr float kTrailSpacing = 12.0f;
std::vector<TrailPatch> WorldMapTrail();

// The world map: the land's tiles in the layer "land", the trail in the
// layer "back", the points in a folder sorting by stage and level in the
// layer "player".
MapWriter::Map MakeWorldMap();
// "map_point.ini": the eight looks of a point.
std::string BuildMapPointIni();
// "map_hero.ini": the token's "idle" and "move".
std::string BuildMapHeroIni();

// Adds all of it to the files and the database; false with ctx.error when
// the land's pictures cannot be written.
bool AddWorldMapData(GeneratorContext& ctx, DtmWriter& writer);

}  // namespace DataGen
