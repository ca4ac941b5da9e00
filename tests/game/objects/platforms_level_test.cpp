// The generated platforms level: every platform is made from its map
// record, finds its data and runs.
#include <string>

#include "game/objects/destroy_surface.hpp"
#include "game/objects/elevator.hpp"
#include "game/objects/fall_surface.hpp"
#include "game/objects/jumpad.hpp"
#include "game/objects/jumpad_back.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/elevator_test_access.hpp"
#include "tests/support/jumpad_test_access.hpp"
#include "tests/support/surface_test_access.hpp"
#include "tests/support/world_draw.hpp"

using ObjectsTest::LevelFixture;

namespace {

// The numbers of the level's objects (1-based, in map order).
enum PlatformObject : uint32_t {
    // The gaps are objects the test does not look up. Object() takes one off each number to index
    // the world's object list, so a record inserted into the map shifts every number behind it.
    WALL_FIRST = 3,
    WALL_SECOND = 4,
    PLATE = 5,
    ELEVATOR = 6,
    PATH_ELEVATOR = 8,
    VANISHING = 12,
    GROUND_PAD = 13,
    SPHERE_PAD = 14,
    BURSTING_PAD = 15,
    BACKDROP = 17,
    TURNING_PAD = 18,
};

}  // namespace

TEST_F(LevelFixture, TheGeneratedPlatformsLevelRuns)
{
    Load(std::string(TestSupport::GameDataDir()) + "/data/maps/platforms.map");
    ASSERT_NE(Hero(), nullptr);
    context.GetCamera().SetSnap(true);
    // The first tick puts the hero on its spawn position, so a MoveTo before it would be lost.
    Tick();

    for (uint32_t n : {WALL_FIRST, WALL_SECOND}) {
        auto* surface = Object<cDestroySurface>(n);
        ASSERT_NE(surface, nullptr) << n;
        EXPECT_NE(SurfaceOf(surface).crackImage, nullptr);
        // Its left edge is terrain it owns.
        EXPECT_EQ(FindSegmentOwner(surface->GetX(), surface->GetY() + 64, surface->GetX(), surface->GetY(), context.GetWorld()), surface);
    }
    ASSERT_NE(Object<cFallSurface>(PLATE), nullptr);
    // Milliseconds, which is 100 ticks of 10 ms.
    EXPECT_EQ(PlateOf(Object<cFallSurface>(PLATE)).shakeTime, 1000u);
    ASSERT_NE(Object<cElevator>(PATH_ELEVATOR), nullptr);
    EXPECT_TRUE(Object<cElevator>(PATH_ELEVATOR)->HasPath());
    EXPECT_EQ(ElevatorOf(Object<cElevator>(VANISHING)).fade, 1);
    // Paired by index with the pads below, for example the sphere pad with kind 10.
    const uint8_t kinds[4] = {0, 10, 3, 14};
    const uint32_t pads[4] = {GROUND_PAD, SPHERE_PAD, BURSTING_PAD, TURNING_PAD};
    for (int i = 0; i < 4; ++i) {
        auto* pad = Object<cJumpad>(pads[i]);
        ASSERT_NE(pad, nullptr) << i;
        EXPECT_EQ(JumpadOf(pad).kind, kinds[i]);
        ASSERT_NE(JumpadOf(pad).preset, nullptr) << i;
        EXPECT_NE(JumpadOf(pad).preset->idle.image, nullptr) << i;
    }
    ASSERT_NE(Object<cJumpadBack>(BACKDROP), nullptr);

    // The straight elevator runs while the view is on it.
    cElevator* elevator = Object<cElevator>(ELEVATOR);
    context.GetCamera().SetSnap(true);
    Hero()->MoveTo(elevator->GetX(), 0);
    // 1100 ms of play time. Up is negative y, so the check below asks for a rise of more than 50
    // pixels from the spawn position.
    Tick(110);
    EXPECT_LT(elevator->GetY(), elevator->GetSpawn().y - 50.0f);
    // The turning pad turns its backdrop with it.
    Hero()->MoveTo(Object<cJumpad>(TURNING_PAD)->GetX(), Object<cJumpad>(TURNING_PAD)->GetY());
    Tick(20);
    // Checked before the comparison below, which two objects still at rotation 0 would also pass.
    EXPECT_NE(Object<cJumpad>(TURNING_PAD)->GetRotation(), 0.0f);
    EXPECT_EQ(Object<cJumpadBack>(BACKDROP)->GetRotation(), Object<cJumpad>(TURNING_PAD)->GetRotation());
    // The pass has to exist before DrawWorld runs, since it collects the quads drawn.
    WorldTest::RecordingPass pass;
    DrawWorld(0, 0, context.GetWorld());
    EXPECT_FALSE(pass.dest.quads.empty());
}
