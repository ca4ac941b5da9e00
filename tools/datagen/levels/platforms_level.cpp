// The platforms' test level.
#include "tools/datagen/levels/platforms_level.hpp"

#include "game/objects/elevator.hpp"
#include "game/objects/fall_surface.hpp"
#include "game/objects/jumpad.hpp"
#include "game/world/collision_grid.hpp"
#include "tools/datagen/content/platforms_data.hpp"
#include "tools/datagen/levels/level_files.hpp"

namespace DataGen {

namespace {

// The level's edges of a rectangle that the hero meets: top, left and
// right, switchable.
void AddEdges(MapWriter::Map& map, float left, float top, float w, float h, bool sides, int32_t& tag)
{
    // Every edge takes its own tag, and the counter is a reference, so the caller's value moves on
    // by three with sides and by one without.
    const uint8_t flags = SEGMENT_SOLID | SEGMENT_SWITCHABLE;
    map.segments.push_back({left, top, left + w, top, tag++, flags, 0});
    if (sides) {
        // The left side runs upwards and the right side downwards, so with the top they go one way
        // round the rectangle. Keep these directions when changing an edge; the underside gets
        // none.
        map.segments.push_back({left, top + h, left, top, tag++, flags, 0});
        map.segments.push_back({left + w, top, left + w, top + h, tag++, flags, 0});
    }
}

}  // namespace

// Registers the prototypes, places the objects from left to right and adds the floor last. The
// breakable tiles and the falling plate also get segments of their own through AddEdges, placed
// from the same coordinates as the object; a change to one must be made to the other.
MapWriter::Map MakePlatformsLevel(const PlatformsLevelLayout& l)
{
    using namespace MapWriter;
    LevelStart start = StartLevel(4000, 1200, LevelLayers::kBackAndPlayer);
    Map& map = start.map;
    const int32_t player = start.player;

    // Builds the image property from a bare name, so "plate" becomes kPlatformsFolder followed by
    // "plate.png".
    const auto image = [](const char* name) { return String(PROP_IMAGE, kPlatformsFolder + name + ".png"); };
    const uint16_t hero = AddProto(map, kTypeHero, Touched());
    const uint16_t folder = AddProto(map, kTypeFolder);
    // PROP_SWITCHABLE_EDGES goes with the switchable segments that AddEdges lays for this type and
    // for the plate. The elevators have neither.
    const uint16_t surface =
        AddProto(map, kTypeDestroySurface, Updated({image("wall"), Byte(PROP_OBJECT_FLAG, 1), Byte(PROP_SWITCHABLE_EDGES, 1)}));
    const uint16_t plate = AddProto(map, kTypeFallSurface, Updated({image("plate"), Byte(PROP_SWITCHABLE_EDGES, 1)}));
    const uint16_t elevator = AddProto(map, kTypeElevator, Updated({image("elevator")}));
    const uint16_t wayPoint = AddProto(map, kTypeWayPoint);
    // Pads meet the hero with their whole box.
    const uint16_t pad = AddProto(map, kTypeJumpad, Touched());
    const uint16_t padBack = AddProto(map, kTypeJumpadBack, Updated({String(PROP_IMAGE, kJumpadFolder + "back.png")}));
    // Tags for the switchable edges start at 100, away from the floor's tag 0. The two tiles take
    // 100 to 105 and the plate 106.
    int32_t tag = 100;

    AddObject(map, hero, player, l.heroX, l.heroY, 40, 60);

    const uint16_t wall = AddObject(map, folder, -1, 0, 0, 0, 0);
    // With the default wallTop of 272 the tiles start at 272 and 336, and the lower one ends at
    // 400, on the floor. Each has its own three edges, including a top for the lower tile under
    // the upper one.
    for (int i = 0; i < 2; ++i) {
        const float top = l.wallTop + 64.0f * float(i);
        AddObject(map, surface, player, l.wallX, top, 64, 64);
        map.objects.back().header.parent = int16_t(wall);
        AddEdges(map, l.wallX, top, 64, 64, true, tag);
    }

    AddObject(map, plate, player, l.plateX, l.plateY, 96, 24,
              {I16(PROP_FALL_SURFACE_SHAKE_AMPLITUDE_X, 300), I16(PROP_FALL_SURFACE_SHAKE_AMPLITUDE_Y, 200),
               U32(PROP_FALL_SURFACE_SHAKE_TIME, 1000)});
    // Only the top is laid, so the height of 24 has no effect here.
    AddEdges(map, l.plateX, l.plateY, 96, 24, false, tag);

    // y grows downwards, so a travel of -200 goes up: from 376 to 176 with the default layout.
    AddObject(map, elevator, player, l.elevatorX, l.elevatorY, 96, 24,
              {I16(PROP_ELEVATOR_TRAVEL_X, 0), I16(PROP_ELEVATOR_TRAVEL_Y, -200), I32(PROP_ELEVATOR_TRAVEL_TIME, 2000),
               I32(PROP_ELEVATOR_END_WAIT, 1000), I16(PROP_ELEVATOR_SINK_DEPTH, 6), I32(PROP_ELEVATOR_SINK_TIME, 200)});

    // The folder ties the route together: no property of the elevator names its way points, so the
    // shared parent is the only link set here. A way point left out of it would not belong to this
    // route.
    const uint16_t route = AddObject(map, folder, -1, 0, 0, 0, 0);
    AddObject(
        map, elevator, player, l.pathElevatorX, l.pathElevatorY, 96, 24,
        {Byte(PROP_ELEVATOR_FOLLOW_PATH, 1), I32(PROP_ELEVATOR_TRAVEL_TIME, 3000), I32(PROP_ELEVATOR_END_WAIT, 800),
         I16(PROP_ELEVATOR_EASE_POWER, 200), Byte(PROP_ELEVATOR_FACE_MOTION, 1)});
    map.objects.back().header.parent = int16_t(route);
    // Offsets from the elevator's own start, not from the previous point. From (-650, 300) they
    // give (-530, 220), (-410, 260) and (-350, 140).
    const float points[3][2] = {{120, -80}, {240, -40}, {300, -160}};
    for (const auto& p : points) {
        AddObject(map, wayPoint, player, l.pathElevatorX + p[0], l.pathElevatorY + p[1], 8, 8);
        map.objects.back().header.parent = int16_t(route);
    }

    // The growth of -96 is the plate's whole width, so the two numbers have to change together.
    AddObject(map, elevator, player, l.vanishingX, l.vanishingY, 96, 24,
              {I32(PROP_ELEVATOR_TRAVEL_TIME, 1000), I32(PROP_ELEVATOR_END_WAIT, 1500), I16(PROP_ELEVATOR_GROW_X, -96),
               Byte(PROP_ELEVATOR_FADE, 1)});

    // Kinds 0 (a ground pad), 10 (a sphere), 3 (one that bursts) and, with
    // a backdrop, 14 (a turning pad).
    const uint8_t kinds[3] = {0, 10, 3};
    // Default pads start at x = 200, 500 and 800. Their height of 32 equals the offset above the
    // floor, so the boxes end on it.
    for (int i = 0; i < 3; ++i)
        AddObject(map, pad, player, l.padsX + l.padStep * float(i), l.floorY - 32.0f, 64, 32,
                  {Byte(PROP_JUMPAD_KIND, kinds[i]), I16(PROP_JUMPAD_BOOST_X, 0), I16(PROP_JUMPAD_BOOST_Y, -1200),
                   I16(PROP_JUMPAD_KICK_X, 0), I16(PROP_JUMPAD_KICK_Y, -900), U16(PROP_JUMPAD_BOOST_DURATION, 300)});
    const uint16_t turning = AddObject(map, folder, -1, 0, 0, 0, 0);
    // Continues the row as its fourth place, x = 1100, but raised: from 280 to 312 with the floor
    // at 400.
    const float turnX = l.padsX + l.padStep * 3.0f, turnY = l.floorY - 120.0f;
    // The backdrop and the pad are two objects with the same position and box, so both use turnX
    // and turnY.
    AddObject(map, padBack, player, turnX, turnY, 64, 32);
    map.objects.back().header.parent = int16_t(turning);
    AddObject(map, pad, player, turnX, turnY, 64, 32,
              {Byte(PROP_JUMPAD_KIND, 14), I16(PROP_JUMPAD_BOOST_Y, -1000), U16(PROP_JUMPAD_BOOST_DURATION, 300),
               U16(PROP_JUMPAD_TURN_SPEED, 150)});
    map.objects.back().header.parent = int16_t(turning);

    const float half = float(map.width) / 2.0f;
    // The floor is solid but not switchable, unlike the edges above.
    map.segments.push_back({-half, l.floorY, half, l.floorY, 0, SEGMENT_SOLID, 0});
    return start.map;
}

bool AddPlatformsLevel(GeneratorContext& ctx)
{
    AddLevelWithGround(ctx, "data/maps/platforms", MakePlatformsLevel());
    return true;
}

}  // namespace DataGen
