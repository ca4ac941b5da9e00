#include <gtest/gtest.h>

#include <cmath>

#include "game/world/camera.hpp"
#include "game/world/context.hpp"
#include "game/world/world.hpp"
#include "tests/support/world_test_access.hpp"

namespace {

// A camera of a context whose world is 4000 x 4000 with an 800 x 600 view.
struct CameraFixture : ::testing::Test {
    // A context with a world of no owner.
    struct WorldContext : cContext {
        WorldContext() { world = std::make_unique<cWorld>(); }  // the context deletes it
    };
    WorldContext context;
    cCamera camera;

    CameraFixture()
    {
        context.GetWorld()->SetLevelSize(4000, 4000);
        WorldTestAccess::Settings(*context.GetWorld())[SETTING_FLAGS] = 0;
        camera.SetContext(&context);
        gRandomState = kRandomSeed;
    }
};

using Camera = CameraFixture;

}  // namespace

TEST_F(Camera, HorizontalFollowHasADeadZoneACatchUpAndTrailsAt130)
{
    struct Case {
        float distance, moved;
    };
    for (const Case& c : {Case{20, 0}, Case{30, 0}, Case{80, 12.5f}, Case{130, 100}, Case{200, 70}, Case{-20, 0},
                          Case{-80, -12.5f}, Case{-200, -70}}) {
        camera.Place(vec2{100, 50});
        camera.SetLook(vec2{}, 0, 0);
        const vec2 view = UpdateCamera(&camera, vec2{100 + c.distance, 50});
        EXPECT_FLOAT_EQ(camera.GetPosition().x, 100 + c.moved) << c.distance;
        EXPECT_EQ(camera.GetPosition().y, 50.0f);
        EXPECT_EQ(view.x, camera.GetPosition().x);
    }
}

TEST_F(Camera, VerticalFollowHasADeadZoneACatchUpAndTrailsAt80)
{
    struct Case {
        float distance, moved;
    };
    for (const Case& c : {Case{50, 0}, Case{80, 0}, Case{120, 10}, Case{160, 80}, Case{200, 120}, Case{-120, -10},
                          Case{-200, -120}}) {
        camera.Place(vec2{0, 0});
        camera.SetLook(vec2{}, 0, 0);
        UpdateCamera(&camera, vec2{0, c.distance});
        EXPECT_FLOAT_EQ(camera.GetPosition().y, c.moved) << c.distance;
    }
}

TEST_F(Camera, LookAheadMovesTowardsItsTargetWithACappedDampedVelocity)
{
    camera.Place(vec2{0, 0});
    camera.SetLook(vec2{120, 0}, 0, 0);
    const vec2 view = UpdateCamera(&camera, vec2{0, 0});
    // The difference 120 is cut to a step of 10: velocity 0.08, then damped
    // by 0.9 after moving the offset.
    EXPECT_FLOAT_EQ(camera.GetLookOffset().x, 0.08f);
    EXPECT_FLOAT_EQ(camera.GetLookVelocity().x, 0.072f);
    EXPECT_FLOAT_EQ(view.x, 0.08f);
    // The velocity never exceeds 5.
    camera.Place(camera.GetPosition(), vec2{}, vec2{30, 40});
    camera.SetLook(vec2{}, 0, 0);
    UpdateCamera(&camera, vec2{0, 0});
    EXPECT_NEAR(camera.GetLookOffset().x, 3.0f, 1e-5);
    EXPECT_NEAR(camera.GetLookOffset().y, 4.0f, 1e-5);
}

TEST_F(Camera, HeldAxisKeepsOnlyTheDampedRemainder)
{
    camera.Place(vec2{}, vec2{}, vec2{2, 0});
    camera.SetLook(vec2{120, 0}, 1, 0);
    UpdateCamera(&camera, vec2{0, 0});
    EXPECT_FLOAT_EQ(camera.GetLookOffset().x, 2.0f);
    EXPECT_FLOAT_EQ(camera.GetLookVelocity().x, 1.4f);  // |dx| counted as 0: factor 0.7
}

TEST_F(Camera, ClampKeepsTheViewInsideTheLevel)
{
    // Halves truncate: 1000 - 400 = 600 across, 500 - 300 = 200 down.
    context.GetWorld()->SetLevelSize(2001, 1000);
    struct Case {
        vec2 in, out;
    };
    for (const Case& c : {Case{{700, 0}, {600, 0}}, Case{{-700, 0}, {-600, 0}}, Case{{100, 250}, {100, 200}},
                          Case{{100, -250}, {100, -200}}, Case{{600, 200}, {600, 200}}}) {
        vec2 p = c.in;
        ClampCamera(p, &camera);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
    }
    // A level narrower than the view crosses the bounds: left of 100 gives
    // 100, anything else -100.
    context.GetWorld()->SetLevelSize(600, context.GetWorld()->GetLevelHeight());  // half -100
    vec2 p{50, 0}, q{150, 0};
    ClampCamera(p, &camera);
    ClampCamera(q, &camera);
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(q.x, -100.0f);
}

