// Elevators on the hero's test level: a straight trip with its sounds and
// the hero riding along, sinking under the hero, a vanishing plate, a trip
// along a curve through its folder's points, and the easing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/objects/elevator.hpp"
#include "tests/game/objects/platforms_fixture.hpp"
#include "tests/support/elevator_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

using PlatformsTest::PlatformLevel;

namespace {

using Strings = std::vector<std::string>;

MapWriter::HeroLevelLayout HeroAbove()
{
    MapWriter::HeroLevelLayout layout;
    layout.heroY = 170;  // just above an elevator lying on the floor
    return layout;
}

}  // namespace

TEST(Elevator, EaseInOutPowIsSymmetricAndLinearAtPowerOne)
{
    const struct {
        float t, p, expected;
    } cases[] = {{0.0f, 2.0f, 0.0f},   {0.25f, 2.0f, 0.125f}, {0.5f, 2.0f, 0.5f},
                 {0.75f, 2.0f, 0.875f}, {1.0f, 2.0f, 1.0f},   {0.3f, 1.0f, 0.3f},
                 // Either side of the switch between the halves, and a cube.
                 {0.45f, 2.0f, 0.405f}, {0.55f, 2.0f, 0.595f}, {0.6f, 2.0f, 0.68f},
                 {0.25f, 3.0f, 0.0625f}, {0.75f, 3.0f, 0.9375f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(EaseInOutPow(c.t, c.p), c.expected) << c.t << " " << c.p;
}

TEST(Elevator, AStraightTripCarriesTheHeroWithItsSoundsOnTime)
{
    PlatformLevel p(HeroAbove());
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), -48, 176, 96, 24,
              {MapWriter::Byte(PROP_ELEVATOR_WAIT_FOR_HERO, 1), MapWriter::I16(PROP_ELEVATOR_TRAVEL_X, 0),
               MapWriter::I16(PROP_ELEVATOR_TRAVEL_Y, -200), MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 2000),
               MapWriter::I32(PROP_ELEVATOR_END_WAIT, 1000)});
    p.Load();
    auto* elevator = p.Object<cElevator>(number);
    ASSERT_NE(elevator, nullptr);
    EXPECT_EQ(elevator->GetCollisionCategory(), 2);
    EXPECT_EQ(ElevatorOf(elevator).easePower, 100);
    // It stays active for 5 s after its route has left the view.
    EXPECT_EQ(elevator->GetOutOfRangeLimit(), 500);

    // It waits until the hero lands on it.
    p.Tick(3);
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_WAIT_HERO);
    EXPECT_FLOAT_EQ(elevator->GetY(), 176.0f);
    for (int i = 0; i < 100 && ElevatorOf(elevator).mode == ELEVATOR_WAIT_HERO; ++i)
        p.Tick();
    EXPECT_NEAR(p.level.Bottom(), 176.0f, 0.01f);
    EXPECT_EQ(ElevatorOf(elevator).waitForHero, 0);
    // With an end wait it waits at the start first, here for one tick.
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_WAIT_START);
    p.Tick();
    ASSERT_EQ(ElevatorOf(elevator).mode, ELEVATOR_TRAVEL);
    EXPECT_EQ(ElevatorOf(elevator).clock, 0u);
    EXPECT_TRUE(p.sound.Played().empty());

    std::vector<uint32_t> clocks;
    size_t heard = 0;
    while (ElevatorOf(elevator).mode == ELEVATOR_TRAVEL && ElevatorOf(elevator).direction == 0) {
        p.Tick();
        if (p.sound.Played().size() != heard) {
            heard = p.sound.Played().size();
            clocks.push_back(ElevatorOf(elevator).clock);
        }
        if (ElevatorOf(elevator).clock == 1000) {
            EXPECT_FLOAT_EQ(elevator->GetX() - elevator->GetSpawn().x, 0.0f);
            EXPECT_FLOAT_EQ(elevator->GetY() - elevator->GetSpawn().y, -100.0f);
            // The hero rides on top.
            EXPECT_NEAR(p.level.Bottom(), elevator->GetY(), 0.5f);
        }
    }
    EXPECT_EQ(p.sound.Played(), (Strings{"ELEVATOR_START", "ELEVATOR_FINISH"}));
    EXPECT_EQ(clocks, (std::vector<uint32_t>{10, 1500}));
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_WAIT_END);
    EXPECT_FLOAT_EQ(elevator->GetY(), 176.0f - 200.0f);
    EXPECT_NEAR(p.level.Bottom(), elevator->GetY(), 0.5f);
}

