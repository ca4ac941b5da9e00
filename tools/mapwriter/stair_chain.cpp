/*
 * Builds chains of stair links as map objects and lays out a level that shows three of them. A
 * chain is one folder object and one link object per point, tied together by the parent number in
 * each link's header, so the folder has to be added before its links. The level starts from the
 * hero test level and gets a rope, a ladder and a bridge, after which the hero is put back as the
 * last object.
 */
#include "tools/mapwriter/stair_chain.hpp"

#include "game/objects/stair.hpp"
#include "game/objects/way_point.hpp"

namespace MapWriter {

namespace {

constexpr uint8_t kSortByKey = 3;

}  // namespace

uint16_t AddStairChain(Map& map, int32_t layer, const StairChain& chain)
{
    const uint16_t folderProto = AddProto(map, kTypeFolder);
    std::vector<Property> linkProto = Touched();
    if (!chain.image.empty())
        linkProto.push_back(String(PROP_IMAGE, chain.image));
    const uint16_t link = AddProto(map, kTypeStair, linkProto);
    const uint16_t folder = AddObject(map, folderProto, -1, 0, 0, 0, 0, {Byte(PROP_FOLDER_SORT, kSortByKey)});
    // Offsets of minus half the size centre the box on its point: a link of 16 gets -8 on both
    // axes.
    const float half = chain.linkSize / 2.0f;
    for (size_t i = 0; i < chain.points.size(); ++i) {
        AddObject(map, link, layer, chain.points[i][0], chain.points[i][1], chain.linkSize, chain.linkSize,
                  {Float(PROP_OFFSET_X, -half), Float(PROP_OFFSET_Y, -half), U32(PROP_WAY_POINT_INDEX, uint32_t(i)),
                   Byte(PROP_STAIR_STATIC, chain.isStatic ? 1 : 0), Byte(PROP_STAIR_SWINGING, chain.swinging ? 1 : 0)});
        // The last object is the link just added; its parent is the folder's number, counted from
        // 1.
        map.objects.back().header.parent = int16_t(folder);
    }
    return folder;
}

Map MakeHeroPathsLevel(const HeroPathsLayout& l)
{
    const HeroLevelLayout hero;
    Map map = MakeHeroTestLevel(hero);
    const int32_t player = 1;
    // The hero (the test level's last object) goes after the chains, so
    // that it is drawn in front of them.
    const Object heroObject = map.objects.back();
    map.objects.pop_back();

    StairChain rope;
    rope.swinging = true;
    rope.image = kRopeImage;
    for (int i = 0; i < l.ropeLinks; ++i)
        rope.points.push_back({l.ropeX, l.ropeTop + l.ropeLink * float(i)});
    AddStairChain(map, player, rope);

    StairChain ladder;
    ladder.isStatic = ladder.swinging = true;
    ladder.image = kLadderImage;
    const int rungs = 11;
    const float bottom = hero.floorY - 10.0f;
    for (int i = 0; i < rungs; ++i)
        ladder.points.push_back({l.ladderX, l.ladderTop + (bottom - l.ladderTop) * float(i) / float(rungs - 1)});
    // A ladder is static: each rung is drawn as its own sprite, touching
    // the next.
    ladder.linkSize = (bottom - l.ladderTop) / float(rungs - 1);
    AddStairChain(map, player, ladder);

    StairChain bridge;
    bridge.image = kRopeImage;
    const int planks = 9;
    // Nine planks span eight gaps: by default 400 / 8 = 50, so the last centre falls on
    // bridgeRight.
    const float plank = (l.bridgeRight - l.bridgeLeft) / float(planks - 1);
    for (int i = 0; i < planks; ++i)
        bridge.points.push_back({l.bridgeLeft + plank * float(i), l.bridgeY});
    AddStairChain(map, player, bridge);
    map.objects.push_back(heroObject);
    return map;
}

}  // namespace MapWriter