TEST_F(Camera, LevelFlagCapsTheViewAbove80)
{
    WorldTestAccess::Settings(*context.GetWorld())[SETTING_FLAGS] = kLevelFlagCapCamera;
    for (float y : {0.0f, -79.0f, 300.0f}) {
        vec2 p{0, y};
        ClampCamera(p, &camera);
        EXPECT_EQ(p.y, -80.0f) << y;
    }
    vec2 high{0, -300};
    ClampCamera(high, &camera);
    EXPECT_EQ(high.y, -300.0f);
}

TEST_F(Camera, WithoutShakeTheResultIsTheClampedFollowPointAndTheGeneratorRests)
{
    camera.Place(vec2{1700, 0}, vec2{50, -20});
    const vec2 view = UpdateCamera(&camera, vec2{1700, 0});
    EXPECT_EQ(view.x, 1600.0f);  // 1700 + 50 + look step, clamped to 2000 - 400
    EXPECT_NEAR(view.y, -20.0f, 0.1f);
    EXPECT_EQ(gRandomState, kRandomSeed);
}

TEST_F(Camera, ShakeOffsetsByRandomFractionsOfTheFadingAmplitude)
{
    camera.SetShake(2, 5, 10, vec2{10, 20});
    const vec2 view = UpdateCamera(&camera, vec2{0, 0});
    int32_t state = kRandomSeed;
    auto next = [&state] {
        state = int32_t(uint32_t(state) * 214013u + 2531011u);
        return float(state >> 16) / 32767.0f;
    };
    const float r1 = next(), r2 = next();
    const float fade = std::sin(4.0f / 10.0f);
    EXPECT_EQ(camera.GetShakeTicks(), 4);
    EXPECT_EQ(camera.GetShakeCount(), 2);
    EXPECT_FLOAT_EQ(camera.GetShakeOffset().x, r2 * 10.0f * fade);
    EXPECT_FLOAT_EQ(camera.GetShakeOffset().y, r1 * 20.0f * fade);
    EXPECT_FLOAT_EQ(view.x, camera.GetShakeOffset().x);
    EXPECT_FLOAT_EQ(view.y, camera.GetShakeOffset().y);
    EXPECT_EQ(gRandomState, state);
    EXPECT_LE(std::fabs(r1), 1.0f);
    // The period's last tick ends it; the ticks are not reloaded.
    camera.SetShake(camera.GetShakeCount(), 1, 10, vec2{10, 20});
    UpdateCamera(&camera, vec2{0, 0});
    EXPECT_EQ(camera.GetShakeCount(), 1);
    EXPECT_EQ(camera.GetShakeTicks(), 0);
}

TEST_F(Camera, SnapSitsOnTheTargetWithoutLookAhead)
{
    camera.SetSnap(true);
    camera.Place(vec2{}, vec2{40, 40});
    camera.SetLook(vec2{120, 0}, 0, 0);
    const vec2 view = UpdateCamera(&camera, vec2{500, -60});
    EXPECT_EQ(view.x, 500.0f);
    EXPECT_EQ(view.y, -60.0f);
    EXPECT_EQ(camera.GetPosition().x, 500.0f);
    EXPECT_EQ(camera.GetLookOffset().x, 40.0f);
}

// Each bound of the follow zones with both its neighbours: nothing up to
// the dead zone's edge, the quadratic pull up to the trailing distance, and
// beyond it the camera trails (130 across, 80 up and down from 160).
TEST_F(Camera, FollowZonesAtEachBoundAndItsNeighbours)
{
    struct Case {
        float distance, moved;
    };
    const Case across[] = {{29, 0},    {30, 0},   {31, 0.0001f},  {129, 97.0299f},   {130, 100},   {131, 1},
                           {-29, 0},   {-30, 0},  {-31, -0.0001f}, {-129, -97.0299f}, {-130, -100}, {-131, -1}};
    for (const Case& c : across) {
        camera.Place(vec2{0, 0});
        camera.SetLook(vec2{}, 0, 0);
        UpdateCamera(&camera, vec2{c.distance, 0});
        EXPECT_NEAR(camera.GetPosition().x, c.moved, 1e-4f) << c.distance;
    }
    const Case upDown[] = {{79, 0},   {80, 0},   {81, 0.00015625f},   {159, 77.037344f},   {160, 80},   {161, 81},
                           {-79, 0},  {-80, 0},  {-81, -0.00015625f}, {-159, -77.037344f}, {-160, -80}, {-161, -81}};
    for (const Case& c : upDown) {
        camera.Place(vec2{0, 0});
        camera.SetLook(vec2{}, 0, 0);
        UpdateCamera(&camera, vec2{0, c.distance});
        EXPECT_NEAR(camera.GetPosition().y, c.moved, 1e-4f) << c.distance;
    }
}

