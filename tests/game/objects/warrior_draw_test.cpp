// Drawing of a warrior, recorded through Orvo::Graphics: the plain sprite,
// and the spin about the sprite's centre in hit start and hit process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/objects/warrior.hpp"
#include "game/world/world.hpp"
#include "tests/support/enemy_unit_test_access.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/warrior_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {



struct Extent {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};

Extent ExtentOf(const WorldTest::RecordedQuad& quad)
{
    Extent e;
    for (const SpriteVertex& vertex : quad.vertices) {
        e.left = std::min(e.left, vertex.x);
        e.right = std::max(e.right, vertex.x);
        e.top = std::min(e.top, vertex.y);
        e.bottom = std::max(e.bottom, vertex.y);
    }
    return e;
}

}  // namespace

TEST(WarriorDrawing, HitStartAndProcessSpinTheSpriteAboutItsCentreAgainstTheFacing)
{
    TestSupport::LevelHarness harness;
    WorldTest::IdentityView();
    auto image = WorldTest::SizedImage(32, 48);
    cWarriorPreset preset;
    preset.animations[WARRIOR_HIT_START].image = image.get();
    preset.animations[WARRIOR_HIT_START].frames = 1;
    preset.animations[WARRIOR_HIT_START].time = 40;
    preset.animations[WARRIOR_HIT_START].sprx = -16;
    preset.animations[WARRIOR_HIT_START].spry = -48;
    preset.attackRotate = 90.0f;  // degrees per second of the hit timer
    cWarrior warrior;
    warrior.Setup(harness.context.GetWorld(), nullptr);
    WarriorOf(warrior).kind = 1;  // scale 1; its file is not in the test's folder
    warrior.Init();
    WarriorOf(warrior).warriorPreset = &preset;
    EnemyOf(warrior).preset = &preset;
    warrior.SetAnimTable(preset.animations);
    warrior.SetAction(WARRIOR_HIT_START, true, false, true);
    InstanceFields(warrior).x = 200;
    InstanceFields(warrior).y = 200;
    // The sprite spans 184..216 x 152..200: its centre is (200, 176).
    WarriorOf(warrior).state = WARRIOR_STATE_IDLE;
    {
        WorldTest::RecordingPass pass;
        warrior.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u);
        const Extent e = ExtentOf(pass.dest.quads[0]);
        EXPECT_FLOAT_EQ(e.left, 184.0f);
        EXPECT_FLOAT_EQ(e.bottom, 200.0f);
    }
    WarriorOf(warrior).state = WARRIOR_STATE_HIT_START;
    WarriorOf(warrior).facing = -1;
    WarriorOf(warrior).hitTimer = 1000;  // 90 degrees
    {
        WorldTest::RecordingPass pass;
        warrior.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u);
        const Extent e = ExtentOf(pass.dest.quads[0]);
        EXPECT_NEAR(e.left, 200.0f - 24.0f, 1e-3f);
        EXPECT_NEAR(e.right, 200.0f + 24.0f, 1e-3f);
        EXPECT_NEAR(e.top, 176.0f - 16.0f, 1e-3f);
        EXPECT_NEAR(e.bottom, 176.0f + 16.0f, 1e-3f);
        // Facing left it rolls left: the top-left of the picture comes down
        // to the left-bottom.
        const vec2 topLeft = WorldTest::CornerAt(pass.dest.quads[0], 0.0f, 0.0f);
        EXPECT_NEAR(topLeft.x, 176.0f, 1e-3f);
        EXPECT_NEAR(topLeft.y, 192.0f, 1e-3f);
    }
    // Without a spin rate it draws as in any other state.
    preset.attackRotate = 0.0f;
    {
        WorldTest::RecordingPass pass;
        warrior.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u);
        EXPECT_FLOAT_EQ(ExtentOf(pass.dest.quads[0]).top, 152.0f);
    }
}