TEST(Elevator, AShortTripIsSilent)
{
    PlatformLevel p;
    p.Add(p.Proto(kTypeElevator), 300, 176, 96, 24,
          {MapWriter::I16(PROP_ELEVATOR_TRAVEL_X, 100), MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 400)});
    p.Load();
    p.Tick(100);
    EXPECT_TRUE(p.sound.Played().empty());
}

TEST(Elevator, TripsOfHalfASecondOrMoreAreHeard)
{
    const struct {
        int32_t travelTime;
        bool heard;
    } cases[] = {{490, false}, {500, true}, {510, true}};
    for (const auto& c : cases) {
        PlatformLevel p;
        const uint16_t number =
            p.Add(p.Proto(kTypeElevator), 300, 176, 96, 24,
                  {MapWriter::I16(PROP_ELEVATOR_TRAVEL_X, 100), MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, c.travelTime)});
        p.Load();
        auto* elevator = p.Object<cElevator>(number);
        ASSERT_NE(elevator, nullptr);
        for (int i = 0; i < 100 && ElevatorOf(elevator).direction == 0; ++i)
            p.Tick();
        ASSERT_EQ(ElevatorOf(elevator).direction, 1) << c.travelTime;
        Strings played = p.sound.Played();
        std::sort(played.begin(), played.end());
        EXPECT_EQ(played, c.heard ? (Strings{"ELEVATOR_FINISH", "ELEVATOR_START"}) : Strings{}) << c.travelTime;
    }
}

// A first delay holds an elevator that needs no hero at its start until
// its clock passes the delay (10 ms a tick): 300 ms take 31 ticks, and only
// the first trip waits for it.
TEST(Elevator, TheFirstDelayHoldsOnlyTheFirstTrip)
{
    PlatformLevel p;
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 176, 96, 24,
              {MapWriter::I16(PROP_ELEVATOR_TRAVEL_X, 100), MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 200),
               MapWriter::U32(PROP_ELEVATOR_FIRST_DELAY, 300)});
    p.Load();
    auto* elevator = p.Object<cElevator>(number);
    ASSERT_NE(elevator, nullptr);
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_WAIT_START);
    int ticks = 0;
    for (; ticks < 200 && ElevatorOf(elevator).mode == ELEVATOR_WAIT_START; ++ticks) {
        EXPECT_FLOAT_EQ(elevator->GetX(), 300.0f) << ticks;
        p.Tick();
    }
    EXPECT_EQ(ticks, 31);
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_TRAVEL);
    EXPECT_EQ(ElevatorOf(elevator).firstWaitPending, 0);
    // Back at the start after the round trip it leaves again within a tick
    // or two (no end wait), not after the delay.
    for (int i = 0; i < 400 && ElevatorOf(elevator).direction == 0; ++i)
        p.Tick();
    for (int i = 0; i < 400 && ElevatorOf(elevator).direction == 1; ++i)
        p.Tick();
    ASSERT_EQ(ElevatorOf(elevator).mode, ELEVATOR_WAIT_START);
    p.Tick(2);
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_TRAVEL) << "the delay is for the first trip only";
}

TEST(Elevator, ItSinksUnderTheHeroAndRisesWhenHeLeaves)
{
    PlatformLevel p(HeroAbove());
    // Travel time 0: it never leaves its start.
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), -48, 176, 96, 24,
              {MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 0), MapWriter::I16(PROP_ELEVATOR_SINK_DEPTH, 10),
               MapWriter::I32(PROP_ELEVATOR_SINK_TIME, 200)});
    p.Load();
    auto* elevator = p.Object<cElevator>(number);
    EXPECT_EQ(ElevatorOf(elevator).sinkTime, 20);
    // The hero lands while it spawns; on the way down the elevator follows
    // the eased curve of power 2.
    bool halfWay = false;
    for (int tick = 0; tick < kHeroSpawnTicks + 61; ++tick) {
        p.Tick();
        EXPECT_FLOAT_EQ(elevator->GetY(), 176.0f + 10.0f * EaseInOutPow(float(ElevatorOf(elevator).sinkCounter) / 20.0f, 2.0f))
            << ElevatorOf(elevator).sinkCounter;
        halfWay = halfWay || ElevatorOf(elevator).sinkCounter == 5;
    }
    EXPECT_TRUE(halfWay);
    EXPECT_EQ(ElevatorOf(elevator).sinkCounter, 20);
    EXPECT_FLOAT_EQ(elevator->GetY(), 186.0f);
    EXPECT_NEAR(p.level.Bottom(), 186.0f, 0.5f);
    // Without the hero the counter runs back down the eased curve.
    // (The contact of the tick before the move still counts once.)
    InstanceFields(p.Hero()).x = 600;
    p.Tick(5);
    EXPECT_EQ(ElevatorOf(elevator).sinkCounter, 16);
    EXPECT_FLOAT_EQ(elevator->GetY(), 176.0f + 10.0f * EaseInOutPow(16.0f / 20.0f, 2.0f));
    p.Tick(20);
    EXPECT_FLOAT_EQ(elevator->GetY(), 176.0f);
}