// One look-ahead step from rest on each axis: the step is capped at length
// 10, the velocity grows by 0.008 of it across and 0.01 up and down, moves
// the offset, and is then damped by 0.7 + 0.2 x |difference| / 50 below a
// difference of 50 and by 0.9 from 50 on.
TEST_F(Camera, OneLookAheadStepOnEachAxisAtTheCapAndTheDampingBound)
{
    struct Case {
        float difference;  // the look target's distance from the offset
        float offset;      // the offset after the step
        float velocity;    // the velocity left after the damping
    };
    const Case across[] = {
        {9, 0.072f, 0.072f * (0.7f + 0.2f * 9 / 50)},
        {10, 0.08f, 0.08f * (0.7f + 0.2f * 10 / 50)},
        {11, 0.08f, 0.08f * (0.7f + 0.2f * 11 / 50)},
        {49, 0.08f, 0.08f * (0.7f + 0.2f * 49 / 50)},
        {50, 0.08f, 0.08f * 0.9f},
        {120, 0.08f, 0.08f * 0.9f},
    };
    for (const Case& c : across) {
        for (float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << "across " << sign * c.difference);
            camera.Place(vec2{0, 0});
            camera.SetLook(vec2{sign * c.difference, 0}, 0, 0);
            UpdateCamera(&camera, vec2{0, 0});
            EXPECT_NEAR(camera.GetLookOffset().x, sign * c.offset, 1e-6f);
            EXPECT_NEAR(camera.GetLookVelocity().x, sign * c.velocity, 1e-6f);
            EXPECT_EQ(camera.GetLookOffset().y, 0.0f);
        }
    }
    const Case upDown[] = {
        {9, 0.09f, 0.09f * (0.7f + 0.2f * 9 / 50)},
        {11, 0.1f, 0.1f * (0.7f + 0.2f * 11 / 50)},
        {49, 0.1f, 0.1f * (0.7f + 0.2f * 49 / 50)},
        {50, 0.1f, 0.1f * 0.9f},
        {120, 0.1f, 0.1f * 0.9f},
    };
    for (const Case& c : upDown) {
        for (float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << "up or down " << sign * c.difference);
            camera.Place(vec2{0, 0});
            camera.SetLook(vec2{0, sign * c.difference}, 0, 0);
            UpdateCamera(&camera, vec2{0, 0});
            EXPECT_NEAR(camera.GetLookOffset().y, sign * c.offset, 1e-6f);
            EXPECT_NEAR(camera.GetLookVelocity().y, sign * c.velocity, 1e-6f);
            EXPECT_EQ(camera.GetLookOffset().x, 0.0f);
        }
    }
    // A velocity of exactly 5 is kept; one above 5 is cut to 5.
    for (const vec2& v : {vec2{3, 4}, vec2{3.3f, 4.4f}}) {
        camera.Place(camera.GetPosition(), vec2{}, v);
        camera.SetLook(vec2{}, 0, 0);
        UpdateCamera(&camera, vec2{0, 0});
        EXPECT_NEAR(camera.GetLookOffset().x, 3.0f, 1e-5f);
        EXPECT_NEAR(camera.GetLookOffset().y, 4.0f, 1e-5f);
    }
}

// The view's bounds are each half taken in integers: an odd view width
// loses its half pixel before the subtraction.
TEST_F(Camera, TheBoundsHalveTheLevelAndTheViewEachInIntegers)
{
    context.GetWorld()->SetLevelSize(2000, 1000);
    // Width 801: 1000 - 400 = 600, not 1199 / 2 = 599; height 601: 500 - 300 = 200.
    context.GetWorld()->PlaceViewSize(801, 601);
    vec2 p{700, 300};
    ClampCamera(p, &camera);
    EXPECT_EQ(p.x, 600.0f);
    EXPECT_EQ(p.y, 200.0f);
}
