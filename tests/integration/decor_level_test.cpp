// The decor objects of the generated test scene, loaded from the build's
// data folder and drawn by the software 3D device into a screenshot
// ("decor_screenshot.png" beside the data folder). Each object must change
// the frame, and only within its own screen rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "game/effects/blink_light.hpp"
#include "game/effects/bubble.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/effects/cloud.hpp"
#include "game/effects/effect_source.hpp"
#include "game/effects/skew_tile.hpp"
#include "game/effects/water_objects.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/layer.hpp"
#include "game/world/map_file.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/integration/gamedata_scene.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/decor_test_access.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/world_draw.hpp"
#include "tools/datagen/levels/decor_level.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct Box {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;  // inclusive
    int count = 0;
    void Add(int x, int y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        ++count;
    }
};

}  // namespace

TEST(DecorLevel, EveryDecorObjectDrawsIntoTheScreenshotWithinItsRectangle)
{
    TestSupport::LevelHarness harness;
    IntegrationTest::GameDataScene scene(harness, kWidth, kHeight);
    ASSERT_TRUE(scene.ready);
    WorldTest::SoftwarePass& pass = *scene.display;

    cWorld& world = harness.World();
    std::string error;
    ASSERT_TRUE(LoadMap(&world, std::string(TestSupport::GameDataDir()) + "/data/maps/decor_test.map", &error)) << error;
    EnableAllObjects(&world);
    SetView(kWidth, kHeight, &world, DataGen::kDecorViewCenterX, DataGen::kDecorViewCenterY);
    // The water objects lay their meshes out on the view the last frame
    // published, as between the frames of a running level.
    harness.Tick(149);
    DrawWorld(0, 0, &world);
    harness.Tick(1);

    // The decor objects by type, each made by the factory as its class
    // (the scene's sample sprites are not decor).
    std::map<int16_t, cInstance*> decor;
    for (uint32_t i = 0; i < world.GetObjectList().count; ++i) {
        cInstance* object = world.GetObjectList().At<cInstance>(i);
        if (object != nullptr && object->GetProto() != nullptr && object->GetProto()->type != kTypePlain)
            decor[object->GetProto()->type] = object;
    }
    ASSERT_EQ(decor.size(), 11u);
    EXPECT_NE(dynamic_cast<cCloud*>(decor[kTypeCloud]), nullptr);
    EXPECT_NE(dynamic_cast<cSkewTile*>(decor[kTypeSkewTile]), nullptr);
    EXPECT_NE(dynamic_cast<cBubbleSource*>(decor[kTypeBubbleSource]), nullptr);
    EXPECT_NE(dynamic_cast<cBlinkLight*>(decor[kTypeBlinkLight]), nullptr);
    EXPECT_NE(dynamic_cast<cEffectSource*>(decor[kTypeEffectSource]), nullptr);
    EXPECT_NE(dynamic_cast<cWaterMirror*>(decor[kTypeWaterMirror]), nullptr);
    EXPECT_NE(dynamic_cast<cWaterBorder*>(decor[kTypeWaterBorder]), nullptr);
    EXPECT_NE(dynamic_cast<cWaterCaustic*>(decor[kTypeWaterCaustic]), nullptr);
    EXPECT_NE(dynamic_cast<cWaterfall*>(decor[kTypeWaterfall]), nullptr);
    auto* bubble = dynamic_cast<cBubble*>(decor[kTypeBubble]);
    ASSERT_NE(bubble, nullptr);
    auto* plane = dynamic_cast<cWaterPlane*>(decor[kTypeWaterPlane]);
    ASSERT_NE(plane, nullptr);
    // The map's properties arrived: the cloud's speed in hundredths.
    EXPECT_FLOAT_EQ(CloudOf(*static_cast<cCloud*>(decor[kTypeCloud])).speedX, 0.3f);
    EXPECT_GT(bubble->GetWidth(), 0.0f);  // grown from its body image
    EXPECT_EQ(DecorTestAccess::RunningCount(*static_cast<cEffectSource*>(decor[kTypeEffectSource])), 2);  // a fire
    // Flames, smoke and bubbles rise: the world's pool holds the stream.
    EXPECT_GT(static_cast<cParticleSystem*>(world.GetParticles())->LiveCount(), 100);

    auto draw = [&] {
        pass.graphics->SetColor(Orvo::Color::Black);
        pass.graphics->FillRect(0, 0, kWidth, kHeight);
        DrawWorld(0, 0, &world);
        return pass.Frame();
    };
    const std::vector<uint32_t> full = draw();
    IntegrationTest::SaveFramePng(full, kWidth, kHeight, std::string(TestSupport::GameDataDir()) + "/../decor_screenshot.png");

    for (const auto& [type, object] : decor) {
        // Where the object lies on the screen (the view globals are the
        // draw's), widened by the sway, waves and glow.
        const sScreenRect r = object == plane ? WaterPlaneRect(*plane, PlaneOf(*plane).nearParallax)
                                              : WaterProjectedRect(*object);
        const float margin = object == bubble ? 2 * bubble->GetWidth() : 32.0f;
        InstanceFields(object).flags &= uint16_t(~INSTANCE_ENABLED);
        const std::vector<uint32_t> without = draw();
        InstanceFields(object).flags |= INSTANCE_ENABLED;
        Box changed;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (full[size_t(y * kWidth + x)] != without[size_t(y * kWidth + x)])
                    changed.Add(x, y);
        EXPECT_GT(changed.count, 100) << "type " << type;
        EXPECT_GE(float(changed.x0), r.x - margin) << "type " << type;
        EXPECT_GE(float(changed.y0), r.y - margin) << "type " << type;
        EXPECT_LE(float(changed.x1), r.x + r.width + margin) << "type " << type;
        EXPECT_LE(float(changed.y1), r.y + r.height + margin) << "type " << type;
    }

}