TEST(Elevator, AVanishingPlateNarrowsFadesAndComesBack)
{
    PlatformLevel p;
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 100, 64, 16,
              {MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 1000), MapWriter::I32(PROP_ELEVATOR_END_WAIT, 500),
               MapWriter::I16(PROP_ELEVATOR_GROW_X, -64), MapWriter::Byte(PROP_ELEVATOR_FADE, 1)});
    p.Load();
    auto* plate = p.Object<cElevator>(number);
    EXPECT_EQ(ElevatorOf(plate).mode, ELEVATOR_WAIT_START);  // an end wait waits first
    p.Tick();
    EXPECT_EQ(ElevatorOf(plate).mode, ELEVATOR_TRAVEL);
    EXPECT_EQ(p.sound.Played(), (Strings{"PLATE_FINISH"}));
    p.Tick(50);
    ASSERT_EQ(ElevatorOf(plate).clock, 500u);
    EXPECT_FLOAT_EQ(plate->GetWidth(), 32.0f);
    EXPECT_FLOAT_EQ(plate->GetOffsetX(), 16.0f);
    EXPECT_EQ(plate->GetCornerColor(0) >> 24, 128u);  // round(255 x 0.5)
    EXPECT_EQ(plate->GetCollisionCategory(), 2);
    // Solid while the alpha is above 16: 255 (1 - e) > 16 up to clock 930.
    p.Tick(43);
    EXPECT_EQ(plate->GetCollisionCategory(), 2);
    p.Tick();
    EXPECT_EQ(plate->GetCornerColor(0) >> 24, 15u);
    EXPECT_EQ(plate->GetCollisionCategory(), 0);
    p.Tick(7);
    EXPECT_EQ(ElevatorOf(plate).mode, ELEVATOR_WAIT_END);
    EXPECT_FLOAT_EQ(plate->GetWidth(), 0.0f);
    EXPECT_FLOAT_EQ(plate->GetX(), 300.0f);
    // After the end wait it comes back.
    p.Tick(51);
    EXPECT_EQ(ElevatorOf(plate).mode, ELEVATOR_TRAVEL);
    EXPECT_EQ(p.sound.Played(), (Strings{"PLATE_FINISH", "PLATE_START"}));
    p.Tick(101);
    EXPECT_EQ(ElevatorOf(plate).mode, ELEVATOR_WAIT_START);
    EXPECT_FLOAT_EQ(plate->GetWidth(), 64.0f);
    EXPECT_EQ(plate->GetCornerColor(3) >> 24, 255u);
    EXPECT_EQ(plate->GetCollisionCategory(), 2);
}

