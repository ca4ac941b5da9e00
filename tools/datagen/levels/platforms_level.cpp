// The platforms' test level.
#include "tools/datagen/levels/platforms_level.hpp"

#include "game/world/collision_grid.hpp"
#include "tools/datagen/content/platforms_data.hpp"
#include "tools/datagen/levels/level_files.hpp"

namespace DataGen {

namespace {

// The level's edges of a rectangle that the hero meets: top, left and
// right, switchable.
void AddEdges(MapWriter::Map& map, float left, float top, float w, float h, bool sides, int32_t& tag)
{
    const uint8_t flags = SEGMENT_SOLID | SEGMENT_SWITCHABLE;
    map.segments.push_back({left, top, left + w, top, tag++, flags, 0});
    if (sides) {
        map.segments.push_back({left, top + h, left, top, tag++, flags, 0});
        map.segments.push_back({left + w, top, left + w, top + h, tag++, flags, 0});
    }
}

}  // namespace

MapWriter::Map MakePlatformsLevel(const PlatformsLevelLayout& l)
{
    using namespace MapWriter;
    LevelStart start = StartLevel(4000, 1200, LevelLayers::kBackAndPlayer);
    Map& map = start.map;
    const int32_t player = start.player;

    const auto image = [](const char* name) { return String(PROP_IMAGE, kPlatformsFolder + name + ".png"); };
    const uint16_t hero = AddProto(map, kTypeHero, Touched());
    const uint16_t folder = AddProto(map, kTypeFolder);
    const uint16_t surface =
        AddProto(map, kTypeDestroySurface, Updated({image("wall"), Byte(PROP_OBJECT_FLAG, 1), Byte(PROP_SWITCHABLE_EDGES, 1)}));
    const uint16_t plate = AddProto(map, kTypeFallSurface, Updated({image("plate"), Byte(PROP_SWITCHABLE_EDGES, 1)}));
    const uint16_t elevator = AddProto(map, kTypeElevator, Updated({image("elevator")}));
    const uint16_t wayPoint = AddProto(map, kTypeWayPoint);
    // Pads meet the hero with their whole box.
    const uint16_t pad = AddProto(map, kTypeJumpad, Touched());
    const uint16_t padBack = AddProto(map, kTypeJumpadBack, Updated({String(PROP_IMAGE, kJumpadFolder + "back.png")}));
    int32_t tag = 100;

    AddObject(map, hero, player, l.heroX, l.heroY, 40, 60);

    const uint16_t wall = AddObject(map, folder, -1, 0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        const float top = l.wallTop + 64.0f * float(i);
        AddObject(map, surface, player, l.wallX, top, 64, 64);
        map.objects.back().header.parent = int16_t(wall);
        AddEdges(map, l.wallX, top, 64, 64, true, tag);
    }

    AddObject(map, plate, player, l.plateX, l.plateY, 96, 24, {I16(126, 300), I16(127, 200), U32(137, 1000)});
    AddEdges(map, l.plateX, l.plateY, 96, 24, false, tag);

    AddObject(map, elevator, player, l.elevatorX, l.elevatorY, 96, 24,
              {I16(54, 0), I16(55, -200), I32(56, 2000), I32(61, 1000), I16(58, 6), I32(59, 200)});

    const uint16_t route = AddObject(map, folder, -1, 0, 0, 0, 0);
    AddObject(map, elevator, player, l.pathElevatorX, l.pathElevatorY, 96, 24,
              {Byte(65, 1), I32(56, 3000), I32(61, 800), I16(60, 200), Byte(66, 1)});
    map.objects.back().header.parent = int16_t(route);
    const float points[3][2] = {{120, -80}, {240, -40}, {300, -160}};
    for (const auto& p : points) {
        AddObject(map, wayPoint, player, l.pathElevatorX + p[0], l.pathElevatorY + p[1], 8, 8);
        map.objects.back().header.parent = int16_t(route);
    }

    AddObject(map, elevator, player, l.vanishingX, l.vanishingY, 96, 24,
              {I32(56, 1000), I32(61, 1500), I16(62, -96), Byte(64, 1)});

    // Kinds 0 (a ground pad), 10 (a sphere), 3 (one that bursts) and, with
    // a backdrop, 14 (a turning pad).
    const uint8_t kinds[3] = {0, 10, 3};
    for (int i = 0; i < 3; ++i)
        AddObject(map, pad, player, l.padsX + l.padStep * float(i), l.floorY - 32.0f, 64, 32,
                  {Byte(70, kinds[i]), I16(102, 0), I16(103, -1200), I16(67, 0), I16(68, -900), U16(69, 300)});
    const uint16_t turning = AddObject(map, folder, -1, 0, 0, 0, 0);
    const float turnX = l.padsX + l.padStep * 3.0f, turnY = l.floorY - 120.0f;
    AddObject(map, padBack, player, turnX, turnY, 64, 32);
    map.objects.back().header.parent = int16_t(turning);
    AddObject(map, pad, player, turnX, turnY, 64, 32,
              {Byte(70, 14), I16(103, -1000), U16(69, 300), U16(136, 150)});
    map.objects.back().header.parent = int16_t(turning);

    const float half = float(map.width) / 2.0f;
    map.segments.push_back({-half, l.floorY, half, l.floorY, 0, SEGMENT_SOLID, 0});
    return start.map;
}

bool AddPlatformsLevel(GeneratorContext& ctx)
{
    AddLevelWithGround(ctx, "data/maps/platforms", MakePlatformsLevel());
    return true;
}

}  // namespace DataGen