TEST(Elevator, AGrowingPlateStaysCentredOnBothAxes)
{
    // Wider by 32 and lower by 16 at the far end, growing linearly.
    PlatformLevel p;
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 100, 64, 24,
              {MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 1000), MapWriter::I32(PROP_ELEVATOR_END_WAIT, 500),
               MapWriter::I16(PROP_ELEVATOR_GROW_X, 32), MapWriter::I16(PROP_ELEVATOR_GROW_Y, -16)});
    p.Load();
    auto* plate = p.Object<cElevator>(number);
    ASSERT_NE(plate, nullptr);
    const float offsetX = plate->GetOffsetX(), offsetY = plate->GetOffsetY(), boxX = InstanceTestAccess::BoxX(*plate), boxY = InstanceTestAccess::BoxY(*plate);
    const float boxWidth = InstanceTestAccess::BoxWidth(*plate), boxHeight = InstanceTestAccess::BoxHeight(*plate);
    const struct {
        int ticks;  // after the one that starts the trip
        float g, h;
    } cases[] = {{50, 16, -8}, {25, 24, -12}, {30, 32, -16}};
    p.Tick();
    ASSERT_EQ(ElevatorOf(plate).mode, ELEVATOR_TRAVEL);
    for (const auto& c : cases) {
        p.Tick(c.ticks);
        EXPECT_FLOAT_EQ(plate->GetWidth(), 64 + c.g) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(plate->GetHeight(), 24 + c.h) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(InstanceTestAccess::BoxWidth(*plate), boxWidth + c.g) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(InstanceTestAccess::BoxHeight(*plate), boxHeight + c.h) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(plate->GetOffsetX(), offsetX - c.g / 2) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(plate->GetOffsetY(), offsetY - c.h / 2) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(InstanceTestAccess::BoxX(*plate), boxX - c.g / 2) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(InstanceTestAccess::BoxY(*plate), boxY - c.h / 2) << ElevatorOf(plate).clock;
        EXPECT_FLOAT_EQ(plate->GetX(), 300.0f);
        EXPECT_FLOAT_EQ(plate->GetY(), 100.0f);
    }
    EXPECT_EQ(ElevatorOf(plate).mode, ELEVATOR_WAIT_END);
}

TEST(Elevator, AFadingPlateStopsBeingSolidAtAlpha16OnItsWay)
{
    // A trip of 2550 ms: the alpha is 255 - clock / 10, exactly 16 at 2390.
    PlatformLevel p;
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 100, 64, 16,
              {MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 2550), MapWriter::I32(PROP_ELEVATOR_END_WAIT, 500),
               MapWriter::I16(PROP_ELEVATOR_GROW_X, -64), MapWriter::Byte(PROP_ELEVATOR_FADE, 1)});
    p.Load();
    auto* plate = p.Object<cElevator>(number);
    p.Tick();
    ASSERT_EQ(ElevatorOf(plate).mode, ELEVATOR_TRAVEL);
    p.Tick(238);
    ASSERT_EQ(ElevatorOf(plate).clock, 2380u);
    EXPECT_EQ(plate->GetCornerColor(0) >> 24, 17u);
    EXPECT_EQ(plate->GetCollisionCategory(), 2);
    p.Tick();
    EXPECT_EQ(plate->GetCornerColor(0) >> 24, 16u);
    EXPECT_EQ(plate->GetCollisionCategory(), 0);
}

TEST(Elevator, AFollowPathElevatorRunsThroughItsFoldersPointsAndFacesItsWay)
{
    PlatformLevel p;
    const uint16_t folder = p.Folder();
    const uint16_t point = p.Proto(kTypeWayPoint);
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 0, 64, 16,
              {MapWriter::Byte(PROP_ELEVATOR_FOLLOW_PATH, 1), MapWriter::Byte(PROP_ELEVATOR_FACE_MOTION, 1),
               MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 1000), MapWriter::I32(PROP_ELEVATOR_END_WAIT, 500)},
              folder);
    const vec2 points[4] = {{0, 0}, {-100, -50}, {-200, 0}, {-250, -120}};
    for (int i = 1; i < 4; ++i)
        p.Add(point, 300 + points[i].x, points[i].y, 8, 8, {}, folder);
    p.Load();
    auto* elevator = p.Object<cElevator>(number);
    ASSERT_TRUE(elevator->HasPath());
    EXPECT_FLOAT_EQ(elevator->FarEnd().x, -250.0f);
    EXPECT_FLOAT_EQ(elevator->FarEnd().y, -120.0f);
    // Linear easing: at clock 500 the parameter is 1.5, half way between
    // the second and third point: (-P0 + 9 P1 + 9 P2 - P3) / 16.
    p.Tick(51);
    ASSERT_EQ(ElevatorOf(elevator).mode, ELEVATOR_TRAVEL);
    ASSERT_EQ(ElevatorOf(elevator).clock, 500u);
    const auto mid = [&](float vec2::*axis) {
        return (-(points[0].*axis) + 9 * (points[1].*axis) + 9 * (points[2].*axis) - (points[3].*axis)) / 16.0f;
    };
    EXPECT_NEAR(elevator->GetX() - 300.0f, mid(&vec2::x), 1e-3f);
    EXPECT_NEAR(elevator->GetY(), mid(&vec2::y), 1e-3f);
    EXPECT_TRUE(elevator->GetProtoCopy().flags & PROTO_FLIP_X);
    p.Tick(51);
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_WAIT_END);
    EXPECT_FLOAT_EQ(elevator->GetX(), 50.0f);
    EXPECT_FLOAT_EQ(elevator->GetY(), -120.0f);
    // Standing still keeps the facing; on the way back it turns.
    EXPECT_TRUE(elevator->GetProtoCopy().flags & PROTO_FLIP_X);
    p.Tick(60);
    EXPECT_FALSE(elevator->GetProtoCopy().flags & PROTO_FLIP_X);
}

TEST(Elevator, EvenASlowMotionTurnsItsFacing)
{
    // Half a pixel a tick to the left, a wait, and back.
    PlatformLevel p;
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 100, 64, 16,
              {MapWriter::Byte(PROP_ELEVATOR_FACE_MOTION, 1), MapWriter::I16(PROP_ELEVATOR_TRAVEL_X, -50),
               MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 1000), MapWriter::I32(PROP_ELEVATOR_END_WAIT, 300)});
    p.Load();
    auto* elevator = p.Object<cElevator>(number);
    ASSERT_NE(elevator, nullptr);
    EXPECT_FALSE(elevator->GetProtoCopy().flags & PROTO_FLIP_X);
    p.Tick(32);  // the wait at the start and a few ticks of the trip
    ASSERT_EQ(ElevatorOf(elevator).mode, ELEVATOR_TRAVEL);
    EXPECT_FLOAT_EQ(elevator->velocity.x, -0.5f);
    EXPECT_TRUE(elevator->GetProtoCopy().flags & PROTO_FLIP_X);
    p.Tick(100);
    ASSERT_EQ(ElevatorOf(elevator).mode, ELEVATOR_WAIT_END);
    EXPECT_TRUE(elevator->GetProtoCopy().flags & PROTO_FLIP_X);
    p.Tick(40);
    ASSERT_EQ(ElevatorOf(elevator).mode, ELEVATOR_TRAVEL);
    EXPECT_FLOAT_EQ(elevator->velocity.x, 0.5f);
    EXPECT_FALSE(elevator->GetProtoCopy().flags & PROTO_FLIP_X);
}

TEST(Elevator, WithTooFewPointsItTravelsStraight)
{
    PlatformLevel p;
    const uint16_t folder = p.Folder();
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 0, 64, 16,
              {MapWriter::Byte(PROP_ELEVATOR_FOLLOW_PATH, 1), MapWriter::I16(PROP_ELEVATOR_TRAVEL_X, 40),
               MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 100)},
              folder);
    p.Add(p.Proto(kTypeWayPoint), 200, 0, 8, 8, {}, folder);
    p.Load();
    auto* elevator = p.Object<cElevator>(number);
    EXPECT_FALSE(elevator->HasPath());
    p.Tick(12);
    EXPECT_FLOAT_EQ(elevator->GetX(), 340.0f);
}

TEST(Elevator, ResetPutsItBackWholeAtTheStart)
{
    PlatformLevel p;
    const uint16_t number =
        p.Add(p.Proto(kTypeElevator), 300, 100, 64, 16,
              {MapWriter::I32(PROP_ELEVATOR_TRAVEL_TIME, 1000), MapWriter::I16(PROP_ELEVATOR_TRAVEL_Y, -100),
               MapWriter::I16(PROP_ELEVATOR_GROW_X, 32), MapWriter::Byte(PROP_ELEVATOR_FADE, 1)});
    p.Load();
    auto* elevator = p.Object<cElevator>(number);
    p.Tick(60);
    EXPECT_NE(elevator->GetY(), 100.0f);
    elevator->Reset();
    EXPECT_FLOAT_EQ(elevator->GetY(), 100.0f);
    EXPECT_FLOAT_EQ(elevator->GetWidth(), 64.0f);
    EXPECT_EQ(elevator->GetCornerColor(1) >> 24, 255u);
    EXPECT_EQ(ElevatorOf(elevator).mode, ELEVATOR_TRAVEL);
    EXPECT_EQ(ElevatorOf(elevator).clock, 0u);
    // The route keeps it in range while any part of it is in view.
    vec2 min, max;
    elevator->GetBounds(min, max);
    EXPECT_FLOAT_EQ(min.y, 0.0f);
    EXPECT_FLOAT_EQ(max.y, 116.0f);
}
